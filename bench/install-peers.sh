#!/usr/bin/env bash
# Installs the typing tutors Debian packages, so that bench/startup.js times
# them side by side with Yazvil. Not part of setup: only the start-up
# benchmark wants them, and they pull in large desktop libraries.
set -euo pipefail
peers=(ktouch klavaro tipp10)
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get install -y --no-install-recommends "${peers[@]}"
