#!/bin/sh
# A census over a Slurm cluster: an array of N tasks, each playing part K of N of the ticks or the
# fair decks (census-array.sbatch, beside this script), and a job that merges their reports once
# every task has ended well, into DIR/census.json and the chart DIR/census.svg.
#
#   census-slurm.sh DIR N [census options]     e.g. census-slurm.sh run 16 --passes unlimited
#
# Prints the job ids of the array and of the merge. Options for sbatch itself (a partition, a
# time limit) go in SBATCH_* variables of the environment.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: census-slurm.sh DIR N [census options]" >&2
    exit 2
fi
dir=$1
parts=$2
shift 2
mkdir -p "$dir"
here=$(dirname "$0")
array=$(sbatch --parsable --array="1-$parts" --output="$dir/part-%a.log" \
    "$here/census-array.sbatch" "$dir" "$@")
merge=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
    --job-name=pasianssi-census-merge --output="$dir/merge.log" \
    --wrap="pasianssi-census --merge $dir/part-*.json --json --svg $dir/census.svg >$dir/census.json")
echo "array $array"
echo "merge $merge"
