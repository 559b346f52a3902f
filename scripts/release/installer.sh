#!/bin/sh
# Yazvil's installer for Linux: installs for the user who runs it, without
# root, and never touches the learner's data (the profile folder
# com.inkvale.yazvil beside the program's folder is not ours to change).
#
#   sh Yazvil-<version>-linux-x86_64.run [/P] [/UPDATE] [/R] [/ARGS args...]
#
#   /P        passive: asks nothing
#   /UPDATE   update the installed copy in place: wait for it to end first
#   /R        start Yazvil when done, with the arguments after /ARGS
#
# Made by scripts/release.sh. The same script is the installer inside the
# signed update package (the files it installs stand beside it) and the head
# of the stand-alone installer (the files follow it as a compressed tar
# after the marker line at the end).
#
# Where things go, with DATA = $XDG_DATA_HOME or ~/.local/share:
#   DATA/yazvil/               yazvil, uninstall, installed-files
#   DATA/applications/         com.inkvale.yazvil.desktop
#   DATA/icons/hicolor/*/apps/ com.inkvale.yazvil.png / .svg
#   ~/.local/bin/yazvil        a link to the program
set -eu

VERSION='@VERSION@'
APP_ID=com.inkvale.yazvil

say() { printf '%s\n' "$*"; }
fail() { printf 'Yazvil installer: %s\n' "$*" >&2; exit 1; }

passive=0 update=0 restart=0 have_args=0
while [ $# -gt 0 ]; do
  case "$1" in
    /P) passive=1 ;;
    /UPDATE) update=1 ;;
    /R) restart=1 ;;
    /ARGS) have_args=1; shift; break ;;
    -h|--help|/\?)
      sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    *) fail "unknown argument: $1 (see --help)" ;;
  esac
  shift
done
[ "$have_args" = 1 ] || [ $# -eq 0 ] || fail "unexpected arguments: $*"

[ -n "${HOME:-}" ] && [ -d "$HOME" ] || fail "HOME is not set"
# Run through sudo with someone else's home, the files would belong to the
# wrong user.
[ "$(stat -c %u "$HOME")" = "$(id -u)" ] ||
  fail "$HOME belongs to another user: run the installer as the user who will use Yazvil, without sudo"
case "${XDG_DATA_HOME:-}" in
  /*) data=$XDG_DATA_HOME ;;
  *) data=$HOME/.local/share ;;  # unset or relative: the standard default
esac
dir=$data/yazvil
bindir=$HOME/.local/bin
case "$dir$bindir" in
  *'
'*) fail "a folder name with a line break is not supported: $dir" ;;
esac

# The files to install: beside this script, or in the payload after it.
self=$0
case "$self" in /*) ;; *) self=$PWD/$self ;; esac
here=$(dirname "$self")
unpacked=
cleanup() { [ -z "$unpacked" ] || rm -rf -- "$unpacked"; }
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
payload_line=$(awk '/^__YAZVIL_PAYLOAD_BELOW__$/ { print NR + 1; exit }' "$self")
if [ -n "$payload_line" ]; then
  unpacked=$(mktemp -d "${TMPDIR:-/tmp}/yazvil-install.XXXXXXXX")
  tail -n "+$payload_line" "$self" | tar -xzf - -C "$unpacked" --no-same-owner ||
    fail "the installer is damaged (its files cannot be unpacked); download it again"
  src=$unpacked
else
  src=$here
fi
[ -f "$src/yazvil" ] && [ -f "$src/uninstall" ] || fail "the files to install are missing beside the installer"

if [ "$passive" = 0 ] && [ -t 0 ]; then
  printf 'Install Yazvil %s for %s into %s? [Y/n] ' "$VERSION" "$(id -un)" "$dir"
  read -r answer || answer=n
  case "$answer" in ''|y|Y|yes|Yes) ;; *) say "Nothing was installed."; exit 1 ;; esac
fi

# The folder must be ours: empty, new, or holding an earlier install.
if [ -e "$dir" ] || [ -L "$dir" ]; then
  [ -d "$dir" ] && [ ! -L "$dir" ] || fail "$dir exists and is not a folder"
  if [ ! -f "$dir/uninstall" ] && [ -n "$(ls -A "$dir")" ]; then
    fail "$dir holds files that are not an installed Yazvil; move them away first"
  fi
fi

# Copies of the installed program still running (the one that started this
# update is ending now): replace files only once they are gone, so the new
# version does not hand over to the old one when it starts.
running() {
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink "$exe" 2>/dev/null || true)" in
      "$dir/yazvil"|"$dir/yazvil (deleted)") return 0 ;;
    esac
  done
  return 1
}
if [ "$update" = 1 ]; then
  waited=0
  while running && [ "$waited" -lt 300 ]; do
    sleep 0.2
    waited=$((waited + 1))
  done
fi

say "Installing Yazvil $VERSION into $dir"
mkdir -p -m 700 "$data"
mkdir -p "$dir"
# Every file lands under a temporary name first and is then renamed over
# the old one, so each is replaced whole; a running copy keeps its own.
stage=$(mktemp -d "$dir/.staging.XXXXXXXX")
place() {  # place SOURCE TARGET MODE
  tmp=$stage/$(basename "$2")
  cp -- "$1" "$tmp"
  chmod "$3" "$tmp"
  mkdir -p "$(dirname "$2")"
  mv -f -- "$tmp" "$2"
}
place "$src/yazvil" "$dir/yazvil" 755
place "$src/uninstall" "$dir/uninstall" 755

installed=$stage/installed-files.new
: > "$installed"

# The desktop entry runs the program by its full path; the path is quoted as
# desktop entries require (\ " ` $ escaped, % doubled).
quoted=$(printf '%s' "$dir/yazvil" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
entry=$data/applications/$APP_ID.desktop
sed -e "s|^Exec=.*|Exec=\"$(printf '%s' "$quoted" | sed 's/[&|\\]/\\&/g')\"|" \
    -e "s|^TryExec=.*||" \
    "$src/share/applications/$APP_ID.desktop" > "$stage/entry"
place "$stage/entry" "$entry" 644
printf '%s\n' "$entry" >> "$installed"

for icon in "$src"/share/icons/hicolor/*/apps/"$APP_ID".*; do
  [ -f "$icon" ] || continue
  size=$(basename "$(dirname "$(dirname "$icon")")")
  target=$data/icons/hicolor/$size/apps/$(basename "$icon")
  place "$icon" "$target" 644
  printf '%s\n' "$target" >> "$installed"
done

# A link on the PATH of most desktops; an existing file of another program
# is left alone.
mkdir -p "$bindir"
if [ -L "$bindir/yazvil" ] || [ ! -e "$bindir/yazvil" ]; then
  ln -sfn "$dir/yazvil" "$bindir/yazvil"
  printf '%s\n' "$bindir/yazvil" >> "$installed"
fi

mv -f -- "$installed" "$dir/installed-files"
rmdir "$stage" 2>/dev/null || rm -rf -- "$stage"

command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data/applications" 2>/dev/null || true
command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$data/icons/hicolor" 2>/dev/null || true

say "Yazvil $VERSION is installed. Start it from your desktop's menu, or run: $dir/yazvil"
say "To remove it: $dir/uninstall"

# Started by the update service from its private folder: that folder is done
# with once the files are in place.
case "$(basename "$here")" in
  Yazvil-*-updater-??????) [ -n "$payload_line" ] || [ "$here" = "/" ] || rm -rf -- "$here" ;;
esac

if [ "$restart" = 1 ]; then
  cd "$HOME"
  "$dir/yazvil" "$@" </dev/null &
fi
exit 0
