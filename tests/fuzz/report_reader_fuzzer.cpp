// Any bytes as a census report given to --merge, and as a checkpoint: either reports whose
// counts agree with their range and rules, which write back to themselves, or a refusal of one
// line; never a crash, a hang or a library's message.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "checkpoint.h"
#include "json_report.h"
#include "report.h"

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

// A report that was taken must be one the census could write: read back after writing, the
// same.
void CheckTaken(const std::vector<Counted>& reports) {
    for (const Counted& taken : reports) {
        const Played& played = taken.run.played;
        const std::uint64_t doneTo = taken.run.doneTo.value_or(played.to);
        if (played.from >= played.to || doneTo < played.from || doneTo > played.to ||
            taken.run.doneTo == played.to || taken.totals.games != doneTo - played.from)
            std::abort();
        std::vector<Counted> again = ReadJsonReports(JsonReport(taken.run, taken.totals));
        const CensusTotals& a = again.at(0).totals;
        const CensusTotals& b = taken.totals;
        if (again.size() != 1 || !(again[0].run.played == played) ||
            again[0].run.doneTo != taken.run.doneTo || again[0].run.seconds != taken.run.seconds ||
            again[0].run.merged != taken.run.merged || a.games != b.games || a.digest != b.digest ||
            a.maxIterations != b.maxIterations ||
            !std::equal(a.endings, a.endings + kEndings, b.endings) ||
            !std::equal(a.cardsPlayed, a.cardsPlayed + kDeckCards + 1, b.cardsPlayed) ||
            !std::equal(a.winsByPass, a.winsByPass + kMostPasses + 1, b.winsByPass))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        CheckTaken(ReadJsonReports(text));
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
        CheckTaken(checkpoint);
    } catch (const std::runtime_error& error) {
        CheckRefusal(error, text);
    }
    return 0;
}
