#!/usr/bin/env bash
# Part K of the census recorded in DIR/run (census-parallel.sh and census-slurm.sh record it):
# part K of N of the ticks or the fair decks, by the census options of the record.
#
#   sbatch --array=1-N census-array.sbatch DIR     (K is the task's index)
#   census-array.sbatch DIR K
#
# The report goes to DIR/part-K.json, whole or not at all: a part that fails or is stopped
# half-way leaves none. The part keeps its progress in DIR/part-K.checkpoint, so that a task that
# the scheduler preempts and requeues goes on where it stopped.
#SBATCH --job-name=pasianssi-census
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail
if [[ ${1-} == --help ]]; then
    echo "usage: census-array.sbatch DIR [K]"
    echo "Plays part K of the census recorded in DIR (K is a Slurm array task's index)."
    echo
    echo "  --help  this text"
    exit 0
fi
dir=${1-}
part=${2-${SLURM_ARRAY_TASK_ID-}}
if [[ -z $dir || -z $part ]]; then
    echo "usage: sbatch --array=1-N census-array.sbatch DIR, or census-array.sbatch DIR K" >&2
    exit 2
fi
mapfile -d '' -t run <"$dir/run"
parts=${run[0]}
census=("${run[@]:1}")
exec pasianssi-census "${census[@]}" --part "$part/$parts" --json --quiet \
    --checkpoint "$dir/part-$part.checkpoint" --output "$dir/part-$part.json"
