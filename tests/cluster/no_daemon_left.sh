#!/usr/bin/env bash
# Runs after the job scripts' test however it ended: stops its cluster if it is still up, and
# fails when a process of it is left.
#   no_daemon_left.sh BUILD
set -uo pipefail
cluster=$1/slurm
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/slurm.sh"
slurm_stop "$cluster"
left=$(slurm_pids "$cluster" | while read -r pid; do ps -o pid=,args= -p "$pid"; done)
if [[ -n $left ]]; then
    echo "left running: $left"
    exit 1
fi
echo "no process of the test's cluster is left"
