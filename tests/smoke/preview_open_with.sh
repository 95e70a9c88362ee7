#!/usr/bin/env bash
# "Phorvex Preview" as file managers see it once scripts/install-desktop.sh has registered a build
# in a fresh home: a valid entry shown in application choosers, a MIME type for every extension
# the import accepts (in lower and upper case), and for each of those types GIO lists the entry.
# Usage: preview_open_with.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }
# Whether GIO lists the entry for a MIME type (output read whole: no early pipe close).
listed() { local apps; apps=$(gio mime "$1"); grep -q '^[[:space:]]*com\.kestrane\.app\.preview\.desktop$' <<<"$apps"; }

"$source_dir/scripts/install-desktop.sh" "$build"
entry="$XDG_DATA_HOME/applications/com.kestrane.app.preview.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
! grep -q '^NoDisplay=true' "$entry" || fail "the entry is hidden from application choosers"
grep -q "^Exec=\"$build/phorvex-preview\" %f$" "$entry" || fail "the entry doesn't start this build's host"
registered=$("$build/phorvex-plugins" -m -v -i com.kestrane.app.quicklook)
grep -q "	$build/quicklook\$" <<<"$registered" || fail "the plug-in folder isn't registered: $registered"

# GIO's own list for JPEG, as the issue asks: `gio mime image/jpeg`.
listed image/jpeg || fail "gio mime image/jpeg doesn't list com.kestrane.app.preview.desktop: $(gio mime image/jpeg)"

# Every extension of the import's list, taken from its source.
extensions=$(sed -n '/kSupportedExtensions = {/,/};/p' "$source_dir/app/src/import/photo_paths.cc" \
  | grep -o '"[a-z0-9]*"' | tr -d '"')
[ "$(echo "$extensions" | wc -w)" -ge 24 ] || fail "couldn't read the import's extensions"
checked=0
# Each type's list is asked for once: the upper-case name has the lower-case name's type.
declare -A listed_types=()
for ext in $extensions; do
  for name in "photo.$ext" "PHOTO.${ext^^}"; do
    printf 'not really a photo' > "$work/$name"
    type=$(gio info -a standard::content-type "$work/$name" | sed -n 's/^ *standard::content-type: //p')
    case "$type" in image/*) ;; *) fail "$name has the type '$type', not a picture's";; esac
    if [ -z "${listed_types[$type]:-}" ]; then
      listed "$type" || fail "$name ($type): Open With doesn't list Phorvex Preview"
      listed_types[$type]=1
    fi
    checked=$((checked + 1))
  done
done
echo "Phorvex Preview is an Open With choice for $checked file names"
