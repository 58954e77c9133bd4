#!/usr/bin/env bash
# The bash completions that the tools write of themselves, asked as bash asks them at a Tab:
# option names, the fixed words an option takes, file names where a file is taken, and nothing
# where a number is.
#   completion_test.sh COMPLETIONS   (the folder of the generated completion scripts)
set -euo pipefail
completions=$(cd "$1" && pwd)
# shellcheck source=/dev/null
source "$completions/pasianssi-census"
# shellcheck source=/dev/null
source "$completions/pasianssi-replay"
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/report one.json" "$files/report-two.json"

failed=0
# expect "WORDS OF THE LINE, THE LAST ONE BEING COMPLETED" "COMPLETIONS, SORTED"
expect() {
    local line=$1 wanted=$2 got
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    # compopt says no where no completion is under way; the words are what is asked.
    "$(complete -p "${COMP_WORDS[0]}" | awk '{ print $3 }')" 2>/dev/null || true
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|' -)
    if [[ $got == "$wanted" ]]; then
        echo "ok: '$line<Tab>' -> $got"
    else
        echo "FAILED: '$line<Tab>' -> '$got', not '$wanted'"
        failed=1
    fi
}

expect "pasianssi-census --li" "--limit|--list"
expect "pasianssi-census --list " "hidden|pass-limit|stuck|won"
expect "pasianssi-census --list s" "stuck"
expect "pasianssi-census --passes " "unlimited"
expect "pasianssi-census --jobs " ""
expect "pasianssi-census --svg $files/report" "$files/report one.json|$files/report-two.json"
expect "pasianssi-census --merge $files/report-" "$files/report-two.json"
expect "pasianssi-census --bash" "--bash-completion"
expect "pasianssi-replay -" "--bash-completion|--help|--output|--version"
expect "pasianssi-replay -o $files/report-" "$files/report-two.json"
expect "pasianssi-replay $files/report-" "$files/report-two.json"
exit $failed
