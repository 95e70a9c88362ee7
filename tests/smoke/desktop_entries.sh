#!/usr/bin/env bash
# The desktop entries as scripts/install-desktop.sh installs them in a fresh home: named after the
# application id, valid, the entries of earlier builds gone, and for every type they claim, the
# default GIO gives is never the hidden "Inspect in Phorvex" entry: with no earlier default it is
# Phorvex, and an earlier default of another application stays. Installing again changes nothing.
# The desktop around the home is the test's own (XDG_DATA_DIRS, XDG_CONFIG_DIRS): the MIME database
# and one system viewer that claims PNG, as an image viewer installed with the system does; what the
# machine itself has installed plays no part.
# Usage: desktop_entries.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The system's side: the MIME database, no applications but a viewer of PNG, no system defaults.
system=$work/system
mkdir -p "$system/data/applications" "$system/config"
ln -s /usr/share/mime "$system/data/mime"
printf '[Desktop Entry]\nType=Application\nName=System Viewer\nExec=true %%F\nMimeType=image/png;\n' \
  > "$system/data/applications/system-viewer.desktop"
update-desktop-database "$system/data/applications"
export XDG_DATA_DIRS="$system/data" XDG_CONFIG_DIRS="$system/config"
system_types="image/png"

# A fresh home each time: data, configuration and the plug-in registry.
fresh_home() {
  rm -rf "$work/home"
  export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
  mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  apps=$XDG_DATA_HOME/applications
}
default_for() { LC_ALL=C gio mime "$1" | sed -n 's/^Default application for .*: //p'; }
install() { "$source_dir/scripts/install-desktop.sh" "$build" >"$work/install.log" 2>&1 || fail "install: $(cat "$work/install.log")"; }

app_id=$(sed -n 's/.*kAppIdentifier = "\(.*\)";/\1/p' "$source_dir/app/context/app_identity.h")
[ -n "$app_id" ] || fail "couldn't read the application id"
main="$app_id.desktop"
types=$(sed -n 's/^MimeType=//p' "$source_dir/app/platform/gtk/$main.in" | tr ';' ' ')
[ "$(echo "$types" | wc -w)" -ge 20 ] || fail "couldn't read the entry's types"

# A machine where an earlier build left its entries under their old names, and GIO took the hidden
# one (first in the desktop's cache) as the default.
fresh_home
for old in phorvex-inspect phorvex phorvex-preview; do
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%U\nMimeType=image/jpeg;\n' "$old" > "$apps/$old.desktop"
done
echo 'NoDisplay=true' >> "$apps/phorvex-inspect.desktop"
update-desktop-database "$apps"
[ "$(default_for image/jpeg)" = phorvex-inspect.desktop ] || fail "the old hidden entry isn't the default to begin with"
install
for old in phorvex-inspect phorvex phorvex-preview; do
  [ ! -e "$apps/$old.desktop" ] || fail "the old entry $old.desktop is still there"
done
desktop-file-validate "$apps"/*.desktop || fail "desktop-file-validate refused an entry"
grep -qx "StartupWMClass=$app_id" "$apps/$main" || fail "$main has no StartupWMClass=$app_id"
! grep -q '^NoDisplay=true' "$apps/$main" || fail "$main is hidden"
hidden=$(grep -l '^NoDisplay=true' "$apps"/*.desktop | xargs -n1 basename)
[ -n "$hidden" ] || fail "no hidden entry installed"

# No earlier default: Phorvex, never a hidden entry, for every type the entries claim; a type the
# system's viewer had keeps it.
expected_for() {
  case " $system_types " in *" $1 "*) echo system-viewer.desktop ;; *) echo "$main" ;; esac
}
echo "gio mime image/jpeg: $(default_for image/jpeg)"
for type in $types; do
  got=$(default_for "$type")
  [ "$got" = "$(expected_for "$type")" ] || fail "the default for $type is '$got', not $(expected_for "$type")"
done
install
for type in $types; do
  [ "$(default_for "$type")" = "$(expected_for "$type")" ] || fail "installing again changed $type"
done

# An earlier default of another application stays the default, chosen by the user (JPEG) or by GIO
# as the only application for the type (PNG).
fresh_home
printf '[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %%U\nMimeType=image/jpeg;image/png;\n' \
  > "$apps/viewer.desktop"
update-desktop-database "$apps"
gio mime image/jpeg viewer.desktop >/dev/null
[ "$(default_for image/png)" = viewer.desktop ] || fail "the viewer isn't PNG's default to begin with"
install
[ "$(default_for image/jpeg)" = viewer.desktop ] || fail "the user's default for JPEG is now $(default_for image/jpeg)"
[ "$(default_for image/png)" = viewer.desktop ] || fail "the default for PNG is now $(default_for image/png)"
[ "$(default_for image/x-canon-cr2)" = "$main" ] || fail "the default for CR2 is $(default_for image/x-canon-cr2)"

echo "desktop entries: $main is the default of every type without one, $system_types kept the system's; hidden: $(echo $hidden)"
