#!/usr/bin/env bash
# Desktop tests: the real executable under Xvfb, driven with xdotool; the
# network services through the test build (scripts/host-test-build.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build.d/host.sh
bash scripts/host-test-build.sh
node --test --test-concurrency=1 tests/desktop/
