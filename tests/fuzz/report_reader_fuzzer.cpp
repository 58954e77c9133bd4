// Any bytes as a census report given to --merge, and as a checkpoint: either reports whose
// counts agree with their range and rules, which write back to themselves, or a refusal of one
// line; never a crash, a hang or a library's message.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "checkpoint.h"
#include "json_report.h"
#include "report.h"
#include "text_report.h"

namespace {

// One line in the census's words: a library's own message names its exception, which the
// refusal may only do where it shows the input's own bytes.
void CheckRefusal(const std::exception& error, std::string_view input) {
    std::string_view message = error.what();
    constexpr std::string_view kLibrary = "json.exception";
    if (message.empty() || message.find_first_of("\r\n") != std::string_view::npos ||
        (message.find(kLibrary) != std::string_view::npos &&
         input.find(kLibrary) == std::string_view::npos))
        std::abort();
}

// Reports that were taken must be ones the census could write: their counts agree with their
// range, and written, read back and written again they make the same bytes.
void CheckTaken(const std::vector<Counted>& reports, bool sweep) {
    for (const Counted& taken : reports) {
        const Played& played = taken.run.played;
        const std::uint64_t doneTo = taken.run.doneTo.value_or(played.to);
        if (played.from >= played.to || doneTo < played.from || doneTo > played.to ||
            taken.totals.games != doneTo - played.from)
            std::abort();
    }
    const std::string written = JsonReport(ViewOf(reports, sweep));
    bool sweepAgain = !sweep;
    const std::vector<Counted> again = ReadJsonReports(written, &sweepAgain);
    if (sweepAgain != sweep || again.size() != reports.size() ||
        JsonReport(ViewOf(again, sweep)) != written)
        std::abort();
    // The text of a census report is whole however large its figures: every line ends.
    if (!sweep && reports[0].run.doneTo == std::nullopt &&
        !TextReport(ViewOf(reports, sweep)).ends_with('\n'))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        bool sweep = false;
        std::vector<Counted> reports = ReadJsonReports(text, &sweep);
        CheckTaken(reports, sweep);
    } catch (const std::runtime_error& error) {
        CheckRefusal(error, text);
    }
    // The same bytes as a checkpoint file.
    static int file = memfd_create("checkpoint", 0);
    if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    try {
        std::vector<Counted> checkpoint;
        if (!ReadCheckpoint("/proc/self/fd/" + std::to_string(file), checkpoint)) std::abort();
        CheckTaken(checkpoint, checkpoint.size() > 1);
    } catch (const std::runtime_error& error) {
        CheckRefusal(error, text);
    }
    return 0;
}
