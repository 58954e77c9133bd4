#!/usr/bin/env bash
# Runs each fuzz target of tests/fuzz/targets for the given seconds from its seed corpus; new
# inputs stay in build/fuzz/corpus. Fails with the fuzzer's log when a target finds anything.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=$1
mapfile -t targets < tests/fuzz/targets
echo "== Fuzzing ${targets[*]} for $seconds s each"
for target in "${targets[@]}"; do
    mkdir -p "build/fuzz/corpus/$target"
    log="build/fuzz/$target.log"
    # A target whose input has words of its own has a dictionary of them.
    dictionary=()
    [[ -f tests/fuzz/$target.dict ]] && dictionary=(-dict="tests/fuzz/$target.dict")
    if ! "build/fuzz/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        "${dictionary[@]}" \
        -artifact_prefix="build/fuzz/$target-" "build/fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target: FAILED (log in $log)"
        exit 1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{ print $2 }')
    # The edges covered when the seed corpus has been read, and at the end.
    cov_start=$(grep -m1 -o 'INITED cov: [0-9]*' "$log" | awk '{ print $3 }')
    cov_end=$(grep -o 'DONE *cov: [0-9]*' "$log" | awk '{ print $3 }')
    echo "$target: $runs inputs in $seconds s ($((runs / seconds)) a second), cov $cov_start -> $cov_end, nothing found"
done
