#!/usr/bin/env bash
# The packages of a release:
#   package.sh WINDOWS OUT
# Builds the Debian package from debian/ with dpkg-buildpackage, in a copy of the source tree
# under OUT (so that the tree itself is left as it was), and makes the Windows zip from the
# Windows build WINDOWS (build/windows): pasianssi.exe, the guide to playing as README.txt and
# the licence. Writes OUT/pasianssi_VERSION_amd64.deb (with its -dbgsym package, .buildinfo and
# .changes) and OUT/pasianssi-VERSION-windows-x86_64.zip, and prints the paths of the two.
set -euo pipefail
windows=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)

# The copy holds what the tree holds but its builds and its history.
tree=$out/pasianssi-$version
rm -rf "$tree"
mkdir -p "$tree"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
rm -f "$out"/pasianssi_"$version"_* "$out"/pasianssi-dbgsym_"$version"_*
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -b -us -uc) \
    >"$out/dpkg-buildpackage.log" 2>&1 || {
    cat "$out/dpkg-buildpackage.log"
    echo "package.sh: dpkg-buildpackage failed" >&2
    exit 1
}
rm -rf "$tree"

# The Windows zip: what a Windows user needs beside the .exe, with Windows' line ends.
zip=$(mktemp -d)
trap 'rm -rf "$zip"' EXIT
cp "$windows/pasianssi.exe" "$zip/"
sed 's/$/\r/' "$source/docs/playing.md" >"$zip/README.txt"
sed 's/$/\r/' "$source/LICENSE" >"$zip/LICENSE.txt"
rm -f "$out/pasianssi-$version-windows-x86_64.zip"
(cd "$zip" && cmake -E tar cf "$out/pasianssi-$version-windows-x86_64.zip" --format=zip \
    pasianssi.exe README.txt LICENSE.txt)
echo "$out/pasianssi_${version}_amd64.deb"
echo "$out/pasianssi-$version-windows-x86_64.zip"
