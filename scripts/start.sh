#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Yazvil.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -x build/host/yazvil ]; then
  exec build/host/yazvil "$@"
fi
# Without the desktop host: serve the bundle and open it in an app window.
url_file=$(mktemp)
node tools/serve.js 0 > "$url_file" &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$url_file"' EXIT
for _ in $(seq 50); do [ -s "$url_file" ] && break; sleep 0.1; done
url=$(cat "$url_file")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  profile="${XDG_DATA_HOME:-$HOME/.local/share}/yazvil-browser"
  /usr/bin/chromium --app="$url" --user-data-dir="$profile" --window-size=1100,760 \
    --no-first-run --disable-background-networking --disable-component-update --disable-sync
else
  echo "No display: Yazvil is served at $url (Ctrl+C stops it)"
  wait $server
fi
