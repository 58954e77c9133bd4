#!/usr/bin/env bash
# Line and branch coverage of src/ and tools/ from the whole test suite run in build/coverage:
# an HTML report in build/coverage/html/index.html and one line a folder. A map for finding
# untested code, not a target: nothing here fails for a low figure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage
# The README's examples, the page in the browser and the job scripts run the release build, and
# the Windows tests another platform: none of them adds to this build's coverage.
ctest --test-dir "$build" -j 2 -E '^(Readme|Browser|Windows|JobScripts)\.' >"$build/ctest.log" 2>&1 ||
    { tail -n 30 "$build/ctest.log"; echo "coverage: the suite failed (log in $build/ctest.log)"; exit 1; }
mkdir -p "$build/html"
gcovr --root . --object-directory "$build" --filter 'src/' --filter 'tools/' \
    --exclude-throw-branches --html-details "$build/html/index.html" \
    --json-summary "$build/summary.json" >/dev/null
python3 - "$build/summary.json" <<'PY'
import json, sys, collections
files = json.load(open(sys.argv[1]))["files"]
folders = collections.defaultdict(lambda: [0, 0, 0, 0])
for f in files:
    folder = f["filename"].rsplit("/", 1)[0]
    for i, key in enumerate(("line_covered", "line_total", "branch_covered", "branch_total")):
        folders[folder][i] += f[key]
def share(covered, total):
    return f"{100 * covered / total:5.1f} %" if total else "    -  "
for folder, (lc, lt, bc, bt) in sorted(folders.items()):
    print(f"{folder:22} lines {share(lc, lt)} ({lc} of {lt}), branches {share(bc, bt)} ({bc} of {bt})")
least = sorted((f for f in files if f["line_total"]), key=lambda f: f["line_covered"] / f["line_total"])[:5]
print("least covered:", ", ".join(f'{f["filename"]} {100 * f["line_covered"] / f["line_total"]:.0f} %' for f in least))
PY
echo "coverage: the report is $build/html/index.html"
