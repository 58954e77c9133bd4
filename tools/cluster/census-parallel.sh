#!/usr/bin/env bash
# A census in N parts run by GNU parallel, each playing part K of N of the ticks or the fair decks,
# and their reports merged into DIR/census.json and the chart DIR/census.svg:
#
#   census-parallel.sh [--start-over] DIR N [census options]
#       e.g. census-parallel.sh run 16 --fair 1000000000
#
# The parts run as local jobs, one a core; PARALLEL="--sshlogin host1,host2" in the environment
# spreads them over hosts that share DIR and have pasianssi-census on their path and these
# scripts where they are here. A part that fails stops the rest, and nothing is merged. Run
# again, the same command goes on with the parts of the same run; a DIR that holds the parts of
# another run is refused unless --start-over is given.
set -euo pipefail
here=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/census-run.sh"
read_run census-parallel.sh "Plays a census in N parts as jobs of GNU parallel and merges them." "$@"
record_run
# The jobs' command is fixed text: the folders reach it as variables of its environment, the
# part number as parallel's own quoted argument, and nothing of them is parsed as a command.
export PASIANSSI_CLUSTER=$here PASIANSSI_RUN=$dir
# shellcheck disable=SC2016 # the variables are the job's, expanded where it runs
seq 1 "$parts" | parallel --will-cite --halt now,fail=1 --env PASIANSSI_CLUSTER --env PASIANSSI_RUN \
    '"$PASIANSSI_CLUSTER/census-array.sbatch" "$PASIANSSI_RUN" {}'
"$here/census-merge.sh" "$dir"
