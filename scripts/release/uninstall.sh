#!/bin/sh
# Removes the Yazvil installed beside this script: the program's folder, its
# desktop entry, icons and link, as listed by the installer in
# installed-files. The learner's data (the profile folder com.inkvale.yazvil)
# is never touched: reinstalling finds the history where it was.
#
#   uninstall [/P]     /P: passive, asks nothing
set -eu

passive=0
for arg in "$@"; do
  case "$arg" in
    /P) passive=1 ;;
    -h|--help|/\?) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) printf 'Yazvil uninstaller: unknown argument: %s\n' "$arg" >&2; exit 2 ;;
  esac
done

self=$0
case "$self" in /*) ;; *) self=$PWD/$self ;; esac
here=$(cd "$(dirname "$self")" && pwd -P)
if [ ! -f "$here/yazvil" ] || [ ! -f "$here/installed-files" ] || [ "$(basename "$here")" != yazvil ]; then
  printf 'Yazvil uninstaller: %s is not an installed Yazvil\n' "$here" >&2
  exit 1
fi
# Only its owner removes an install: run by root, the uninstaller would
# delete whatever the user wrote into installed-files.
if [ "$(stat -c %u -- "$here")" != "$(id -u)" ]; then
  printf 'Yazvil uninstaller: %s belongs to another user: run it as that user\n' "$here" >&2
  exit 1
fi

if [ "$passive" = 0 ] && [ -t 0 ]; then
  printf 'Remove Yazvil from %s? Your practice history stays. [y/N] ' "$here"
  read -r answer || answer=n
  case "$answer" in y|Y|yes|Yes) ;; *) echo "Nothing was removed."; exit 1 ;; esac
fi

# Only what the installer placed: its entry, its icons, its link. The link
# names the folder as the installer was given it, perhaps through a link
# (/home -> /var/home), so it is compared resolved.
while IFS= read -r path; do
  case "$path" in
    /*/com.inkvale.yazvil.desktop|/*/apps/com.inkvale.yazvil.png|/*/apps/com.inkvale.yazvil.svg)
      if [ ! -L "$path" ]; then rm -f -- "$path"; fi ;;
    /*/yazvil)
      if [ -L "$path" ] && [ "$(readlink -f -- "$path")" = "$here/yazvil" ]; then rm -f -- "$path"; fi ;;
  esac
done < "$here/installed-files"
rm -rf -- "$here"
echo "Yazvil is removed."
