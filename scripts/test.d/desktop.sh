#!/usr/bin/env bash
# Desktop tests: the real executable under Xvfb, driven with xdotool.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build.d/host.sh
node --test --test-concurrency=1 tests/desktop/
