// Any bytes as a whole run of the program, in the fuzzer's own process: the first four bytes are
// the tick of the first game (each game after it reads the tick two further on), the rest are the
// answers.
// The run must end normally, or with run-time error 101 when its output reaches its limit; never
// crash, hang or take more than 60 card records. What it writes must read as a run of the
// program, and each traced game must be the game of its tick as a run of that one game traces
// it, whatever the games before it. A run of silent games never ends by itself, so a run is cut
// off at the start of its game kMaxGames + 1.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "in_process.h"

namespace {

constexpr int kMaxGames = 8;
// A traced game writes 9 to 21 KB: a run reaches its limit in its second or third traced game,
// which bounds the runs that trace, and the cap bounds the silent ones.
constexpr std::size_t kOutputLimit = 24 << 10;
// Room for any one traced game.
constexpr std::size_t kAloneOutputLimit = 1 << 16;
constexpr std::string_view kListing = "Arpomasi pakka paalimmaisesta kortista lahtien:\r\n";
constexpr std::string_view kVerdicts[] = {"Kasipakkaa on selattu liikaa.", "Pasianssi meni lapi!",
                                          "Ei kannata jatkaa."};

constexpr std::string_view kPrompt =
    "Syota \"t\", jos haluat tulostaa pasianssipelin vaiheet.\r\n"
    "Syota \"s\", jos haluat vain simuloida tilastollista tutkimusta varten  ilman tulostusta.\r\n"
    "Syota \"l\" jos haluat kokonaan lopettaa simuloinnin\r\n";

// A win percentage as the program writes it: " 1.2345678901234567E+001".
bool IsPercentage(std::string_view text) {
    auto digits = [&](std::size_t from, std::size_t count) {
        return text.substr(from, count).find_first_not_of("0123456789") == std::string_view::npos;
    };
    return text.size() == 24 && text[0] == ' ' && digits(1, 1) && text[2] == '.' && digits(3, 16) &&
           text[19] == 'E' && (text[20] == '+' || text[20] == '-') && digits(21, 3);
}

// A traced game, from its listing to its verdict line, in the two parts around its win
// percentage, which counts the games before it.
struct TracedGame {
    std::string_view moves;
    std::string_view verdict;
    bool operator==(const TracedGame&) const = default;
};

// Takes the traced game at the front of text off it; its percentage must be well formed.
TracedGame TakeTracedGame(std::string_view& text) {
    std::size_t verdict = std::string_view::npos;
    for (std::string_view name : kVerdicts) verdict = std::min(verdict, text.find(name));
    if (verdict == std::string_view::npos || verdict < 26 ||
        !IsPercentage(text.substr(verdict - 26, 24)) || text.substr(verdict - 2, 2) != "\r\n")
        std::abort();
    std::size_t end = text.find("\r\n", verdict);
    if (end == std::string_view::npos) std::abort();
    TracedGame game{text.substr(0, verdict - 26), text.substr(verdict, end + 2 - verdict)};
    text.remove_prefix(end + 2);
    return game;
}

// The game of tick as a run that traces it alone writes it. The fuzzer tries the same few ticks
// over and over, so the games of the latest ticks are kept: each is played alone once, not once
// for every run that traces it.
TracedGame TracedAlone(std::uint32_t tick) {
    struct Kept {
        std::uint32_t tick;
        bool played = false;
        std::string moves, verdict;
    };
    static Kept kept[1024];
    Kept& slot = kept[tick % std::size(kept)];
    if (!slot.played || slot.tick != tick) {
        static InProcessRun single;
        RunInProcess("t\nl\n", tick, 1, kAloneOutputLimit, single);
        std::string_view written = single.output;
        written.remove_prefix(std::min(kPrompt.size(), written.size()));
        if (!written.starts_with(kListing)) std::abort();
        TracedGame game = TakeTracedGame(written);
        slot.moves.assign(game.moves);
        slot.verdict.assign(game.verdict);
        slot.tick = tick;
        slot.played = true;
    }
    return {slot.moves, slot.verdict};
}

// What a run wrote: prompts, and after each answer the game or games it played, silent ones as
// their percentage lines; each traced game must be what a run that traces its tick alone writes.
void CheckOutput(std::string_view output, std::uint32_t firstTick) {
    std::uint32_t game = 0;
    while (!output.empty()) {
        if (output.starts_with(kPrompt)) {
            output.remove_prefix(kPrompt.size());
        } else if (output.starts_with(kListing)) {
            if (TakeTracedGame(output) != TracedAlone(firstTick + 2 * game)) std::abort();
            ++game;
        } else if (output.size() >= 26 && IsPercentage(output.substr(0, 24)) &&
                   output.substr(24, 2) == "\r\n") {
            output.remove_prefix(26);
            ++game;
        } else {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t tick = 0;
    if (size >= sizeof tick) {
        std::memcpy(&tick, data, sizeof tick);
        data += sizeof tick;
        size -= sizeof tick;
    }
    std::string_view answers(reinterpret_cast<const char*>(data), size);
    static InProcessRun run;
    RunInProcess(answers, tick, kMaxGames, kOutputLimit, run);
    if (run.cardRecords > 60) std::abort();
    if (run.status == 101) {
        if (!run.errors.starts_with("Runtime error 101 at $")) std::abort();
        return 0;
    }
    if ((run.status != 0 && run.status != kCutOff) || !run.errors.empty()) std::abort();
    CheckOutput(run.output, tick);
    return 0;
}
