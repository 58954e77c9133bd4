#!/usr/bin/env bash
# The shipped job scripts run for real: GNU parallel with local jobs, and Slurm job arrays on a
# one-node cluster of the test's own, over a range with other rules and over a small sweep. Each
# merged report must equal the report of one run over the same deals (counts, wins by pass,
# histogram, digest), and so must that of an array whose task was requeued half-way.
#   job_scripts_test.sh BUILD   (BUILD holds pasianssi-census)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../tools/cluster
export PATH=$build:$PATH
work=$build/job-scripts-test
cluster=$build/slurm
rm -rf "$work"
mkdir -p "$work"
source "$here/slurm.sh"
trap 'slurm_stop "$cluster"' EXIT

# A report without what differs from run to run: the time, the rate, the kernel and the jobs.
counts() {
    sed 's/,"seconds":[^}]*}/}/g' "$1"
}

digests() {
    grep -o '"digest":"[0-9a-f]*"' "$1" | cut -d'"' -f4 | tr '\n' ' '
}

# The merged report of a run against one census over the same deals with the same options.
expect_whole() {
    local name=$1 merged=$2
    shift 2
    pasianssi-census "$@" --json --quiet >"$work/whole.json"
    if [[ $(counts "$merged") != "$(counts "$work/whole.json")" ]]; then
        echo "$name: the merged report differs from one run's"
        diff <(counts "$merged" | tr ',' '\n') <(counts "$work/whole.json" | tr ',' '\n') || true
        exit 1
    fi
    echo "$name: merged digest $(digests "$merged")= one run's $(digests "$work/whole.json")"
}

# Waits for a job to leave the queue, at most a minute.
wait_job() {
    local tries
    for tries in $(seq 1 600); do
        [[ -z $(squeue -h -j "$1" 2>/dev/null) ]] && return 0
        sleep 0.1
    done
    echo "job $1 did not end within a minute"
    squeue
    exit 1
}

# Submits with census-slurm.sh and waits for its merge.
on_slurm() {
    local dir=$1 ids
    shift
    ids=$("$scripts/census-slurm.sh" "$work/$dir" "$@")
    echo "$dir: Slurm jobs $(echo "$ids" | tr '\n' ' ')"
    wait_job "$(echo "$ids" | awk '/^merge/ { print $2 }')"
}

"$scripts/census-parallel.sh" "$work/parallel" 5 --from 1000 --to 300000 --passes 6
expect_whole "GNU parallel, 5 parts" "$work/parallel/census.json" --from 1000 --to 300000 --passes 6
"$scripts/census-parallel.sh" "$work/parallel-sweep" 3 --fair 20000 --slots 7..8 --hidden 7..8
expect_whole "GNU parallel, a sweep in 3 parts" "$work/parallel-sweep/census.json" \
    --fair 20000 --slots 7..8 --hidden 7..8

slurm_start "$cluster"
on_slurm array 4 --from 7 --to 1000007 --passes unlimited --slots 9
expect_whole "Slurm, 4 tasks" "$work/array/census.json" --from 7 --to 1000007 --passes unlimited --slots 9
on_slurm sweep 3 --to 30000 --slots 8..9 --hidden 6..8
expect_whole "Slurm, a sweep in 3 tasks" "$work/sweep/census.json" --to 30000 --slots 8..9 --hidden 6..8

# A task requeued half-way goes on from its checkpoint.
range="--to 67108864 --jobs 1"
ids=$("$scripts/census-slurm.sh" "$work/requeue" 2 $range)
array=$(echo "$ids" | awk '/^array/ { print $2 }')
echo "requeue: Slurm jobs $(echo "$ids" | tr '\n' ' ')"
for tries in $(seq 1 600); do
    [[ -s $work/requeue/part-1.checkpoint ]] && break
    sleep 0.1
done
scontrol requeue "${array}_1"
for tries in $(seq 1 600); do
    grep -q "^interrupted: " "$work/requeue/part-1.log" 2>/dev/null && break
    sleep 0.1
done
# A requeued task waits a while before it may start again; it may start two seconds on, once
# slurmd no longer refuses the credential of its first run, revoked in the second of the requeue.
sleep 2
scontrol update jobid="${array}_1" StartTime=now
wait_job "$(echo "$ids" | awk '/^merge/ { print $2 }')"
echo "requeue: task 1 said: $(grep '^interrupted: ' "$work/requeue/part-1.log")"
expect_whole "Slurm, a task requeued half-way" "$work/requeue/census.json" $range
