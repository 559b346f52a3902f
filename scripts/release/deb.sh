#!/usr/bin/env bash
# Makes the Debian package of a built tree:
#
#   scripts/release/deb.sh BUILD_DIR OUT_DIR
#
# BUILD_DIR is a configured and built tree of host/ (scripts/release.sh gives
# its release tree); its install rules place every file under /usr, as
# `cmake --install` would. The package's fields come from
# scripts/release/package.conf, its dependencies from the libraries the
# program links (dpkg-shlibdeps). Prints the package's path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
die() { echo "deb: $*" >&2; exit 1; }

[ $# -eq 2 ] || { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build=$(cd "$1" && pwd) || die "no build folder $1"
out=$2
for tool in cmake dpkg-deb dpkg-shlibdeps gzip; do
  command -v "$tool" >/dev/null || die "$tool is needed (scripts/setup.sh installs it)"
done
# shellcheck source=scripts/release/package.conf
. "$here/package.conf"

version=$(sed -n 's/^constinit const std::string_view kVersion = "\(.*\)";$/\1/p' "$build/build_config.cpp")
[ -n "$version" ] || die "no version in $build"
# Debian sorts ~ before everything, so 1.2.0~rc.1 comes before 1.2.0 as the
# semantic version's pre-release does; build metadata (+...) is kept as is.
case "$version" in
  *-*) deb_version=${version%%-*}~${version#*-} ;;
  *) deb_version=$version ;;
esac
arch=$(dpkg --print-architecture)

umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/yazvil-deb.XXXXXXXX")
trap 'rm -rf -- "$work"' EXIT
stage=$work/$PACKAGE
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; die "the install step failed"; }
[ -x "$stage/usr/bin/yazvil" ] || die "the install step placed no program"

# Manual pages are compressed, without a time stamp so builds compare equal.
find "$stage/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

stamp=${SOURCE_DATE_EPOCH:-$(date +%s)}
doc=$stage/usr/share/doc/$PACKAGE
mkdir -p "$doc"
{
  printf '%s (%s) stable; urgency=medium\n\n' "$PACKAGE" "$deb_version"
  printf '  * Yazvil %s.\n\n' "$version"
  printf ' -- %s  %s\n' "$MAINTAINER" "$(LC_ALL=C date -u -R -d "@$stamp")"
} | gzip -9n > "$doc/changelog.gz"
# The program carries the fonts of its interface; their licences go with it.
{
  printf 'Yazvil\n%s\n\n' "$COPYRIGHT"
  printf 'The program carries these fonts, each under the licence that follows its name.\n'
  for licence in "$root"/ui/fonts/LICENSE-*.txt; do
    name=$(basename "$licence" .txt)
    printf '\n%s\n%s\n\n' "${name#LICENSE-}" '----------------------------------------------------------------------'
    cat "$licence"
  done
} > "$doc/copyright"
ls "$root"/ui/fonts/LICENSE-*.txt >/dev/null 2>&1 || die "no font licences in ui/fonts (run scripts/build.d/fonts.sh)"

# dpkg-shlibdeps reads the package's name from a control file of its own.
mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$PACKAGE" "$PACKAGE" > "$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e"$stage/usr/bin/yazvil" 2>"$work/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; die "dpkg-shlibdeps failed"; }
[ -n "$depends" ] || die "dpkg-shlibdeps found no libraries"

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
{
  printf 'Package: %s\nVersion: %s\nArchitecture: %s\n' "$PACKAGE" "$deb_version" "$arch"
  printf 'Maintainer: %s\n' "$MAINTAINER"
  printf 'Installed-Size: %s\n' "$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
  printf 'Depends: %s\n' "$depends"
  printf 'Section: %s\nPriority: optional\nHomepage: %s\n' "$SECTION" "$HOMEPAGE"
  printf 'Description: %s\n' "$SUMMARY"
  printf '%s\n' "$DESCRIPTION" | sed 's/^/ /'
} > "$stage/DEBIAN/control"
find "$stage" -exec touch -h -d "@$stamp" {} +

mkdir -p "$out"
deb=$out/${PACKAGE}_${deb_version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null || die "dpkg-deb failed"
printf '%s\n' "$deb"
