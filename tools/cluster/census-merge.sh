#!/usr/bin/env bash
# The merge of the census recorded in DIR/run: exactly its parts 1..N, DIR/part-1.json ..
# DIR/part-N.json, summed into DIR/census.json and drawn in DIR/census.svg, each written whole
# or not at all; then the page and the chart that DIR/outputs records (--html, --svg), made from
# DIR/census.json. A merge that the census refuses keeps the census.json of an earlier run.
#
#   census-merge.sh DIR
#SBATCH --job-name=pasianssi-census-merge
set -euo pipefail
if [[ ${1-} == --help ]]; then
    echo "usage: census-merge.sh DIR"
    echo "Merges the parts of the census recorded in DIR into DIR/census.json and census.svg."
    echo
    echo "  --help  this text"
    exit 0
fi
if (($# != 1)); then
    echo "usage: census-merge.sh DIR" >&2
    exit 2
fi
dir=$1
mapfile -d '' -t run <"$dir/run"
reports=()
for ((part = 1; part <= run[0]; ++part)); do
    reports+=("$dir/part-$part.json")
done
pasianssi-census --merge "${reports[@]}" --json --output "$dir/census.json" \
    --svg "$dir/census.svg"
outputs=()
[[ -e $dir/outputs ]] && mapfile -d '' -t outputs <"$dir/outputs"
if ((${#outputs[@]} > 0)); then
    pasianssi-census --merge "$dir/census.json" "${outputs[@]}" --json --output /dev/null
fi
