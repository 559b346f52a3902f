#!/usr/bin/env bash
# Puts the nine WOFF2 faces of the UI and their licence texts into ui/fonts/.
# Noto Naskh Arabic and Space Grotesk come from the self-hosting npm packages
# pinned in package-lock.json; UKIJ Ekran from Debian's fonts-ukij-uyghur,
# converted with Debian's woff2_compress. Copies only what changed.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=ui/fonts
naskh=node_modules/@fontsource/noto-naskh-arabic
grotesk=node_modules/@fontsource/space-grotesk
ukij_ttf=/usr/share/fonts/truetype/fonts-ukij-uyghur/UKIJEkran.ttf
ukij_doc=/usr/share/doc/fonts-ukij-uyghur/copyright

for src in "$naskh/LICENSE" "$grotesk/LICENSE" "$ukij_ttf" "$ukij_doc"; do
  [ -e "$src" ] || { echo "fonts: missing $src (run scripts/setup.sh)" >&2; exit 1; }
done
command -v woff2_compress >/dev/null || { echo "fonts: woff2_compress missing (Debian package woff2)" >&2; exit 1; }
mkdir -p "$out"

# put SRC DEST: copy when the destination is missing or differs.
put() { cmp -s "$1" "$2" || cp "$1" "$2"; }

put "$naskh/files/noto-naskh-arabic-arabic-400-normal.woff2" "$out/noto-naskh-arabic-400.woff2"
put "$naskh/files/noto-naskh-arabic-arabic-700-normal.woff2" "$out/noto-naskh-arabic-700.woff2"
for w in 400 500 700; do
  put "$grotesk/files/space-grotesk-latin-$w-normal.woff2" "$out/space-grotesk-$w.woff2"
  put "$grotesk/files/space-grotesk-latin-ext-$w-normal.woff2" "$out/space-grotesk-ext-$w.woff2"
done
put "$naskh/LICENSE" "$out/LICENSE-NotoNaskhArabic.txt"
put "$grotesk/LICENSE" "$out/LICENSE-SpaceGrotesk.txt"
put "$ukij_doc" "$out/LICENSE-UKIJEkran.txt"

if [ ! -s "$out/UKIJEkran.woff2" ] || [ "$ukij_ttf" -nt "$out/UKIJEkran.woff2" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  cp "$ukij_ttf" "$tmp/UKIJEkran.ttf"
  woff2_compress "$tmp/UKIJEkran.ttf" >/dev/null 2>&1
  mv "$tmp/UKIJEkran.woff2" "$out/UKIJEkran.woff2"
  echo "fonts: built $out/UKIJEkran.woff2"
fi
