#!/usr/bin/env bash
# A census over a Slurm cluster: an array of N tasks, each playing part K of N of the ticks or the
# fair decks (census-array.sbatch, beside this script), and a job that merges their reports once
# every task has ended well (census-merge.sh), into DIR/census.json and the chart DIR/census.svg.
#
#   census-slurm.sh [--start-over] DIR N [census options]
#       e.g. census-slurm.sh run 16 --passes unlimited
#
# Prints the job ids of the array and of the merge; the tasks' logs are DIR/part-K.log, the
# merge's DIR/merge.log. A DIR that holds the parts of another run is refused unless
# --start-over is given. Options for sbatch itself (a partition, a time limit) go in SBATCH_*
# variables of the environment.
set -euo pipefail
here=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/census-run.sh"
read_run census-slurm.sh "Submits a census in N parts as a Slurm job array, and their merge." "$@"
# Slurm reads % in a log file's name as a pattern (%% is one %), and a backslash anywhere in it
# as a sign to read no pattern at all, which leaves no way to number the tasks' logs.
if [[ $dir == *\\* ]]; then
    echo "census-slurm.sh: Slurm cannot name the logs of a DIR whose name holds a backslash" >&2
    exit 2
fi
record_run
logs=${dir//%/%%}
array=$(sbatch --parsable --array="1-$parts" --output="$logs/part-%a.log" \
    "$here/census-array.sbatch" "$dir")
merge=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
    --output="$logs/merge.log" "$here/census-merge.sh" "$dir")
echo "array $array"
echo "merge $merge"
