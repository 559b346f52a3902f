#!/usr/bin/env bash
# Unit tests of the desktop host's platform-neutral code (GoogleTest via CTest).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build.d/host.sh
ctest --test-dir build/host --output-on-failure -j2
