#!/bin/sh
# Removes the Yazvil installed beside this script: the program's folder, its
# desktop entry, icons, metadata and link, as listed by the installer in
# installed-files, the folders the installer made that are now empty, and
# the web view's cache. The learner's data (the profile folder
# com.inkvale.yazvil) stays unless they ask for it to go: on a terminal the
# uninstaller asks (default no); /P never removes it, so reinstalling finds
# the history where it was.
#
#   uninstall [/P]     /P: passive, asks nothing
set -eu

APP_ID=com.inkvale.yazvil
passive=0
for arg in "$@"; do
  case "$arg" in
    /P) passive=1 ;;
    -h|--help|/\?) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
me=$(id -u)
# Only its owner removes an install: run by root, the uninstaller would
# delete whatever the user wrote into installed-files.
if [ "$(stat -c %u -- "$here")" != "$me" ]; then
  printf 'Yazvil uninstaller: %s belongs to another user: run it as that user\n' "$here" >&2
  exit 1
fi

# Where the program keeps the learner's data and its cache: the same rule
# as the program's (an XDG folder only when it is an absolute path).
case "${XDG_DATA_HOME:-}" in /*) data_home=$XDG_DATA_HOME ;; *) data_home=${HOME:-}/.local/share ;; esac
case "${XDG_CACHE_HOME:-}" in /*) cache_home=$XDG_CACHE_HOME ;; *) cache_home=${HOME:-}/.cache ;; esac
profile=$data_home/$APP_ID
cache=$cache_home/$APP_ID

remove_data=0
if [ "$passive" = 0 ] && [ -t 0 ]; then
  printf 'Remove Yazvil from %s? Your practice history stays. [y/N] ' "$here"
  read -r answer || answer=n
  case "$answer" in y|Y|yes|Yes) ;; *) echo "Nothing was removed."; exit 1 ;; esac
  if [ -d "$profile" ] && [ ! -L "$profile" ]; then
    printf 'Also remove your practice history and settings in %s? This cannot be undone. [y/N] ' "$profile"
    read -r answer || answer=n
    case "$answer" in y|Y|yes|Yes) remove_data=1 ;; esac
  fi
fi

# Only what the installer placed: its entry, icons, metadata and link. The
# link names the folder as the installer was given it, perhaps through a
# link (/home -> /var/home), so it is compared resolved. Folders it made are
# listed with a trailing /, deepest first, and go only when empty.
folders=
while IFS= read -r path; do
  case "$path" in
    /*/) folders="$folders$path
" ;;
    /*/$APP_ID.desktop|/*/apps/$APP_ID.png|/*/apps/$APP_ID.svg|/*/metainfo/$APP_ID.metainfo.xml)
      if [ ! -L "$path" ]; then rm -f -- "$path"; fi ;;
    /*/yazvil)
      if [ -L "$path" ] && [ "$(readlink -f -- "$path")" = "$here/yazvil" ]; then rm -f -- "$path"; fi ;;
  esac
done < "$here/installed-files"
installed_data=$(dirname "$here")
rm -rf -- "$here"
# A cache the install's refresh wrote indexes the folder it stands in; when
# it is all that is left there, it indexes nothing of anyone's.
printf '%s' "$folders" | while IFS= read -r folder; do
  [ -n "$folder" ] && [ -d "$folder" ] && [ ! -L "${folder%/}" ] || continue
  for index in icon-theme.cache mimeinfo.cache; do
    if [ "$(ls -A -- "$folder")" = "$index" ]; then rm -f -- "$folder$index"; fi
  done
  rmdir -- "$folder" 2>/dev/null || true
done

# The web view's cache is the program's alone; the profile only when asked.
owned() { [ -d "$1" ] && [ ! -L "$1" ] && [ "$(stat -c %u -- "$1")" = "$me" ]; }
if owned "$cache"; then rm -rf -- "$cache"; fi
if [ "$remove_data" = 1 ] && owned "$profile"; then
  rm -rf -- "$profile"
  echo "Your practice history and settings are removed."
fi

if [ -d "$installed_data/applications" ] && command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$installed_data/applications" 2>/dev/null || true
fi
if [ -d "$installed_data/icons/hicolor" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q -t "$installed_data/icons/hicolor" 2>/dev/null || true
fi
echo "Yazvil is removed."
