#!/usr/bin/env bash
# Configures and builds one build tree of the host with its CMake preset
# (host/CMakePresets.json names every tree), quietly and incrementally:
#   scripts/build-tree.sh PRESET [-DNAME=VALUE ...]
# PRESET is a build preset: host, host-test, asan, fuzz (the harnesses, in
# the asan tree), tsan, release or windows (cross-built with MinGW-w64). The
# tree is configured when it has never been, and every time settings are
# given (that is quick). It says what it is about to do only when there is
# work, and the end of the log when it fails; the whole log is
# build/logs/PRESET-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/build-tree.sh PRESET [-DNAME=VALUE ...]}
shift
case "$preset" in
  fuzz) tree=asan ;;
  host|host-test|asan|tsan|release|windows) tree=$preset ;;
  *) echo "build: no build tree named $preset" >&2; exit 2 ;;
esac
log=build/logs/$preset-build.log
mkdir -p build/logs
: >"$log"

first=
[ -f "build/$tree/CMakeCache.txt" ] || first=1
if [ -n "$first" ] || [ $# -gt 0 ]; then
  if ! cmake -S host --preset "$tree" "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "build: configuring $tree failed" >&2
    exit 1
  fi
fi

# A tree that is up to date builds without a word; one with work says so
# when the first compile or link starts.
[ -z "$first" ] || echo "building $preset (first build, a few minutes)…"
exec 3>&1
(cd host && cmake --build --preset "$preset" --parallel "$(nproc)") 2>&1 | {
  said=$first
  while IFS= read -r line; do
    printf '%s\n' "$line"
    if [ -z "$said" ] && [[ "$line" =~ ^\[[0-9]+/[0-9]+\]\ (Building|Linking) ]]; then
      echo "building $preset…" >&3
      said=1
    fi
  done
} >>"$log" || {
  grep -E "error|Error|FAILED" "$log" | head -40 >&2
  echo "build: $preset failed (full log: $log)" >&2
  exit 1
}
