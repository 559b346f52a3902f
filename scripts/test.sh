#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

status=0
run() { echo "== $1"; shift; "$@" || status=1; }

run "unit tests" node --test tests/unit/
run "browser tests" node --test --test-concurrency=1 tests/browser/
for suite in scripts/test.d/*.sh; do
  [ -e "$suite" ] && run "$(basename "$suite" .sh)" bash "$suite"
done
exit $status
