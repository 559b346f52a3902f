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
#   DATA/metainfo/             com.inkvale.yazvil.metainfo.xml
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
case "$HOME" in /*) ;; *) fail "HOME must be an absolute path: $HOME" ;; esac
# Without trailing slashes, so that cutting off the last name is a folder's parent.
trim() { t=$1; while [ "$t" != / ] && [ "$t" != "${t%/}" ]; do t=${t%/}; done; }
trim "$HOME"; HOME=$t
case "${XDG_DATA_HOME:-}" in
  /*) trim "$XDG_DATA_HOME"; data=$t ;;
  *) data=$HOME/.local/share ;;  # unset or relative: the standard default
esac
dir=$data/yazvil
bindir=$HOME/.local/bin
case "$dir$bindir" in
  *'
'*) fail "a folder name with a line break is not supported: $dir" ;;
esac
# The desktop entry names the program's path, and an entry must be UTF-8.
printf '%s' "$dir" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 ||
  fail "a folder name that is not UTF-8 text is not supported: $dir"

# Every folder written into must be the user's own. Run as root (su without
# "-" keeps the user's XDG_DATA_HOME, sudo may keep HOME), the files would
# otherwise belong to root inside the user's folders, and the user could
# neither update nor remove them; and a folder someone else owns is one they
# can swap for a link between our check and our write. Above the folder,
# only the user and root may own anything, for the same reason.
me=$(id -u)
owner() { stat -L -c %u -- "$1"; }
parent() { p=${1%/*}; [ -n "$p" ] || p=/; }
foreign() {
  fail "$1 belongs to another user (uid $(owner "$1")): run the installer as the user who will use Yazvil, without sudo or su"
}
ancestors_trusted() {  # ancestors_trusted FOLDER
  a=$1
  while [ "$a" != / ]; do
    parent "$a"; a=$p
    o=$(owner "$a")
    [ "$o" = "$me" ] || [ "$o" = 0 ] || foreign "$a"
  done
}
ours() {  # ours FOLDER: it, or the nearest folder above it that exists, is ours
  f=$1
  while [ ! -e "$f" ]; do
    [ ! -L "$f" ] || fail "$f is a link to nothing; remove it first"
    parent "$f"; f=$p
  done
  [ -d "$f" ] || fail "$f is in the way of a folder the installer makes; move it away first"
  [ "$(owner "$f")" = "$me" ] || foreign "$f"
  ancestors_trusted "$f"
  # Reached through links, the folder written into is where they lead.
  real=$(cd -P -- "$f" && pwd)
  [ "$real" = "$f" ] || ancestors_trusted "$real"
}

# The files to install: beside this script, or in the payload after it
# (unpacked later, into the install folder itself, so nothing is written
# anywhere else).
self=$0
case "$self" in /*) ;; *) self=$PWD/$self ;; esac
here=$(dirname "$self")
stage= pending=
cleanup() {
  [ -z "$pending" ] || rm -f -- "$pending"
  [ -z "$stage" ] || rm -rf -- "$stage"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
payload_line=$(awk '/^__YAZVIL_PAYLOAD_BELOW__$/ { print NR + 1; exit }' "$self")
payload() { tail -n "+$payload_line" "$self"; }
if [ -n "$payload_line" ]; then
  listing=$(payload | tar -tzf - 2>/dev/null) ||
    fail "the installer is damaged (its files cannot be unpacked); download it again"
  printf '%s\n' "$listing" | grep -qx yazvil && printf '%s\n' "$listing" | grep -qx uninstall ||
    fail "the installer is damaged (files are missing from it); download it again"
else
  [ -f "$here/yazvil" ] && [ -f "$here/uninstall" ] || fail "the files to install are missing beside the installer"
  listing=$(cd "$here" && find share -type f 2>/dev/null || true)
fi
icons=$(printf '%s\n' "$listing" | grep -x "share/icons/hicolor/[^/]*/apps/$APP_ID\.[a-z]*" || true)
# The software centres' description, where the package carries one.
metainfo=$(printf '%s\n' "$listing" | grep -x "share/metainfo/$APP_ID\.metainfo\.xml" || true)
entry=$data/applications/$APP_ID.desktop

# Refused before anything is written.
for folder in "$data" "$dir" "$data/applications" "$data/icons/hicolor" "$data/metainfo" "$bindir"; do
  ours "$folder"
done
not_folder() { [ ! -d "$1" ] || [ -L "$1" ] || fail "$1 is a folder; move it away first"; }
for target in "$dir/yazvil" "$dir/uninstall" "$dir/installed-files" "$entry"; do
  not_folder "$target"
done
for icon in $icons $metainfo; do
  parent "$data/${icon#share/}"; ours "$p"
  not_folder "$data/${icon#share/}"
done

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
# version does not hand over to the old one when it starts. The kernel names
# a process's program by its real path, so ours is compared resolved (a home
# reached through a link, /home -> /var/home, would never match otherwise).
running() {
  real_exe=$(cd -P -- "$dir" 2>/dev/null && pwd)/yazvil || return 1
  readlink /proc/[0-9]*/exe 2>/dev/null | grep -qFx -e "$real_exe" -e "$real_exe (deleted)"
}
if [ "$update" = 1 ]; then
  waited=0
  while running && [ "$waited" -lt 300 ]; do
    sleep 0.2
    waited=$((waited + 1))
  done
fi

# The folders this install makes, so the uninstaller can remove those it
# leaves empty (never one that was there before). An update keeps the
# earlier install's list.
made=
missing() {  # missing FOLDER: it and each folder above it not yet there, one a line
  m=$1
  while [ ! -d "$m" ]; do
    printf '%s/\n' "$m"
    parent "$m"; m=$p
  done
}
make_folder() {  # make_folder FOLDER [MODE]
  made=$made$(missing "$1")
  made=$made'
'
  if [ -n "${2:-}" ]; then mkdir -p -m "$2" "$1"; else mkdir -p "$1"; fi
}

say "Installing Yazvil $VERSION into $dir"
make_folder "$data" 700
if [ -f "$dir/installed-files" ] && [ ! -L "$dir/installed-files" ]; then
  made=$made$(grep '/$' "$dir/installed-files" || true)
  made=$made'
'
fi
make_folder "$dir"
stage=$(mktemp -d "$dir/.staging.XXXXXXXX")
if [ -n "$payload_line" ]; then
  mkdir "$stage/files"
  payload | tar -xzf - -C "$stage/files" --no-same-owner ||
    fail "the installer is damaged (its files cannot be unpacked); download it again"
  src=$stage/files
else
  src=$here
fi

# Every file is written under a new name in its own folder and then renamed
# over the old one: each is replaced whole (a running copy keeps its own),
# and rename -T replaces a link standing at the target instead of writing
# into wherever it leads.
place() {  # place SOURCE TARGET MODE
  folder=$(dirname "$2")
  make_folder "$folder"
  pending=$(mktemp "$folder/.$(basename "$2").XXXXXXXX")
  cat -- "$1" > "$pending"
  chmod "$3" "$pending"
  mv -fT -- "$pending" "$2"
  pending=
}
place "$src/yazvil" "$dir/yazvil" 755
place "$src/uninstall" "$dir/uninstall" 755

installed=$stage/installed-files
: > "$installed"

# The desktop entry runs the program by its full path, written by the
# desktop entry rules: the argument in double quotes with " ` $ \ escaped
# inside, % doubled (field codes), and then the whole value escaped once more
# as a string (\ doubled, tab and carriage return as \t and \r). GLib checks
# that the entry's first argument exists without undoing %%, so a path with
# % is handed to /bin/sh as an argument instead, or the entry would be dead.
exec_arg() { printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')"; }
tab=$(printf '\t') cr=$(printf '\r')
string_value() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e "s/$tab/\\\\t/g" -e "s/$cr/\\\\r/g"; }
case "$dir" in
  *%*) exec_line="/bin/sh -c $(exec_arg 'exec "$0"') $(exec_arg "$dir/yazvil")" ;;
  *) exec_line=$(exec_arg "$dir/yazvil") ;;
esac
YAZVIL_EXEC=$(string_value "$exec_line") awk '
  /^Exec=/ { print "Exec=" ENVIRON["YAZVIL_EXEC"]; next }
  /^TryExec=/ { next }
  { print }' "$src/share/applications/$APP_ID.desktop" > "$stage/entry"
place "$stage/entry" "$entry" 644
printf '%s\n' "$entry" >> "$installed"

for icon in $icons $metainfo; do
  place "$src/$icon" "$data/${icon#share/}" 644
  printf '%s\n' "$data/${icon#share/}" >> "$installed"
done

# A link on the PATH of most desktops, made beside and renamed into place;
# an existing file or folder of another program is left alone.
make_folder "$bindir"
if [ -L "$bindir/yazvil" ] || [ ! -e "$bindir/yazvil" ]; then
  pending=$(mktemp -u "$bindir/.yazvil.XXXXXXXX")
  ln -sT -- "$dir/yazvil" "$pending"
  mv -fT -- "$pending" "$bindir/yazvil"
  pending=
  printf '%s\n' "$bindir/yazvil" >> "$installed"
fi

# The install folder goes whole with the uninstaller; of the others, the
# deepest first, so a parent is tried once its children are gone.
printf '%s' "$made" | grep -v -x -F -e "$dir/" -e '' | awk '!seen[$0]++ { print length($0) " " $0 }' |
  sort -rn | cut -d' ' -f2- >> "$installed"
place "$installed" "$dir/installed-files" 644
rm -rf -- "$stage"
stage=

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
