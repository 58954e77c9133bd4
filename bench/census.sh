#!/usr/bin/env bash
# Games per second of the census with two worker threads, against the one-core floor of a deal:
# the scalar seeding chain of MT19937 up to word 452 (BM_SeedingFloor), and in cycles of core
# time a game (two cores' cycles a second, at the clock core_clock measures, over the rate) beside
# the machine's bound, in one run. The deals of ticks by the program's rules and by rules with
# no pass limit, and as many fair decks; then sweeps of fair decks, whose games are their rule
# sets times their decks, against the census of fair decks by the program's rules.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
ticks=${CENSUS_TICKS:-67108864}
for tool in "$build/pasianssi-census" "$build/bench/engine_bench" "$build/bench/kernel_bench" \
    "$build/bench/core_clock"; do
    [[ -x $tool ]] || { echo "$tool is missing: run make bench" >&2; exit 1; }
done

floor_ns=$("$build/bench/engine_bench" --benchmark_filter='^BM_SeedingFloor$' \
    --benchmark_format=csv 2>/dev/null | awk -F, '$1 == "\"BM_SeedingFloor\"" { print $3 }')
echo "seeding floor: $floor_ns ns a deal on one core"
clock=$("$build/bench/core_clock")
read -r hz core <<<"$clock"
echo "core clock: $(awk -v hz="$hz" 'BEGIN { printf "%.2f", hz / 1e9 }') GHz, $core"
# The least cycles of core time a game of the census can take on this project's machine (Zen 5):
# the whole deal's bound (tools/census/kernel/NOTES.md) and the run's own costs. On another core
# the figures beside it are ratios to Zen 5's bound.
census_bound=245
# The best of three runs: the machine is shared, and a run that another load slowed says
# nothing of the census. A run that fails fails the benchmark.
rate() {
    for _ in 1 2 3; do
        "$build/pasianssi-census" --jobs 2 --json "$@" 2>/dev/null |
            sed 's/.*"gamesPerSecond":\([0-9]*\).*/\1/' || exit 1
    done | sort -n | tail -n 1
}
report() {
    awk -v name="$1" -v r="$2" -v f="$floor_ns" -v hz="$hz" -v bound="$census_bound" \
        'BEGIN { c = 2 * hz / r
                 printf "%-30s %9d games/s, %.2f of the one-core floor, %4.0f cycles a game, %.2f x the bound (%d)\n",
                        name, r, r * f / 1e9, c, c / bound, bound }'
}
program=$(rate --from 0 --to "$ticks")
report "census, the program's rules:" "$program"
report "census, no pass limit:" "$(rate --from 0 --to "$ticks" --passes unlimited)"
fair=$(rate --fair "$ticks")
report "census, fair decks:" "$fair"
echo "(each over $ticks deals with 2 jobs, the best of 3 runs)"

# The census's own costs, in one run of kernel_bench: a game of the census with one worker, in
# the core time of all its threads, beyond a deal of a block on the kernel alone; and the parts
# of it measured apart: counting the outcome, and the share of a deal in 4096 played on the
# program's engine. The rest is the hand-over of blocks to the thread that counts them, and what
# the census's larger working set costs the kernel. The medians of five runs of each, the runs
# of the four interleaved, so that the machine's load falls on them alike. The bound of 245
# leaves them 30 cycles.
"$build/bench/kernel_bench" --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_filter='^(BM_KernelBlock|BM_CensusOneJob/real_time|BM_CensusCounting|BM_CensusSample)$' \
    2>/dev/null | awk -F, '
    $1 ~ /_median"$/ { gsub(/"|\/real_time|_median/, "", $1); cycles[$1] = $12 }
    END { c = cycles["BM_CensusOneJob"]; deal = cycles["BM_KernelBlock"]; own = c - deal
          counting = cycles["BM_CensusCounting"]; sample = cycles["BM_CensusSample"]
          printf "the census'"'"'s own costs, one job: %.0f of its %.0f cycles a game (%.0f %%) beyond a deal'"'"'s %.0f on the kernel alone: counting %.1f, the sample %.1f, the hand-over %.1f (bound 30)\n",
                 own, c, 100 * own / c, deal, counting, sample, own - counting - sample }'

# A sweep's games per second, the same in every cell's report: its rule sets played together.
sweep() {
    awk -v r="$(rate "$@")" -v f="$fair" -v hz="$hz" \
        'BEGIN { printf "%9d games/s, %.2f x the census of fair decks, %4.0f cycles a game\n",
                        r, r / f, 2 * hz / r }'
}
echo "sweep of 16 rule sets:  $(sweep --fair 4194304 --seed 11 --slots 6..9 --hidden 5..8 --passes 6)"
echo "sweep of 153 rule sets: $(sweep --fair 1048576 --slots 4..12 --hidden 0..16)"
echo "(over 2^22 and 2^20 fair decks, with 2 jobs, the best of 3 runs)"
