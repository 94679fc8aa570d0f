#!/usr/bin/env bash
# The Debian package of a build folder, as cpack -G DEB makes it: its Depends
# come from dpkg-shlibdeps, it holds the programs, the data and the desktop
# files under /usr, every link of its documents leads to a file it holds, and
# its programs run from where it unpacks.
# Usage: debian_package_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1
build=$(realpath "$2")
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.txt" ||
  fail "cpack failed: $(cat "$work/cpack.txt")"
deb=$work/zigwurm_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work")"

[ "$(dpkg-deb --field "$deb" Package)" = zigwurm ] || fail "package name $(dpkg-deb --field "$deb" Package)"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb --field "$deb" Version)"
# Debian's policy: a name and an e-mail address, as in "Name <address>".
maintainer=$(dpkg-deb --field "$deb" Maintainer)
name_and_address='^[^<>]+ <[^@<> ]+@[^@<> ]+>$'
[[ "$maintainer" =~ $name_and_address ]] || fail "Maintainer is no name and address: $maintainer"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libopenmpt0; do
  [[ "$depends" == *"$library ("* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents.txt"
for file in ./usr/bin/zigwurm ./usr/bin/leveledit ./usr/share/zigwurm/LEV1.DAT ./usr/share/zigwurm/DIDAZOV.AVI \
    ./usr/share/zigwurm/SANS.CHR ./usr/share/applications/io.github.zigwurm.zigwurm.desktop \
    ./usr/share/metainfo/io.github.zigwurm.zigwurm.metainfo.xml ./usr/share/icons/hicolor/48x48/apps/zigwurm.png \
    ./usr/share/man/man6/zigwurm.6.gz ./usr/share/doc/zigwurm/copyright; do
  grep -qxF "$file" "$work/contents.txt" || fail "the package lacks $file"
done

dpkg-deb --extract "$deb" "$work/root"
# Every relative link of the documents shipped leads to a file shipped.
doc=$work/root/usr/share/doc/zigwurm
[ -f "$doc/README.md" ] || fail "the package lacks its README"
while IFS= read -r page; do
  while IFS= read -r target; do
    case $target in
      *://* | mailto:* | '#'*) continue ;;
    esac
    [ -e "$(dirname "$page")/${target%%#*}" ] || fail "${page#"$work/root"} links to $target, which the package lacks"
  done < <(grep -oE '\]\([^)]*\)' "$page" | sed 's/^](//; s/)$//')
done < <(find "$doc" -name '*.md')
# An empty settings folder: the player's own plays no part.
mkdir "$work/settings"
export XDG_CONFIG_HOME=$work/settings HOME=$work/settings
for program in zigwurm leveledit; do
  said=$(env -u DISPLAY "$work/root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$said" = "$program $version" ] || fail "$program --version wrote '$said'"
done
echo "debian package test passed"
