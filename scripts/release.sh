#!/usr/bin/env bash
# Makes a release of the current tree for Linux x86-64:
#
#   scripts/release.sh [options] SECRET_KEY_FILE
#
# SECRET_KEY_FILE is the maker's minisign secret key (made with `minisign -G`);
# it is only read, never copied, and must be the other half of the public key
# the build trusts (YAZVIL_UPDATE_PUBLIC_KEY), or nothing is made.
#
# Options:
#   --out DIR          where the release goes (default: dist/<version>)
#   --base-url URL     https:// address the files will be served from
#                      (default: the folder of the build's update endpoint)
#   --notes FILE       release notes shown in the update dialog (UTF-8 text)
#   --build-dir DIR    build folder (default: build/release)
#   --build-type T     CMake build type (default: Release)
#   --version V        build as version V instead of the tree's (tests only)
#   -D NAME=VALUE      a build setting (YAZVIL_UPDATE_ENDPOINT,
#                      YAZVIL_UPDATE_PUBLIC_KEY, YAZVIL_FEEDBACK_HOST,
#                      YAZVIL_UPDATE_RESTART, YAZVIL_TLS_CA_FILE)
#
# It makes, in the output folder:
#   Yazvil-<v>-linux-x86_64.run          the installer a person runs, and its
#   Yazvil-<v>-linux-x86_64.run.minisig  signature
#   Yazvil-<v>-linux-x86_64.zip          the signed update package: the
#   Yazvil-<v>-linux-x86_64.zip.minisig  installer (first), the program, the
#                                        uninstaller, desktop entry and icons
#   yazvil-<v>-linux-x86_64              the bare program (a portable copy)
#   latest.json                          the update manifest, to be served at
#                                        the update endpoint
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

die() { echo "release: $*" >&2; exit 1; }
usage() { sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; }

out= base_url= notes= build=build/release build_type=Release version_override= key=
settings=()
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=${2:?}; shift ;;
    --base-url) base_url=${2:?}; shift ;;
    --notes) notes=${2:?}; shift ;;
    --build-dir) build=${2:?}; shift ;;
    --build-type) build_type=${2:?}; shift ;;
    --version) version_override=${2:?}; shift ;;
    -D)
      case "${2:-}" in
        YAZVIL_UPDATE_ENDPOINT=*|YAZVIL_UPDATE_PUBLIC_KEY=*|YAZVIL_FEEDBACK_HOST=*|YAZVIL_UPDATE_RESTART=*|YAZVIL_TLS_CA_FILE=*)
          settings+=("-D$2") ;;
        *) die "not a release setting: ${2:-}" ;;
      esac
      shift ;;
    -h|--help) usage; exit 0 ;;
    -*) die "unknown option $1 (see --help)" ;;
    *) [ -z "$key" ] || die "one secret key file only"; key=$1 ;;
  esac
  shift
done
[ -n "$key" ] || { usage >&2; exit 2; }
[ -f "$key" ] || die "no secret key file at $key"
[ -z "$notes" ] || [ -f "$notes" ] || die "no notes file at $notes"
for tool in cmake minisign zip tar gzip node; do
  command -v "$tool" >/dev/null || die "$tool is needed (scripts/setup.sh installs it)"
done

# The fonts are compiled into the program with the rest of ui/.
bash scripts/build.d/fonts.sh >/dev/null || die "the fonts could not be made (scripts/build.d/fonts.sh)"

# Build from a fresh configuration (the preset release), so no setting of an
# earlier run lingers; the objects stay, so only what a changed setting
# touches (the one source of the build settings) is compiled again.
mkdir -p "$build"
rm -f "$build/CMakeCache.txt"
log=$build/release-build.log
if ! cmake -S host --preset release -B "$build" "-DCMAKE_BUILD_TYPE=$build_type" \
    "-DYAZVIL_VERSION_OVERRIDE=$version_override" "${settings[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  die "configure failed"
fi
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(sed -n 's/^constinit const std::string_view kVersion = "\(.*\)";$/\1/p' "$build/build_config.cpp")
[ -n "$version" ] || die "no version in the build"
endpoint=$(cache_value YAZVIL_UPDATE_ENDPOINT)
public_key=$(cache_value YAZVIL_UPDATE_PUBLIC_KEY)

# The key must be the one the programs in the field trust: a package signed
# by any other key would be refused by every installed copy.
work=$(mktemp -d "${TMPDIR:-/tmp}/yazvil-release.XXXXXXXX")
trap 'rm -rf -- "$work"' EXIT
minisign -R -s "$key" -p "$work/key.pub" >/dev/null || die "cannot read the secret key $key"
trusted_line=$(printf '%s' "$public_key" | base64 -d 2>/dev/null | sed -n 2p)
[ -n "$trusted_line" ] || die "the build has no update public key"
[ "$(sed -n 2p "$work/key.pub")" = "$trusted_line" ] ||
  die "$key is not the secret half of the build's update public key (YAZVIL_UPDATE_PUBLIC_KEY)"

if [ -z "$base_url" ]; then
  [ -n "$endpoint" ] || die "the build has no update endpoint: give --base-url"
  base_url=${endpoint%/*}/
fi
case "$base_url" in https://*) ;; *) die "--base-url must be an https:// address" ;; esac
case "$base_url" in */) ;; *) base_url=$base_url/ ;; esac

echo "release: building Yazvil $version"
if ! cmake --build "$build" --target yazvil -j"$(nproc)" >"$log" 2>&1; then
  grep -E "error|Error|FAILED" "$log" | head -40 >&2
  die "build failed (full log: $log)"
fi
cmake --install "$build" --prefix "$work/root" --strip >>"$log" 2>&1 || die "install step failed (log: $log)"

# The files the installer installs, with the installer first in the archive:
# the update service starts the first *.run it finds.
name=Yazvil-$version-linux-x86_64
installer=Yazvil-$version-installer.run
payload=$work/payload
mkdir -p "$payload/share"
sed "s/^VERSION='@VERSION@'$/VERSION='$version'/" scripts/release/installer.sh > "$payload/$installer"
grep -q "^VERSION='$version'$" "$payload/$installer" || die "the installer's version line is missing"
cp "$work/root/bin/yazvil" "$payload/yazvil"
cp scripts/release/uninstall.sh "$payload/uninstall"
cp -R "$work/root/share/applications" "$work/root/share/icons" "$payload/share/"
chmod 755 "$payload/$installer" "$payload/yazvil" "$payload/uninstall"
find "$payload" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" {} +

[ -n "$out" ] || out=dist/$version
mkdir -p "$out"
rm -f "$out/$name.zip" "$out/$name.zip.minisig" "$out/$name.run" "$out/$name.run.minisig"

(cd "$payload" && zip -q -X -r "$work/$name.zip" "$installer" yazvil uninstall share)
# The stand-alone installer: the same script, then the files as a tar.
{
  cat "$payload/$installer"
  echo '__YAZVIL_PAYLOAD_BELOW__'
  tar -C "$payload" --owner=0 --group=0 --numeric-owner -czf - yazvil uninstall share
} > "$work/$name.run"
chmod 755 "$work/$name.run"
cp "$payload/yazvil" "$work/yazvil-$version-linux-x86_64"

for file in "$name.zip" "$name.run"; do
  minisign -S -s "$key" -m "$work/$file" -x "$work/$file.minisig" -t "$file" >/dev/null ||
    die "signing $file failed"
done

node - "$work/latest.json" "$version" "$base_url" "$name.zip" "$work/$name.zip.minisig" \
    "yazvil-$version-linux-x86_64" "${notes:-}" <<'JS'
const fs = require('node:fs');
const [out, version, base, pkg, sig, bare, notesFile] = process.argv.slice(2);
const notes = notesFile ? fs.readFileSync(notesFile, 'utf8').trim() : '';
const manifest = {
  version,
  ...(notes ? { notes } : {}),
  pub_date: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
  platforms: {
    'linux-x86_64-run': { url: new URL(pkg, base).href, signature: fs.readFileSync(sig).toString('base64') },
  },
  portable: { 'linux-x86_64': { url: new URL(bare, base).href } },
};
fs.writeFileSync(out, JSON.stringify(manifest, null, 2) + '\n');
JS

mv "$work/$name.zip" "$work/$name.zip.minisig" "$work/$name.run" "$work/$name.run.minisig" \
  "$work/yazvil-$version-linux-x86_64" "$work/latest.json" "$out/"
echo "release: Yazvil $version in $out (serve its files at $base_url, latest.json at the update endpoint)"
