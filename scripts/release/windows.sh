#!/usr/bin/env bash
# The Windows setup of a release (scripts/release.sh runs it): the program
# cross-built with MinGW-w64 in a tree of its own with the release's
# settings, stripped, and put into an NSIS setup by makensis.
#   scripts/release/windows.sh BUILD_DIR OUT_DIR BUILD_TYPE VERSION_OVERRIDE [-DNAME=VALUE ...]
# It prints the setup's path: OUT_DIR/Yazvil-<version>-windows-x86_64-setup.exe.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1 out=$2 build_type=$3 version_override=$4
shift 4
die() { echo "release: $*" >&2; exit 1; }

mkdir -p "$build"
rm -f "$build/CMakeCache.txt"
log=$build/release-build.log
cmake -S host --preset windows -B "$build" "-DCMAKE_BUILD_TYPE=$build_type" -DYAZVIL_TESTS=OFF \
  "-DYAZVIL_VERSION_OVERRIDE=$version_override" "$@" >"$log" 2>&1 || { tail -40 "$log" >&2; die "configuring the Windows build failed"; }
version=$(sed -n 's/^constinit const std::string_view kVersion = "\(.*\)";$/\1/p' "$build/build_config.cpp")
[ -n "$version" ] || die "no version in the Windows build"
cmake --build "$build" --target yazvil -j"$(nproc)" >>"$log" 2>&1 ||
  { grep -E "error|FAILED" "$log" | head -40 >&2; die "the Windows build failed (full log: $log)"; }

payload=$(mktemp -d "${TMPDIR:-/tmp}/yazvil-windows.XXXXXXXX")
trap 'rm -rf -- "$payload"' EXIT
x86_64-w64-mingw32-strip -o "$payload/yazvil.exe" "$build/yazvil.exe"
setup=$out/Yazvil-$version-windows-x86_64-setup.exe
# The file's version resource takes four numbers: the version without its
# pre-release or build part.
makensis -V2 "-DVERSION=$version" "-DNUMERIC_VERSION=${version%%[-+]*}" "-DPAYLOAD=$payload" "-DOUTFILE=$setup" \
  host/win/setup.nsi >>"$log" 2>&1 || { tail -20 "$log" >&2; die "makensis failed"; }
echo "$setup"
