#!/usr/bin/env bash
# The host's unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the tests of its threaded code (worker pool, answers on the main loop)
# with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p build
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# build <dir> <target> <cmake options...>: configures once, builds quietly.
build() {
  local dir=$1 target=$2 log="$1-build.log"
  shift 2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S host -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DYAZVIL_BUILD_APP=OFF "$@" \
      >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  fi
  cmake --build "$dir" --target "$target" -j2 >"$log" 2>&1 || { grep -E "error|FAILED" "$log" | head -40 >&2; exit 1; }
}

build build/host-asan all -DYAZVIL_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/host-asan --output-on-failure -j2

build build/host-tsan yazvil_thread_tests -DYAZVIL_TSAN=ON
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir build/host-tsan --output-on-failure -j2
