#!/usr/bin/env bash
# Builds the desktop host and its unit tests into build/host (the preset
# host); quiet unless there is work or something fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/build-tree.sh host
