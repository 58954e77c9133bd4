#!/bin/sh
# One task of a Slurm job array of pasianssi-census: part K of N of the ticks or the fair decks,
# where K is the task's index and N the number of tasks of the array (sbatch --array=1-N):
#
#   sbatch --array=1-N census-array.sbatch DIR [census options]
#
# The task's report goes to DIR/part-K.json. A census of one rule set keeps its progress in
# DIR/part-K.checkpoint, so that a task that the scheduler preempts and requeues goes on where it
# stopped; a sweep (a range of --slots or --hidden) starts its task again. census-slurm.sh submits
# such an array and the merge after it.
#SBATCH --job-name=pasianssi-census
#SBATCH --requeue
#SBATCH --open-mode=append
set -eu
dir=$1
shift
part=$SLURM_ARRAY_TASK_ID
checkpoint="--checkpoint $dir/part-$part.checkpoint"
for option in "$@"; do
    case $option in *..*) checkpoint= ;; esac
done
# The report appears whole or not at all: a task stopped half-way leaves no part-K.json.
pasianssi-census "$@" --part "$part/$SLURM_ARRAY_TASK_COUNT" --json --quiet $checkpoint \
    >"$dir/part-$part.json.new"
mv "$dir/part-$part.json.new" "$dir/part-$part.json"
