#!/usr/bin/env bash
# Registers a built Phorvex with the desktop for this user: the desktop entries (Phorvex, Inspect in
# Phorvex, and Phorvex Preview, which file managers list under Open With for every photo type the
# import accepts), the MIME types of the raw files the desktop's database lacks, and the preview
# plug-in in the per-user plug-in registry.
# The entries are named after the application id (com.kestrane.app.desktop, the window's own id,
# so a desktop shell matches the window to its launcher); entries of earlier builds under other
# names are removed. Installing never makes the hidden "Inspect in Phorvex" entry the default for
# a type: a type that had a default keeps it, and one that had none (or had an entry of ours)
# opens with Phorvex.
# Usage: scripts/install-desktop.sh BUILD_DIR
# Honours XDG_DATA_HOME (entries and MIME types) and XDG_CONFIG_HOME (defaults, the plug-in
# registry).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: install-desktop.sh BUILD_DIR}")
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
applications=$data_home/applications
mime=$data_home/mime

app_id=com.kestrane.app
main_entry=$app_id.desktop
inspect_entry=$app_id.inspect.desktop
preview_entry=$app_id.preview.desktop
old_entries=(phorvex.desktop phorvex-inspect.desktop phorvex-preview.desktop)

# The default application GIO gives a MIME type now, or nothing.
default_for() {
  command -v gio >/dev/null || return 0
  LC_ALL=C gio mime "$1" 2>/dev/null | sed -n 's/^Default application for .*: //p' || true
}

# Every type the entries claim, with its default before anything changes.
types=$(sed -n 's/^MimeType=//p' "$source_dir/app/platform/gtk/$main_entry.in" | tr ';' '\n' | grep . || true)
declare -A earlier
for type in $types; do earlier[$type]=$(default_for "$type"); done

mkdir -p "$applications" "$mime/packages"
entry() {  # TEMPLATE EXECUTABLE NAME
  sed "s|@EXEC@|$2|" "$source_dir/$1" > "$applications/$3"
}
entry "app/platform/gtk/$main_entry.in" "$build/phorvex" "$main_entry"
entry "app/platform/gtk/$inspect_entry.in" "$build/phorvex" "$inspect_entry"
entry "quicklook/host/$preview_entry.in" "$build/phorvex-preview" "$preview_entry"
for old in "${old_entries[@]}"; do rm -f "$applications/$old"; done
cp "$source_dir/app/platform/gtk/phorvex-photo-types.xml" "$mime/packages/phorvex-photo-types.xml"

"$build/phorvex-plugins" -a "$build/quicklook" -i com.kestrane.app.quicklook

# The caches file managers read; without the tools, the desktop reads the files themselves.
if command -v update-mime-database >/dev/null; then update-mime-database "$mime" >/dev/null 2>&1 || true; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$applications" >/dev/null 2>&1 || true; fi

# Defaults: with several entries claiming a type and none chosen, the desktop would take any of
# them, the hidden one too. Each type gets the default it had, under its new name for one of ours.
command -v gio >/dev/null || exit 0
for type in $types; do
  case "${earlier[$type]}" in
    "" | phorvex.desktop | phorvex-inspect.desktop | "$main_entry" | "$inspect_entry") want=$main_entry ;;
    phorvex-preview.desktop | "$preview_entry") want=$preview_entry ;;
    *) want=${earlier[$type]} ;;
  esac
  if [ "$want" = "$main_entry" ] || [ "$want" = "$preview_entry" ] || [ "$(default_for "$type")" != "$want" ]; then
    gio mime "$type" "$want" >/dev/null || echo "warning: could not make $want the default for $type" >&2
  fi
done
