#!/usr/bin/env bash
# The host's unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/host-asan
log=build/host-asan-build.log
mkdir -p build
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S host -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DYAZVIL_SANITIZE=ON -DYAZVIL_BUILD_APP=OFF \
    >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
cmake --build "$dir" -j2 >"$log" 2>&1 || { grep -E "error|FAILED" "$log" | head -40 >&2; exit 1; }
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$dir" --output-on-failure -j2
