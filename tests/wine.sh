#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, with a prefix of its own in build/wine made on
# first use: it asks for nothing and says nothing of its own, so that what the program writes
# and its exit status are all that comes out. Fails when Wine cannot start.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"
if ! (
    flock 9
    [[ -f $WINEPREFIX/system.reg ]] || { wineboot --init && wineserver --wait; } >/dev/null 2>&1
) 9>"$WINEPREFIX.lock"; then
    echo "wine.sh: Wine cannot make its prefix in $WINEPREFIX" >&2
    exit 125
fi
exec wine "$@"
