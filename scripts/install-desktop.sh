#!/usr/bin/env bash
# Registers a built Phorvex with the desktop for this user: the desktop entries (Phorvex, Inspect in
# Phorvex, and Phorvex Preview, which file managers list under Open With for every photo type the
# import accepts), the MIME types of the raw files the desktop's database lacks, and the preview
# plug-in in the per-user plug-in registry.
# Usage: scripts/install-desktop.sh BUILD_DIR
# Honours XDG_DATA_HOME (entries and MIME types) and XDG_CONFIG_HOME (the plug-in registry).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: install-desktop.sh BUILD_DIR}")
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
applications=$data_home/applications
mime=$data_home/mime

mkdir -p "$applications" "$mime/packages"
entry() {  # TEMPLATE EXECUTABLE NAME
  sed "s|@EXEC@|$2|" "$source_dir/$1" > "$applications/$3"
}
entry app/platform/gtk/phorvex.desktop.in "$build/phorvex" phorvex.desktop
entry app/platform/gtk/phorvex-inspect.desktop.in "$build/phorvex" phorvex-inspect.desktop
entry quicklook/host/phorvex-preview.desktop.in "$build/phorvex-preview" phorvex-preview.desktop
cp "$source_dir/app/platform/gtk/phorvex-photo-types.xml" "$mime/packages/phorvex-photo-types.xml"

"$build/phorvex-plugins" -a "$build/quicklook" -i com.kestrane.app.quicklook

# The caches file managers read; without the tools, the desktop reads the files themselves.
if command -v update-mime-database >/dev/null; then update-mime-database "$mime" >/dev/null 2>&1 || true; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$applications" >/dev/null 2>&1 || true; fi
