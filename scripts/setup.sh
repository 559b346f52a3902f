#!/usr/bin/env bash
# Installs what is missing (Debian packages, npm packages from the lock file)
# and builds what needs building. Quiet and quick when all is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages the project needs to build, run and test.
DEB_PACKAGES=(
  chromium xvfb xdotool x11-utils x11-xkb-utils imagemagick
  cmake g++ pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libzip-dev libgtest-dev
  fonts-noto-color-emoji
)
# Node.js comes with the machine image; a bare Debian gets Debian's own.
command -v node >/dev/null || DEB_PACKAGES+=(nodejs npm)
[ -f scripts/packages.extra ] && mapfile -t -O ${#DEB_PACKAGES[@]} DEB_PACKAGES < <(grep -v '^#' scripts/packages.extra | tr -s ' \n' '\n' | grep .)

# One query for them all: a query per package costs seconds. dpkg-query
# fails when it has never heard of a package, as on a fresh machine; the
# packages it does know are still listed, and the rest are missing.
installed=" $( { dpkg-query -W -f='${Package}:${Status}\n' "${DEB_PACKAGES[@]}" 2>/dev/null || true; } |
  sed -n 's/^\([^:]*\):install ok installed$/\1/p' | tr '\n' ' ')"
missing=()
for p in "${DEB_PACKAGES[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages, exactly as locked; reinstalled only when the lock changed.
stamp=node_modules/.lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "setup: installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  cp package-lock.json "$stamp"
fi

# Further build steps (fonts, the desktop host) hook in here. The test
# runner builds the host itself (YAZVIL_SETUP_NO_HOST), beside the suites that
# need no build.
for step in scripts/build.d/*.sh; do
  [ -n "${YAZVIL_SETUP_NO_HOST:-}" ] && [ "$step" = scripts/build.d/host.sh ] && continue
  [ -e "$step" ] && bash "$step"
done
exit 0
