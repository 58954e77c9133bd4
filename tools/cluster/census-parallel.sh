#!/bin/sh
# A census in N parts run by GNU parallel, each playing part K of N of the ticks or the fair decks,
# and their reports merged into DIR/census.json and the chart DIR/census.svg:
#
#   census-parallel.sh DIR N [census options]     e.g. census-parallel.sh run 16 --fair 1e9
#
# The parts run as local jobs, one a core; PARALLEL="--sshlogin host1,host2 --return ..." in the
# environment spreads them over hosts that have pasianssi-census on their path. A part that
# fails stops the rest, and nothing is merged.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: census-parallel.sh DIR N [census options]" >&2
    exit 2
fi
dir=$1
parts=$2
shift 2
mkdir -p "$dir"
seq 1 "$parts" | parallel --will-cite --halt now,fail=1 \
    pasianssi-census "$@" --part "{}/$parts" --json --quiet ">$dir/part-{}.json"
pasianssi-census --merge "$dir"/part-*.json --json --svg "$dir/census.svg" >"$dir/census.json"
