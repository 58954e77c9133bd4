// Any argument vector of pasianssi-census (the input's NUL bytes part the arguments): either a
// refusal in the census's words, or a run whose deals and rules the census can play, and then,
// when it is a census of at most a few deals, that census played.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "census.h"
#include "command_line.h"
#include "options.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool prepared = (PrepareEngine(), true);
    (void)prepared;
    std::vector<std::string> words{"pasianssi-census"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t end; !rest.empty(); rest.remove_prefix(std::min(end + 1, rest.size()))) {
        end = std::min(rest.find('\0'), rest.size());
        words.emplace_back(rest.substr(0, end));
    }
    // --help and --version write to standard output and close it: not for a fuzzer's process.
    for (const std::string& word : words)
        if (word.starts_with("-h") || word.starts_with("--h") || word.starts_with("--v")) return 0;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    Arguments args;
    try {
        if (!ParseArguments(static_cast<int>(argv.size()), argv.data(), args)) std::abort();
    } catch (const CLI::ParseError& error) {
        std::string message = CommandLineError(error);
        if (std::any_of(message.begin(), message.end(), [](char c) { return c < ' ' || c > '~'; }))
            std::abort();
        return 0;
    }
    const Played& played = args.played;
    if (played.from >= played.to || !Dealable(played.rules) || args.running.jobs < 1 ||
        (played.rules.passes != kUnlimitedPasses &&
         (played.rules.passes < 1 || played.rules.passes > kMostPasses)) ||
        (args.listed && !CanEnd(played.rules, *args.listed)))
        std::abort();
    if (args.show || !args.deck.empty() || !args.merge.empty() || played.to - played.from > 16)
        return 0;
    CensusOptions options;
    options.running.checkEvery = 1;
    CensusTotals totals;
    if (RunCensus(played, played.from, options, totals) != played.to ||
        totals.games != played.to - played.from)
        std::abort();
    return 0;
}
