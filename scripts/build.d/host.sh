#!/usr/bin/env bash
# Configures and builds the desktop host into build/host. Quiet unless
# something fails; incremental, so a second run with nothing changed is quick.
set -euo pipefail
cd "$(dirname "$0")/../.."
log=build/host-build.log
mkdir -p build
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f build/host/CMakeCache.txt ]; then
  if ! cmake -S host -B build/host "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1; then
    cat "$log" >&2
    echo "host: configure failed" >&2
    exit 1
  fi
fi
if ! cmake --build build/host -j2 >"$log" 2>&1; then
  grep -E "error|Error|FAILED" "$log" | head -40 >&2
  echo "host: build failed (full log: $log)" >&2
  exit 1
fi
