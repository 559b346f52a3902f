#!/usr/bin/env bash
# Fuzzes the host's parsers of outside input with libFuzzer (clang from
# Debian): builds every harness of host/fuzz into build/asan (the tree of the
# sanitizer tests, preset fuzz) and runs each for the given seconds (default
# 300), seeded with host/fuzz/corpus/<name>.
#   scripts/fuzz.sh [seconds] [harness ...]     e.g. scripts/fuzz.sh 600 url bridge
# New inputs the fuzzer finds go to build/fuzz/corpus/<name> (the seeds in
# the tree stay as they are); a crash leaves its input in build/fuzz/crashes/
# and fails the run. Once the fault is fixed, the
# input belongs in host/fuzz/corpus/<name>/ so every later run tries it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [seconds] [harness ...]" >&2; exit 2; }
dir=build/asan
out=build/fuzz
bash scripts/build-tree.sh fuzz

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for source in host/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    harnesses+=("$name")
  done
fi

status=0
mkdir -p "$out/crashes"
for name in "${harnesses[@]}"; do
  exe="$dir/${name}_fuzz"
  seeds="host/fuzz/corpus/$name"
  [ -x "$exe" ] || { echo "fuzz: no harness named $name" >&2; status=1; continue; }
  mkdir -p "$out/corpus/$name"
  dict=()
  [ -f "host/fuzz/$name.dict" ] && dict=("-dict=host/fuzz/$name.dict")
  # The first folder takes what the run finds; the seeds are only read.
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$name-" "${dict[@]}" "$out/corpus/$name" "$seeds" >"$out/$name.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name: $runs inputs in ${seconds}s, no fault"
  else
    status=1
    echo "fuzz: $name FAILED; the end of $out/$name.log:" >&2
    tail -40 "$out/$name.log" >&2
  fi
done
exit $status
