#!/usr/bin/env bash
# The shipped job scripts run for real: GNU parallel with local jobs, and Slurm job arrays on a
# one-node cluster of the test's own, over a range with other rules, over a small sweep and in a
# folder whose name no shell may parse. Each merged report must equal the report of one run over
# the same deals (counts, wins by pass, histogram, digest), and so must that of an array of fair
# decks whose task was requeued half-way; the parts of another run and a bad number of parts are
# refused before anything runs, and a refused merge keeps the report there was.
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
# shellcheck source-path=SCRIPTDIR
source "$here/slurm.sh"
trap 'slurm_stop "$cluster"' EXIT

# A report without what differs from run to run and from a merged report: the time, the rate,
# the kernel and the jobs, and how many reports were merged.
counts() {
    sed 's/,"merged":[0-9]*//g; s/,"seconds":[^}]*}/}/g' "$1"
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
    for _ in $(seq 1 600); do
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
    ids=$(cd "$work" && "$scripts/census-slurm.sh" "$dir" "$@")
    echo "$dir: Slurm jobs $(echo "$ids" | tr '\n' ' ')"
    wait_job "$(echo "$ids" | awk '/^merge/ { print $2 }')"
}

# Refused with its one line and status 2, and nothing submitted or written.
expect_refusal() {
    local says=$1 status=0 said
    shift
    said=$("$@" 2>&1 >/dev/null) || status=$?
    if [[ $status != 2 || $said != *"$says"* || $(wc -l <<<"$said") != 1 ]]; then
        echo "$*: expected status 2 and '$says', got $status and: $said"
        exit 1
    fi
    echo "refused as it should be: $said"
}

"$scripts/census-parallel.sh" "$work/parallel" 5 --from 1000 --to 300000 --passes 6
expect_whole "GNU parallel, 5 parts" "$work/parallel/census.json" --from 1000 --to 300000 --passes 6
"$scripts/census-parallel.sh" "$work/parallel-sweep" 3 --fair 20000 --slots 7..8 --hidden 7..8
expect_whole "GNU parallel, a sweep in 3 parts" "$work/parallel-sweep/census.json" \
    --fair 20000 --slots 7..8 --hidden 7..8

# A page and a chart asked of a job script are made once, of the merged whole, as a merge of the
# parts makes them; a dry run says what each part would play and makes nothing, not even DIR.
(cd "$work" && "$scripts/census-parallel.sh" outputs 3 --to 3000 --html page.html --svg=chart.svg)
pasianssi-census --merge "$work"/outputs/part-{1,2,3}.json --html "$work/whole.html" \
    --svg "$work/whole.svg" >/dev/null
cmp "$work/page.html" "$work/whole.html"
cmp "$work/chart.svg" "$work/whole.svg"
grep -q "from 3 reports" "$work/page.html"
said=$(cd "$work" && "$scripts/census-parallel.sh" dry 2 --to 2000 --dry-run --html dry.html)
[[ $said == "would play the deals of ticks 0 .. 999 (part 1 of 2 of the deals of ticks 0 .. 1999)"*"
would play the deals of ticks 1000 .. 1999 (part 2 of 2 "*"
would merge the parts into $work/dry/census.json and $work/dry/census.svg, then make --html $work/dry.html" ]] ||
    { echo "the dry run said: $said"; exit 1; }
[[ ! -e $work/dry && ! -e $work/dry.html ]] || { echo "the dry run made files"; exit 1; }
expect_refusal "--svg and --html: name the same file" \
    "$scripts/census-parallel.sh" "$work/none" 2 --to 10 --html p.html --svg p.html
expect_refusal "--html $work/outputs/census.json is a file of the run's own" \
    "$scripts/census-parallel.sh" "$work/outputs" 2 --to 10 --html "$work/outputs/census.json"

# A folder whose name a shell would split, quote, run or expand, and that Slurm and parallel
# would read as patterns, is used as it is: nothing else is made, here or where the jobs start.
hostile=$'a b\'c"d;touch PWNED;:$(touch PWNED)`touch PWNED`%j{}\\'
(cd "$work" && "$scripts/census-parallel.sh" "$hostile" 2 --to 20000 --passes 7)
expect_whole "GNU parallel, a hostile folder name" "$work/$hostile/census.json" --to 20000 --passes 7

# The parts of an earlier run in the folder are refused, and go only when told; a file of the
# user's own is neither a part nor removed.
stale=$work/stale
mkdir -p "$stale"
echo "the plan" >"$stale/part-of-plan.txt"
"$scripts/census-parallel.sh" "$stale" 3 --to 900
expect_refusal "holds the parts of another run" "$scripts/census-parallel.sh" "$stale" 2 --to 600
expect_whole "the earlier run kept" "$stale/census.json" --to 900
"$scripts/census-parallel.sh" --start-over "$stale" 2 --to 600
expect_whole "a run started over" "$stale/census.json" --to 600
[[ $(cd "$stale" && echo part-*) == "part-1.checkpoint part-1.checkpoint.lock part-1.json part-2.checkpoint part-2.checkpoint.lock part-2.json part-of-plan.txt" ]] ||
    { echo "the run started over left: $(cd "$stale" && echo part-*)"; exit 1; }
# A merge that is refused keeps the good report there was.
cp "$stale/census.json" "$work/kept.json"
echo '{}' >"$stale/part-2.json"
expect_refusal "part-2.json is not a census report" "$scripts/census-merge.sh" "$stale"
cmp "$stale/census.json" "$work/kept.json"
expect_refusal "N must be a number of parts from 1 up, not '0'" \
    "$scripts/census-slurm.sh" "$work/none" 0 --to 10
expect_refusal "--part: 11 parts of 10 deals would leave some empty" \
    "$scripts/census-slurm.sh" "$work/none" 11 --to 10
expect_refusal "each part's --part, --output and --checkpoint are the script's own" \
    "$scripts/census-parallel.sh" "$work/none" 2 --to 10 --output x.json
[[ ! -e $work/none ]]

slurm_start "$cluster"
on_slurm array 4 --from 7 --to 1000007 --passes unlimited --slots 9
expect_whole "Slurm, 4 tasks" "$work/array/census.json" --from 7 --to 1000007 --passes unlimited --slots 9
on_slurm sweep 3 --to 30000 --slots 8..9 --hidden 6..8
expect_whole "Slurm, a sweep in 3 tasks" "$work/sweep/census.json" --to 30000 --slots 8..9 --hidden 6..8
# Slurm reads a backslash in a log's name as a sign to read no pattern; the rest is as it is.
expect_refusal "Slurm cannot name the logs of a DIR whose name holds a backslash" \
    "$scripts/census-slurm.sh" "$work/$hostile" 2 --to 20000 --passes 7
slurm_dir=${hostile%\\}-slurm
on_slurm "$slurm_dir" 2 --fair 5000 --seed 4
expect_whole "Slurm, a hostile folder name" "$work/$slurm_dir/census.json" --fair 5000 --seed 4
ls "$work/$slurm_dir/merge.log" "$work/$slurm_dir/part-1.log" >/dev/null

# A task of fair decks requeued half-way goes on from its checkpoint.
range=(--fair 67108864 --seed 5 --jobs 1)
ids=$("$scripts/census-slurm.sh" "$work/requeue" 2 "${range[@]}")
array=$(echo "$ids" | awk '/^array/ { print $2 }')
echo "requeue: Slurm jobs $(echo "$ids" | tr '\n' ' ')"
for _ in $(seq 1 600); do
    [[ -s $work/requeue/part-1.checkpoint ]] && break
    sleep 0.1
done
scontrol requeue "${array}_1"
for _ in $(seq 1 600); do
    grep -q "^interrupted: " "$work/requeue/part-1.log" 2>/dev/null && break
    sleep 0.1
done
# A requeued task waits a while before it may start again; it may start two seconds on, once
# slurmd no longer refuses the credential of its first run, revoked in the second of the requeue.
sleep 2
scontrol update jobid="${array}_1" StartTime=now
wait_job "$(echo "$ids" | awk '/^merge/ { print $2 }')"
echo "requeue: task 1 said: $(grep '^interrupted: ' "$work/requeue/part-1.log")"
expect_whole "Slurm, a task requeued half-way" "$work/requeue/census.json" "${range[@]}"

# Nothing was made but what the runs were asked to make.
if [[ -n $(find "$build" -name 'PWNED*') ]]; then
    echo "a folder name was run as a command"
    exit 1
fi
