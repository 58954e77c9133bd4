#!/usr/bin/env bash
# The packages that make package made, checked as a user meets them: lintian on the Debian
# package with no error and no warning, the Windows zip's files, and the package installed, used
# and removed again with dpkg in a root of its own, leaving nothing behind.
#   package_test.sh PACKAGES OUT   (PACKAGES holds them, OUT is the test's own folder)
set -euo pipefail
packages=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(dpkg-parsechangelog -l "$(dirname "$0")/../../debian/changelog" -S Version)
deb=$packages/pasianssi_${version}_amd64.deb
zip=$packages/pasianssi-$version-windows-x86_64.zip

fail() {
    echo "$*"
    exit 1
}

echo "== lintian $(basename "$deb")"
lintian --fail-on error,warning --show-overrides "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian found an error or a warning"

echo "== $(basename "$zip")"
listing=$(cmake -E tar tf "$zip")
echo "$listing"
[[ $(sort <<<"$listing" | tr '\n' ' ') == "LICENSE.txt README.txt pasianssi.exe " ]] ||
    fail "the zip holds other files"

# The dependencies that dpkg-shlibdeps found are ones this Debian can meet, as apt would.
apt-get install --simulate --no-install-recommends "$deb" >"$out/apt.log" 2>&1 || {
    cat "$out/apt.log"
    fail "apt cannot install the package's dependencies"
}
echo "== apt: $(grep -c '^Inst ' "$out/apt.log") package to install, its dependencies met"

# Installed with dpkg into a root of its own, whose database knows nothing but this package;
# the programs run on this machine's libraries, which the apt check above holds to the package's
# dependencies.
root=$out/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg=(dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless)
# dpkg says that the root's database lacks the dependencies, as asked.
"${dpkg[@]}" --install "$deb" >"$out/dpkg.log" 2>&1 || {
    cat "$out/dpkg.log"
    fail "dpkg cannot install the package"
}
echo "== installed: $("${dpkg[@]}" --status pasianssi | grep -E '^(Status|Version):' | tr '\n' ' ')"
bin=$root/usr/bin
"$bin/pasianssi-census" --version
"$bin/pasianssi-replay" --version
digest=$("$bin/pasianssi-census" --from 0 --to 100000 | grep Digest)
[[ $digest == "Digest of the outcomes: f0f303d929cc2695" ]] || fail "a small census: $digest"
echo "a small census: $digest"
[[ $(printf 'l\n' | "$bin/pasianssi" | head -c 5) == Syota ]] || fail "pasianssi does not ask"
manual=$(MANPATH=$root/usr/share/man man -w pasianssi-census)
[[ $manual == "$root/usr/share/man/man1/pasianssi-census.1.gz" ]] || fail "man -w: $manual"
echo "man -w pasianssi-census: $manual"
manual=$(MANPATH=$root/usr/share/man man -w 7 pasianssi-cluster)
[[ $manual == "$root/usr/share/man/man7/pasianssi-cluster.7.gz" ]] || fail "man -w: $manual"
echo "man -w 7 pasianssi-cluster: $manual"
usage=$("$root/usr/share/pasianssi/census-slurm.sh" --help)
usage=${usage%%$'\n'*}
[[ $usage == "usage: census-slurm.sh [--start-over] DIR N [census options]" ]] ||
    fail "the job scripts: $usage"
echo "$usage"
bash -c 'source "$1/usr/share/bash-completion/completions/pasianssi-census" && complete -p pasianssi-census' \
    _ "$root"
"${dpkg[@]}" --purge pasianssi >/dev/null
left=$(find "$root" -mindepth 1 ! -path "$root/var/lib/dpkg*" ! -type d; find "$root" -name '*pasianssi*')
[[ -z $left ]] || fail "left behind after removal: $left"
echo "removed: no file of the package is left"
