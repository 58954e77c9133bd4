#!/usr/bin/env bash
# Games per second of the census with two worker threads, against the one-core floor of a deal:
# the scalar seeding chain of MT19937 up to word 452 (BM_SeedingFloor), in one run. The deals of
# ticks by the program's rules and by rules with no pass limit, and as many fair decks; then
# sweeps of fair decks, whose games are their rule sets times their decks, against the census
# of fair decks by the program's rules.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
ticks=${CENSUS_TICKS:-67108864}
for program in "$build/pasianssi-census" "$build/bench/engine_bench"; do
    [[ -x $program ]] || { echo "$program is missing: run make bench" >&2; exit 1; }
done

floor_ns=$("$build/bench/engine_bench" --benchmark_filter='^BM_SeedingFloor$' \
    --benchmark_format=csv 2>/dev/null | awk -F, '$1 == "\"BM_SeedingFloor\"" { print $3 }')
echo "seeding floor: $floor_ns ns a deal on one core"
rate() {
    "$build/pasianssi-census" --jobs 2 --json "$@" 2>/dev/null |
        sed 's/.*"gamesPerSecond":\([0-9]*\).*/\1/'
}
report() {
    awk -v name="$1" -v r="$2" -v f="$floor_ns" \
        'BEGIN { printf "%-34s %9d games/s, %.2f of the one-core floor\n", name, r, r * f / 1e9 }'
}
report "census, the program's rules:" "$(rate --from 0 --to "$ticks")"
report "census, no pass limit:" "$(rate --from 0 --to "$ticks" --passes unlimited)"
fair=$(rate --fair "$ticks")
report "census, fair decks:" "$fair"
echo "(each over $ticks deals with 2 jobs)"

# A sweep's games per second, the same in every cell's report: its rule sets played together.
sweep() {
    awk -v r="$(rate "$@")" -v f="$fair" \
        'BEGIN { printf "%9d games/s, %.2f x the census of fair decks\n", r, r / f }'
}
echo "sweep of 16 rule sets:  $(sweep --fair 4194304 --seed 11 --slots 6..9 --hidden 5..8 --passes 6)"
echo "sweep of 153 rule sets: $(sweep --fair 1048576 --slots 4..12 --hidden 0..16)"
echo "(over 2^22 and 2^20 fair decks, with 2 jobs)"
