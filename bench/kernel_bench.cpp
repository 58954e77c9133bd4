// What a deal costs on the census kernel, phase by phase, on one core: the seeding chains and
// draws of a batch in vector lanes, the shuffle, and the deal set-up and play in vector lanes;
// and what the census adds to a deal: counting its outcome, and its share of the sample played
// on the program's engine. In time and in cycles of the core, whose clock is measured in the
// same run, beside the least the core's pipes allow each.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "census.h"
#include "core_clock.h"
#include "kernel.h"
#include "reference.h"

namespace {

constexpr int kDecks = 8 * kernel::kBatchDeals;

double coreHz = 0;  // measured before the benchmarks run

// The least cycles a deal's phase can take on this project's machine (Zen 5, AVX3_DL): its vector
// operations at four a cycle and its memory operations at the core's rate, as counted in the
// kernel's NOTES.md. On another machine the figure beside it is a ratio to Zen 5's bound.
struct Bound {
    const char* phase;
    double cycles;
};
constexpr Bound kDraws{"draws", 43}, kShuffle{"shuffle", 58}, kPlay{"play", 114},
    kDeal{"deal", 215};
// What the census may add to a deal on top of its bound, 245 cycles a game in all: counting the
// outcome, the sample and the threads' hand-over.
constexpr Bound kOwn{"the census's own", 30};

// Time and cycles per deal, as the iterations handle `deals` of them each in `seconds` of the
// thread's own time, and the cycles over the phase's bound.
void PerDeal(benchmark::State& state, int deals, const Bound& bound, double seconds) {
    using benchmark::Counter;
    state.counters["per_deal"] =
        Counter(deals, Counter::kIsIterationInvariantRate | Counter::kInvert);
    const double cycles =
        seconds * coreHz / (static_cast<double>(deals) * static_cast<double>(state.iterations()));
    state.counters["cycles"] = cycles;
    state.counters["bound"] = bound.cycles;
    state.counters["x_bound"] = cycles / bound.cycles;
}

void BM_KernelDraws(benchmark::State& state) {
    static kernel::BatchDraws batch;
    std::uint32_t first = 0;
    const double began = ThreadSeconds();
    for (auto _ : state) {
        kernel::DrawBatch(first, batch);
        benchmark::DoNotOptimize(batch);
        first += kernel::kBatchDeals;
    }
    PerDeal(state, kernel::kBatchDeals, kDraws, ThreadSeconds() - began);
}
BENCHMARK(BM_KernelDraws);

void BM_KernelShuffle(benchmark::State& state) {
    static kernel::BatchDraws batch;
    kernel::DrawBatch(0, batch);
    static std::uint8_t decks[kernel::kBatchDeals][kDeckCards];
    const double began = ThreadSeconds();
    for (auto _ : state) {
        kernel::ShuffleBatch(batch, kernel::kBatchDeals, decks);
        benchmark::DoNotOptimize(decks);
    }
    PerDeal(state, kernel::kBatchDeals, kShuffle, ThreadSeconds() - began);
}
BENCHMARK(BM_KernelShuffle);

void BM_KernelPlay(benchmark::State& state) {
    static kernel::BatchDraws batch;
    static std::uint8_t decks[kDecks][kDeckCards];
    for (int d = 0; d < kDecks; d += kernel::kBatchDeals) {
        kernel::DrawBatch(static_cast<std::uint32_t>(d), batch);
        kernel::ShuffleBatch(batch, kernel::kBatchDeals, decks + d);
    }
    std::vector<DealOutcome> outcomes(kDecks);
    const double began = ThreadSeconds();
    for (auto _ : state) {
        kernel::PlayDecks(decks, kDecks, outcomes.data());
        benchmark::DoNotOptimize(outcomes.data());
    }
    PerDeal(state, kDecks, kPlay, ThreadSeconds() - began);
}
BENCHMARK(BM_KernelPlay);

// Whole deals of ticks on the kernel, `deals` a call: the lanes go on from one batch of a call
// to the next, and fall idle only at its end.
void PlayTicksPerCall(benchmark::State& state, std::uint32_t deals) {
    std::vector<DealOutcome> outcomes(deals);
    std::uint32_t first = 0;
    const double began = ThreadSeconds();
    for (auto _ : state) {
        kernel::PlayTicks(first, deals, outcomes.data());
        benchmark::DoNotOptimize(outcomes.data());
        first += deals;
    }
    PerDeal(state, static_cast<int>(deals), kDeal, ThreadSeconds() - began);
}

void BM_KernelDeal(benchmark::State& state) {
    PlayTicksPerCall(state, kDecks);
    state.SetLabel(kernel::KernelTarget());
}
BENCHMARK(BM_KernelDeal);

// The deals of a block of the census on the kernel alone, a block a call as a worker plays them.
void BM_KernelBlock(benchmark::State& state) {
    PlayTicksPerCall(state, kBlockDeals);
}
BENCHMARK(BM_KernelBlock);

// The census with one worker over 16 blocks, in the core time of all its threads: the deals of
// BM_KernelBlock, and all that the census adds to them (counting, the sample, the hand-over of
// blocks to the thread that counts them, and starting the worker).
void BM_CensusOneJob(benchmark::State& state) {
    PrepareEngine();
    CensusOptions options;
    options.running.jobs = 1;
    constexpr std::uint64_t kDeals = 16 * kBlockDeals;
    std::uint64_t first = 0;
    const double began = ProcessSeconds();
    for (auto _ : state) {
        CensusTotals totals;
        RunCensus({first, first + kDeals, {}, kProgramRules, {}}, first, options, totals);
        benchmark::DoNotOptimize(totals);
        first += kDeals;
    }
    PerDeal(state, kDeals, kDeal, ProcessSeconds() - began);
}
BENCHMARK(BM_CensusOneJob)->UseRealTime();

// Counting a deal's outcome into a worker's totals, as the census does every deal.
void BM_CensusCounting(benchmark::State& state) {
    std::vector<DealOutcome> outcomes(kDecks);
    kernel::PlayTicks(0, kDecks, outcomes.data());
    CensusTotals totals;
    const double began = ThreadSeconds();
    for (auto _ : state) {
        for (int i = 0; i < kDecks; ++i) Add(totals, static_cast<std::uint64_t>(i), outcomes[i]);
        benchmark::DoNotOptimize(totals);
    }
    PerDeal(state, kDecks, kOwn, ThreadSeconds() - began);
}
BENCHMARK(BM_CensusCounting);

// The sample: a deal in Running::checkEvery played on the program's engine as well, its cost
// spread over the deals it stands for.
void BM_CensusSample(benchmark::State& state) {
    PrepareEngine();
    const int every = static_cast<int>(Running{}.checkEvery);
    std::uint32_t tick = 0;
    const double began = ThreadSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(PlayTickOnEngine(tick++));
    PerDeal(state, every, kOwn, ThreadSeconds() - began);
}
BENCHMARK(BM_CensusSample);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    coreHz = CoreHz();
    benchmark::AddCustomContext("core_clock", std::to_string(coreHz / 1e9) + " GHz");
    benchmark::AddCustomContext("core", CoreName());
    benchmark::AddCustomContext("bound", "counted for AMD Zen 5 (EPYC of family 26)");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
