// Progress of a long census on standard error: a bar redrawn in place, shown only on a terminal,
// so that a census in a pipeline or a job script writes nothing but its result.
#pragma once

#include <chrono>
#include <cstdint>

class Progress {
  public:
    // The deals [from, to), of which those below start were done before this run; shown only
    // when standard error is a terminal and shown is true.
    Progress(std::uint64_t from, std::uint64_t to, std::uint64_t start, bool shown);

    // Redraws the bar when it is time to, or always for the last.
    void Show(std::uint64_t doneTo, bool last = false);

    // Ends the line of the bar, so that what follows starts on a line of its own.
    void End();

  private:
    std::uint64_t from_, to_, start_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point began_, last_;
};
