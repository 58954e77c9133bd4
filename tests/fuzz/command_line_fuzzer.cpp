// Any argument vector of pasianssi-census (the input's NUL bytes part the arguments): either a
// refusal in the census's words, or a run whose deals and rules the census can play, and then,
// when it is a census of at most a few deals, that census played.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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
    // --help, --version and --bash-completion write to standard output: not for a fuzzer's
    // process.
    for (const std::string& word : words)
        if (word.starts_with("-h") || word.starts_with("--h") || word.starts_with("--v") ||
            word.starts_with("--b"))
            return 0;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::optional<KindOfRun> run;
    try {
        run = ParseArguments(static_cast<int>(argv.size()), argv.data());
        if (!run) std::abort();
    } catch (const CLI::ParseError& error) {
        std::string message = CommandLineError(error);
        if (std::any_of(message.begin(), message.end(), [](char c) { return c < ' ' || c > '~'; }))
            std::abort();
        return 0;
    }
    // The kinds that play deals: what they play must be playable.
    const Deals* deals = nullptr;
    if (const auto* census = std::get_if<kind::Census>(&*run)) deals = &census->deals;
    if (const auto* dry = std::get_if<kind::DryRun>(&*run)) deals = &dry->deals;
    const auto* list = std::get_if<kind::List>(&*run);
    if (list != nullptr) deals = &list->deals;
    if (deals == nullptr) return 0;
    const Played& played = deals->played;
    if (played.from >= played.to || !Dealable(played.rules) || deals->running.jobs < 1 ||
        (played.rules.passes != kUnlimitedPasses &&
         (played.rules.passes < 1 || played.rules.passes > kMostPasses)) ||
        (list != nullptr && !CanEnd(played.rules, list->listed)))
        std::abort();
    if (played.to - played.from > 16) return 0;
    CensusOptions options;
    options.running.checkEvery = 1;
    CensusTotals totals;
    if (RunCensus(played, played.from, options, totals) != played.to ||
        totals.games != played.to - played.from)
        std::abort();
    return 0;
}
