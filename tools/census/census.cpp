#include "census.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <random>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fair.h"
#include "files.h"
#include "kernel.h"
#include "reference.h"
#include "rule_names.h"
#include "rules_engine.h"

namespace {

// Deals a sweep plays at a time under all its rule sets: the outcomes of a block of one rule set
// at most, but at least 1024, as the last games of each rule set leave lanes idle (the kernel's
// NOTES.md has the sizes measured).
std::uint32_t SweepDealsAtOnce(std::size_t ruleSets) {
    const auto share = static_cast<std::uint32_t>(kBlockDeals / ruleSets) / kernel::kBatchDeals;
    return std::clamp<std::uint32_t>(share, 4, 16) * kernel::kBatchDeals;
}

struct Listed {
    std::uint64_t deal;
    GameEnd ending;
};

struct BlockResult {
    std::vector<CensusTotals> totals;  // one a rule set
    std::vector<Listed> listed;
};

std::string Describe(const DealOutcome& o) {
    return std::string(kEndingNames[static_cast<int>(o.ending)].label) + " in pass " +
           std::to_string(o.pass) + ", " + std::to_string(o.cardsPlayed) + " cards played, " +
           std::to_string(o.iterations) + " iterations";
}

// Everything the workers and the thread that merges their blocks share.
class Census {
  public:
    Census(const Played& played, std::span<const Rules> ruleSets, std::uint64_t start,
           const CensusOptions& options)
        : from_(start),
          to_(played.to),
          // Written so that a range of nearly 2^64 fair decks does not wrap.
          blocks_((to_ - from_) / kBlockDeals + ((to_ - from_) % kBlockDeals != 0)),
          played_(played),
          ruleSets_(ruleSets),
          options_(options),
          listing_(std::find(options.listed.begin(), options.listed.end(), true) !=
                   options.listed.end()),
          checkFrom_(std::random_device{}() % options.running.checkEvery) {}

    // Plays blocks until none is left, the census stops or the worker is asked to. One rule set
    // plays a block at once; a sweep plays it a chunk of deals at a time under every rule set.
    void Work(const std::stop_token& asked) {
        const std::size_t ruleSets = ruleSets_.size();
        const std::uint32_t atOnce = ruleSets == 1 ? kBlockDeals : SweepDealsAtOnce(ruleSets);
        std::vector<DealOutcome> outcomes(ruleSets * atOnce);
        for (std::uint64_t b; !Stopping(asked) && (b = nextBlock_++) < blocks_;) {
            std::uint64_t block = from_ + b * kBlockDeals;
            // Written so that the last block of the fair decks, near 2^64, does not wrap.
            auto count = static_cast<std::uint32_t>(std::min(to_ - block, kBlockDeals));
            BlockResult result{std::vector<CensusTotals>(ruleSets), {}};
            for (std::uint32_t done = 0; done < count && !Stopping(asked); done += atOnce) {
                const std::uint64_t first = block + done;
                const std::uint32_t deals = std::min(atOnce, count - done);
                Play(first, deals, outcomes.data());
                for (std::size_t r = 0; r < ruleSets; ++r)
                    for (std::uint32_t i = 0; i < deals; ++i)
                        Add(result.totals[r], first + i, outcomes[r * deals + i]);
                if (listing_)
                    for (std::uint32_t i = 0; i < deals; ++i)
                        if (options_.listed[static_cast<int>(outcomes[i].ending)])
                            result.listed.push_back({first + i, outcomes[i].ending});
                Check(first, done, deals, outcomes, asked);
            }
            std::lock_guard lock(mutex_);
            done_.emplace(b, std::move(result));
            blockDone_.notify_one();
        }
    }

    // Counts the blocks into totals in order as they come. Returns the end of the part done in
    // order.
    std::uint64_t Count(std::span<CensusTotals> totals) {
        std::uint64_t next = 0;
        std::unique_lock lock(mutex_);
        while (next < blocks_ && !disagreement_ && !Interrupted()) {
            blockDone_.wait_for(lock, std::chrono::milliseconds(100),
                                [&] { return done_.contains(next) || disagreement_; });
            for (auto it = done_.find(next); it != done_.end() && !disagreement_;
                 it = done_.find(next)) {
                BlockResult result = std::move(it->second);
                done_.erase(it);
                lock.unlock();
                for (std::size_t r = 0; r < totals.size(); ++r) Merge(totals[r], result.totals[r]);
                bool goOn = std::all_of(
                    result.listed.begin(), result.listed.end(),
                    [&](const Listed& l) { return options_.onListed(l.deal, l.ending); });
                ++next;
                if (options_.onProgress) options_.onProgress(DoneTo(next), totals);
                lock.lock();
                if (!goOn) return DoneTo(next);
            }
        }
        if (disagreement_) std::rethrow_exception(disagreement_);
        return DoneTo(next);
    }

  private:
    bool Stopping(const std::stop_token& asked) const { return stop_ || asked.stop_requested(); }

    // The outcomes of deals first .. first + count - 1 under each rule set, those of rule set r
    // from outcomes + r * count.
    void Play(std::uint64_t first, std::uint32_t count, DealOutcome* outcomes) const {
        const bool fair = played_.fairSeed.has_value();
        if (ruleSets_.size() == 1 && fair)
            kernel::PlayFair(*played_.fairSeed, first, count, outcomes, ruleSets_[0]);
        else if (ruleSets_.size() == 1)
            kernel::PlayTicks(static_cast<std::uint32_t>(first), count, outcomes, ruleSets_[0]);
        else if (fair)
            kernel::SweepFair(*played_.fairSeed, first, count, outcomes, ruleSets_);
        else
            kernel::SweepTicks(static_cast<std::uint32_t>(first), count, outcomes, ruleSets_);
    }

    // Plays the sampled deals of deals first.., which start `within` deals into their block, on
    // the reference under every rule set.
    void Check(std::uint64_t first, std::uint32_t within, std::uint32_t count,
               const std::vector<DealOutcome>& outcomes, const std::stop_token& asked) {
        const std::uint32_t every = options_.running.checkEvery;
        std::uint32_t i = within <= checkFrom_ ? checkFrom_ - within
                                               : (every - (within - checkFrom_) % every) % every;
        for (; i < count && !Stopping(asked); i += every) {
            for (std::size_t r = 0; r < ruleSets_.size(); ++r) {
                const DealOutcome& kernel = outcomes[r * count + i];
                DealOutcome reference = ReferenceOutcome(first + i, ruleSets_[r]);
                if (reference == kernel) continue;
                std::lock_guard lock(mutex_);
                if (!disagreement_)
                    disagreement_ = std::make_exception_ptr(
                        Disagreement(DealName(first + i), ruleSets_[r], kernel, reference));
                stop_ = true;
                blockDone_.notify_one();
                return;
            }
        }
    }

    // The program's engine for its rules, which one thread at a time may use; PlayByRules for
    // others, on the deck that the program's shuffle makes.
    DealOutcome ReferenceOutcome(std::uint64_t deal, const Rules& rules) {
        std::uint8_t deck[1][kDeckCards];
        if (played_.fairSeed) kernel::FairDecks(*played_.fairSeed, deal, 1, deck);
        std::lock_guard lock(engineMutex_);
        if (rules != kProgramRules) {
            if (!played_.fairSeed) {
                auto dealt = DeckOfTick(static_cast<std::uint32_t>(deal));
                std::copy(dealt.begin(), dealt.end(), deck[0]);
            }
            return PlayByRules(deck[0], rules);
        }
        return played_.fairSeed ? PlayDeckOnEngine(deck[0])
                                : PlayTickOnEngine(static_cast<std::uint32_t>(deal));
    }

    std::string DealName(std::uint64_t deal) const {
        return played_.fairSeed ? "fair deck " + std::to_string(deal) + " of seed " +
                                      std::to_string(*played_.fairSeed)
                                : "the deal of tick " + std::to_string(deal);
    }

    bool Interrupted() const { return options_.interrupted != nullptr && *options_.interrupted; }

    std::uint64_t DoneTo(std::uint64_t blocks) const {
        return blocks >= blocks_ ? to_ : from_ + blocks * kBlockDeals;
    }

    const std::uint64_t from_, to_, blocks_;
    const Played& played_;
    const std::span<const Rules> ruleSets_;
    const CensusOptions& options_;
    const bool listing_;  // some ending is listed
    const std::uint32_t checkFrom_;
    std::atomic<std::uint64_t> nextBlock_{0};
    std::atomic<bool> stop_{false};  // at a difference found
    std::mutex mutex_;               // guards done_ and disagreement_
    std::condition_variable blockDone_;
    std::map<std::uint64_t, BlockResult> done_;
    std::exception_ptr disagreement_;
    std::mutex engineMutex_;
};

}  // namespace

Disagreement::Disagreement(const std::string& deal, const Rules& rules, const DealOutcome& kernel,
                           const DealOutcome& reference)
    : std::runtime_error("the census kernel and " +
                         (rules == kProgramRules
                              ? std::string("the program's engine")
                              : "the reference of the rules " + Describe(rules)) +
                         " disagree on " + deal + ": kernel " + Describe(kernel) + "; reference " +
                         Describe(reference)) {}

Played PartOf(const Played& played, std::uint64_t k, std::uint64_t n) {
    const std::uint64_t deals = played.to - played.from, size = deals / n, longer = deals % n;
    // Where part j begins; written so that no product can pass the number of deals.
    auto start = [&](std::uint64_t j) {
        return played.from + size * (j - 1) + std::min(j - 1, longer);
    };
    Played part = played;
    part.from = start(k);
    part.to = k == n ? played.to : start(k + 1);
    part.part = PartOfWhole{k, n, played.from, played.to};
    return part;
}

Played WholeOf(const Played& part) {
    Played whole = part;
    whole.from = part.part->from;
    whole.to = part.part->to;
    whole.part.reset();
    return whole;
}

void Add(CensusTotals& totals, std::uint64_t deal, const DealOutcome& outcome) {
    ++totals.games;
    ++totals.endings[static_cast<int>(outcome.ending)];
    ++totals.cardsPlayed[outcome.cardsPlayed];
    if (outcome.ending == GameEnd::Won) ++totals.winsByPass[outcome.pass];
    totals.maxIterations = std::max<std::uint32_t>(totals.maxIterations, outcome.iterations);
    totals.digest +=
        kernel::SplitMix64Finaliser(deal << 16 | static_cast<std::uint64_t>(outcome.ending) << 12 |
                                    std::uint64_t{outcome.cardsPlayed} << 6 | outcome.iterations);
}

void Merge(CensusTotals& totals, const CensusTotals& more) {
    totals.games += more.games;
    for (int e = 0; e < kEndings; ++e) totals.endings[e] += more.endings[e];
    for (int c = 0; c <= kDeckCards; ++c) totals.cardsPlayed[c] += more.cardsPlayed[c];
    for (int p = 0; p <= kMostPasses; ++p) totals.winsByPass[p] += more.winsByPass[p];
    totals.maxIterations = std::max(totals.maxIterations, more.maxIterations);
    totals.digest += more.digest;
}

std::uint64_t RunSweep(const Played& played, std::span<const Rules> ruleSets, std::uint64_t start,
                       const CensusOptions& options, std::span<CensusTotals> totals) {
    Census census(played, ruleSets, start, options);
    // However this ends, the workers are asked to stop and joined before the census goes.
    std::vector<std::jthread> workers;
    try {
        for (int w = 0; w < options.running.jobs; ++w)
            workers.emplace_back([&](const std::stop_token& asked) { census.Work(asked); });
    } catch (const std::system_error& error) {
        throw IoFailure("cannot start " + std::to_string(options.running.jobs) +
                        " worker threads: " + error.code().message());
    }
    return census.Count(totals);
}

std::uint64_t RunCensus(const Played& played, std::uint64_t start, const CensusOptions& options,
                        CensusTotals& totals) {
    return RunSweep(played, {&played.rules, 1}, start, options, {&totals, 1});
}
