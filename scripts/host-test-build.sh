#!/usr/bin/env bash
# Builds the desktop host for the tests of its network services into
# build/host-test (the preset host-test): the same objects as build/host but
# for the one source of the build settings, which holds the test settings
# instead of the maker's (an update endpoint and a feedback host on
# 127.0.0.1, a minisign key and a CA made here), so that a normal build never
# needs a way to be pointed elsewhere at run time. The fixtures are made once
# into build/host-test-fixtures (the secret key never leaves build/):
#   ca.pem, server.pem, server.key   test CA and a certificate for 127.0.0.1
#   update.pub, update.key           the key pair that signs test packages
#   port                             the loopback port of the test server
# With --fixtures-only it makes the fixtures and builds nothing: the Chromium
# tests talk to the same loopback server but need no program.
set -euo pipefail
cd "$(dirname "$0")/.."
fixtures=build/host-test-fixtures
mkdir -p "$fixtures"

# Made once, by one of the callers that may come at the same time (the
# runner's build and a Chromium test that needs only the fixtures).
exec 9>build/host-test-fixtures.lock
flock 9
if [ ! -s "$fixtures/port" ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$fixtures/ca.key" \
    -out "$fixtures/ca.pem" -days 3650 -subj /CN=yazvil-test-ca \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
  openssl req -x509 -CA "$fixtures/ca.pem" -CAkey "$fixtures/ca.key" -newkey ec \
    -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$fixtures/server.key" -out "$fixtures/server.pem" \
    -days 3650 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -addext basicConstraints=CA:FALSE 2>/dev/null
  minisign -G -W -f -p "$fixtures/update.pub" -s "$fixtures/update.key" >/dev/null
  # A port free now, picked by the system; the tests' server listens on it.
  node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })' \
    > "$fixtures/port.new"
  mv "$fixtures/port.new" "$fixtures/port"
  rm -f build/host-test/CMakeCache.txt
fi
flock -u 9
exec 9>&-

[ "${1:-}" != --fixtures-only ] || exit 0

port=$(cat "$fixtures/port")
# Configured every time with every setting: the release test makes its
# releases in this folder (the same settings, so its objects serve them) and
# builds a newer version here for a while; this puts the folder back.
exec bash scripts/build-tree.sh host-test -DYAZVIL_VERSION_OVERRIDE= -DYAZVIL_UPDATE_RESTART=ON \
  "-DYAZVIL_UPDATE_ENDPOINT=https://127.0.0.1:$port/yazvil/latest.json" \
  "-DYAZVIL_UPDATE_PUBLIC_KEY=$(base64 -w0 "$fixtures/update.pub")" \
  "-DYAZVIL_TLS_CA_FILE=$PWD/$fixtures/ca.pem" \
  "-DYAZVIL_FEEDBACK_HOST=127.0.0.1:$port"
