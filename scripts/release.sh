#!/usr/bin/env bash
# Makes a release of the current tree for Linux x86-64:
#
#   scripts/release.sh UPDATES FEEDBACK [options] SECRET_KEY_FILE
#
# SECRET_KEY_FILE is the maker's minisign secret key (made with `minisign -G`);
# it is only read, never copied, and signs every file a person or a program
# downloads.
#
# What the program may reach is named on every release, or declined plainly;
# a release that names neither is refused, so no build goes out pointing at
# a host that does not exist:
#   UPDATES    --update-endpoint URL --update-public-key FILE
#                  the https:// address of the update manifest, and the
#                  minisign public key file the program trusts (the other
#                  half of SECRET_KEY_FILE, or nothing is made)
#              --no-updates   a release without updates: no update check in
#                  the program, no update package, no manifest
#   FEEDBACK   --feedback-host HOST[:PORT]   where the feedback form sends
#              --no-feedback  a release without the feedback form
#
# Options:
#   --out DIR          where the release goes (default: dist/<version>)
#   --base-url URL     https:// address the files will be served from
#                      (default: the folder of the update endpoint)
#   --notes FILE       release notes shown in the update dialog (UTF-8 text)
#   --build-dir DIR    build folder (default: build/release)
#   --build-type T     CMake build type (default: Release)
#   --version V        build as version V instead of the tree's (tests only)
#   --windows          also make the Windows setup; off by default, since the
#                      Windows program is built without its web view here and
#                      can only say so (docs/windows.md)
#   -D NAME=VALUE      a build setting for tests (YAZVIL_UPDATE_RESTART,
#                      YAZVIL_TLS_CA_FILE)
#
# It makes, in the output folder:
#   Yazvil-<v>-linux-x86_64.run          the installer a person runs
#   yazvil-<v>-linux-x86_64              the bare program (a portable copy)
#   yazvil.pub                           the public key that checks them
#   Yazvil-<v>-windows-x86_64-setup.exe  with --windows: the Windows setup
#                                        (scripts/release/windows.sh,
#                                        host/win/setup.nsi), also the
#                                        Windows update package
#   and with updates:
#   Yazvil-<v>-linux-x86_64.zip          the signed update package: the
#                                        installer (first), the program, the
#                                        uninstaller, desktop entry and icons
#   latest.json                          the update manifest, to be served at
#                                        the update endpoint
#   yazvil_<v>_amd64.deb                 the Debian package (scripts/release/deb.sh):
#                                        installed by the package manager and
#                                        updated by it, never by itself
#   and beside the installer, the program, the Debian package and the update
#   package, each one's signature (<file>.minisig).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

die() { echo "release: $*" >&2; exit 1; }
usage() { sed -n '2,52p' "$0" | sed 's/^# \{0,1\}//'; }

out= base_url= notes= build=build/release build_type=Release version_override= key=
endpoint= public_key_file= feedback_host= no_updates=0 no_feedback=0 windows=0
settings=()
while [ $# -gt 0 ]; do
  case "$1" in
    --update-endpoint) endpoint=${2:?}; shift ;;
    --update-public-key) public_key_file=${2:?}; shift ;;
    --feedback-host) feedback_host=${2:?}; shift ;;
    --no-updates) no_updates=1 ;;
    --no-feedback) no_feedback=1 ;;
    --windows) windows=1 ;;
    --out) out=${2:?}; shift ;;
    --base-url) base_url=${2:?}; shift ;;
    --notes) notes=${2:?}; shift ;;
    --build-dir) build=${2:?}; shift ;;
    --build-type) build_type=${2:?}; shift ;;
    --version) version_override=${2:?}; shift ;;
    -D)
      case "${2:-}" in
        YAZVIL_UPDATE_RESTART=*|YAZVIL_TLS_CA_FILE=*) settings+=("-D$2") ;;
        YAZVIL_UPDATE_ENDPOINT=*) die "give the update endpoint as --update-endpoint" ;;
        YAZVIL_UPDATE_PUBLIC_KEY=*) die "give the update public key as --update-public-key FILE" ;;
        YAZVIL_FEEDBACK_HOST=*) die "give the feedback host as --feedback-host" ;;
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

# Updates and feedback: named, or declined in so many words.
if [ "$no_updates" = 1 ]; then
  [ -z "$endpoint$public_key_file" ] || die "--no-updates and an update endpoint or key: choose one"
  [ -z "$base_url$notes" ] || die "--base-url and --notes are for releases with updates"
else
  [ -n "$endpoint$public_key_file" ] ||
    die "the release names no update endpoint: give --update-endpoint URL and --update-public-key FILE, or --no-updates for a release without updates"
  [ -n "$endpoint" ] || die "an update public key without an endpoint: give --update-endpoint URL"
  [ -n "$public_key_file" ] || die "an update endpoint without a public key: give --update-public-key FILE"
  case "$endpoint" in https://?*) ;; *) die "--update-endpoint must be an https:// address: $endpoint" ;; esac
  [ -f "$public_key_file" ] || die "no public key file at $public_key_file"
  [ -n "$base_url" ] || base_url=${endpoint%/*}/
  case "$base_url" in https://?*) ;; *) die "--base-url must be an https:// address" ;; esac
  case "$base_url" in */) ;; *) base_url=$base_url/ ;; esac
fi
if [ "$no_feedback" = 1 ]; then
  [ -z "$feedback_host" ] || die "--no-feedback and a feedback host: choose one"
else
  [ -n "$feedback_host" ] ||
    die "the release names no feedback host: give --feedback-host HOST, or --no-feedback for a release without feedback"
  [[ "$feedback_host" =~ ^[A-Za-z0-9.-]+(:[0-9]+)?$ ]] ||
    die "--feedback-host takes a bare host name, with a port if any: $feedback_host"
fi
[ -f "$key" ] || die "no secret key file at $key"
[ -z "$notes" ] || [ -f "$notes" ] || die "no notes file at $notes"
tools=(cmake minisign zip tar gzip node dpkg-deb dpkg-shlibdeps)
[ "$windows" = 0 ] || tools+=(makensis x86_64-w64-mingw32-g++-posix)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || die "$tool is needed (scripts/setup.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/yazvil-release.XXXXXXXX")
trap 'rm -rf -- "$work"' EXIT
minisign -R -s "$key" -p "$work/yazvil.pub" >/dev/null || die "cannot read the secret key $key"
if [ "$no_updates" = 0 ]; then
  # The key must be the one the programs in the field trust: a package signed
  # by any other key would be refused by every installed copy.
  trusted_line=$(sed -n 2p "$public_key_file")
  [ "$(sed -n '$=' "$public_key_file")" = 2 ] && [ -n "$trusted_line" ] ||
    die "$public_key_file is not a minisign public key file"
  [ "$(sed -n 2p "$work/yazvil.pub")" = "$trusted_line" ] ||
    die "$key is not the secret half of the update public key $public_key_file"
  settings+=("-DYAZVIL_UPDATE_ENDPOINT=$endpoint" "-DYAZVIL_UPDATE_PUBLIC_KEY=$(base64 -w0 "$public_key_file")")
else
  settings+=(-DYAZVIL_UPDATE_ENDPOINT= -DYAZVIL_UPDATE_PUBLIC_KEY=)
fi
settings+=("-DYAZVIL_FEEDBACK_HOST=$feedback_host")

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
version=$(sed -n 's/^constinit const std::string_view kVersion = "\(.*\)";$/\1/p' "$build/build_config.cpp")
[ -n "$version" ] || die "no version in the build"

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
cp -R "$work/root/share/applications" "$work/root/share/icons" "$work/root/share/metainfo" "$payload/share/"
chmod 755 "$payload/$installer" "$payload/yazvil" "$payload/uninstall"
find "$payload" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" {} +

[ -n "$out" ] || out=dist/$version
portable=yazvil-$version-linux-x86_64
deb=$(bash scripts/release/deb.sh "$build" "$work") || die "the Debian package could not be made"
deb=$(basename "$deb")
files=("$name.run" "$portable" "$deb")
setup=
if [ "$windows" = 1 ]; then
  echo "release: building Yazvil $version for Windows"
  setup=$(bash scripts/release/windows.sh "$build-windows" "$work" "$build_type" "$version_override" "${settings[@]}") ||
    die "the Windows setup could not be made"
  setup=$(basename "$setup")
  files+=("$setup")
fi
[ "$no_updates" = 1 ] || files+=("$name.zip")
mkdir -p "$out"
for file in "$name.run" "$portable" "$deb" "Yazvil-$version-windows-x86_64-setup.exe" "$name.zip" latest.json; do rm -f "$out/$file" "$out/$file.minisig"; done

# The stand-alone installer: the same script, then the files as a tar.
{
  cat "$payload/$installer"
  echo '__YAZVIL_PAYLOAD_BELOW__'
  tar -C "$payload" --owner=0 --group=0 --numeric-owner -czf - yazvil uninstall share
} > "$work/$name.run"
chmod 755 "$work/$name.run"
cp "$payload/yazvil" "$work/$portable"
[ "$no_updates" = 1 ] || (cd "$payload" && zip -q -X -r "$work/$name.zip" "$installer" yazvil uninstall share)

# Each signed with its own name as the trusted comment, which the signature
# covers: a signature cannot be passed off for another file or version.
for file in "${files[@]}"; do
  minisign -S -s "$key" -m "$work/$file" -x "$work/$file.minisig" -t "$file" >/dev/null ||
    die "signing $file failed"
done

if [ "$no_updates" = 0 ]; then
  node - "$work/latest.json" "$version" "$base_url" "$name.zip" "$work/$name.zip.minisig" \
      "$portable" "${notes:-}" "$setup" "${setup:+$work/$setup.minisig}" <<'JS'
const fs = require('node:fs');
const [out, version, base, pkg, sig, bare, notesFile, setup, setupSig] = process.argv.slice(2);
const notes = notesFile ? fs.readFileSync(notesFile, 'utf8').trim() : '';
const manifest = {
  version,
  ...(notes ? { notes } : {}),
  pub_date: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
  platforms: {
    'linux-x86_64-run': { url: new URL(pkg, base).href, signature: fs.readFileSync(sig).toString('base64') },
    // The setup program is itself the update package on Windows.
    ...(setup ? { 'windows-x86_64-nsis': { url: new URL(setup, base).href,
      signature: fs.readFileSync(setupSig).toString('base64') } } : {}),
  },
  portable: { 'linux-x86_64': { url: new URL(bare, base).href } },
};
fs.writeFileSync(out, JSON.stringify(manifest, null, 2) + '\n');
JS
fi

for file in "${files[@]}"; do mv "$work/$file" "$work/$file.minisig" "$out/"; done
mv "$work/yazvil.pub" "$out/"
if [ "$no_updates" = 1 ]; then
  echo "release: Yazvil $version in $out (no updates)"
else
  mv "$work/latest.json" "$out/"
  echo "release: Yazvil $version in $out (serve its files at $base_url, latest.json at the update endpoint)"
fi
