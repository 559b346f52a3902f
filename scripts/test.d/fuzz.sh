#!/usr/bin/env bash
# A brief run of every fuzz harness of the host (scripts/fuzz.sh), seeded
# with its corpus, so the harnesses stay buildable and every seed, with any
# input that once found a fault, is tried again. YAZVIL_FUZZ_SECONDS sets the
# time per harness.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/fuzz.sh "${YAZVIL_FUZZ_SECONDS:-15}"
