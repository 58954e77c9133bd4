/*
 * Draws a progress bar with rate and remaining time over one line of standard error. Show redraws
 * at most every 200 ms unless told it is the last, and End closes the line if a bar is on it.
 */
#include "progress.h"

#include <cstdio>

#include "system.h"

Progress::Progress(std::uint64_t from, std::uint64_t to, std::uint64_t start, bool shown)
    : from_(from),
      to_(to),
      start_(start),
      shown_(shown && StandardErrorIsATerminal()),
      began_(std::chrono::steady_clock::now()),
      last_(began_) {}

void Progress::Show(std::uint64_t doneTo, bool last) {
    auto now = std::chrono::steady_clock::now();
    if (!shown_ || (!last && now - last_ < std::chrono::milliseconds(200))) return;
    last_ = now;
    double elapsed = std::chrono::duration<double>(now - began_).count();
    // The rate leaves out deals done before this run, while the bar includes them: for deals
    // 0..1000 started at 200, reaching 500 after 3 s gives 100 a second, 15 of 30 marks and 5 s to
    // go.
    double rate = elapsed > 0 ? static_cast<double>(doneTo - start_) / elapsed : 0;
    double fraction = static_cast<double>(doneTo - from_) / static_cast<double>(to_ - from_);
    auto eta = static_cast<long>(rate > 0 ? static_cast<double>(to_ - doneTo) / rate : 0);
    int filled = static_cast<int>(fraction * 30);
    std::fprintf(stderr, "\r[%s%s] %5.1f%%  %.2fM games/s  ETA %ld:%02ld:%02ld ",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(30 - filled), '.').c_str(), 100 * fraction,
                 rate / 1e6, eta / 3600, eta / 60 % 60, eta % 60);
    drawn_ = true;
    if (last) End();
}

void Progress::End() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}
