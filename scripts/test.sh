#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the test suites (every one by
# default: the full gate). scripts/run-tests.mjs runs them; see its head:
#   scripts/test.sh [--keep-going] [--jobs N] [quick | SUITE ...]    scripts/test.sh --list
set -euo pipefail
cd "$(dirname "$0")/.."
case " $* " in
  *" --list "*|*" -h "*|*" --help "*) ;;
  # The runner builds the host, while the suites that need no build run.
  *) YAZVIL_SETUP_NO_HOST=1 bash scripts/setup.sh ;;
esac
exec node scripts/run-tests.mjs "$@"
