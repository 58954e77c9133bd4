#!/usr/bin/env bash
# The packages of a release, from what make built (nothing is built again):
#   package.sh RELEASE WINDOWS OUT
# RELEASE is the build of the program and the tools (build/release), WINDOWS the Windows build
# (build/windows). Writes OUT/pasianssi_VERSION_amd64.deb, installed as Debian installs
# software, and OUT/pasianssi-VERSION-windows-x86_64.zip, with pasianssi.exe, the README as text
# and the licence. VERSION is the one the tools tell, from the project's CMakeLists.txt.
set -euo pipefail
release=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")

version=$("$release/pasianssi-census" --version)
version=${version##* }
changed=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
if [[ $changed != "$version" ]]; then
    echo "package.sh: packaging/changelog is for $changed, and the tools are $version" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Debian package: the files as make install lays them out under /usr, the manual pages and
# the changelog compressed, the copyright, and the dependencies that dpkg-shlibdeps finds.
root=$work/root
DESTDIR=$root cmake --install "$release" --prefix /usr >/dev/null
doc=$root/usr/share/doc/pasianssi
mkdir -p "$doc" "$root/DEBIAN"
cp "$here/copyright" "$doc/copyright"
gzip -9n <"$here/changelog" >"$doc/changelog.Debian.gz"
find "$root/usr/share/man" -type f -exec gzip -9n {} +
# Stripped as Debian strips: the symbols go, the code and its offsets stay as make built them.
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root"/usr/bin/*
mkdir -p "$root/usr/share/lintian/overrides"
cp "$here/lintian-overrides" "$root/usr/share/lintian/overrides/pasianssi"
find "$root" -type d -exec chmod 755 {} +
find "$root/usr/share" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/share/pasianssi/"*.sh "$root/usr/share/pasianssi/"*.sbatch
chmod 644 "$root/usr/share/pasianssi/census-run.sh"
mkdir -p "$work/debian"
cp "$here/control" "$work/debian/control"
(cd "$work" && dpkg-shlibdeps -O "$root"/usr/bin/*) >"$work/substvars"
depends=$(sed -n 's/^shlibs:Depends=//p' "$work/substvars")
size=$(du -k -s "$root/usr" | cut -f1)
sed -n '/^Package:/,$p' "$here/control" | grep -v '^Architecture:' >"$work/binary"
{
    echo "Package: pasianssi"
    echo "Version: $version"
    echo "Architecture: amd64"
    grep -E '^(Maintainer|Section|Priority):' "$here/control"
    echo "Installed-Size: $size"
    echo "Depends: $depends"
    echo "Recommends: bash-completion"
    echo "Suggests: parallel, slurm-client"
    sed -n '/^Homepage:/p; /^Description:/,$p' "$work/binary"
} >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k 2) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/pasianssi_${version}_amd64.deb" >/dev/null

# The Windows zip: what a Windows user needs beside the .exe, with Windows' line ends.
zip=$work/zip
mkdir -p "$zip"
cp "$windows/pasianssi.exe" "$zip/"
sed 's/$/\r/' "$source/README.md" >"$zip/README.txt"
sed 's/$/\r/' "$source/LICENSE" >"$zip/LICENSE.txt"
rm -f "$out/pasianssi-$version-windows-x86_64.zip"
(cd "$zip" && cmake -E tar cf "$out/pasianssi-$version-windows-x86_64.zip" --format=zip \
    pasianssi.exe README.txt LICENSE.txt)
echo "$out/pasianssi_${version}_amd64.deb"
echo "$out/pasianssi-$version-windows-x86_64.zip"
