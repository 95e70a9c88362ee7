#!/usr/bin/env bash
# The preview host's window under Xvfb: it comes up with the file's name as its title, a picture
# of it is kept for people to look at, and Escape closes it. Switched off, the host says so in a
# window of its own.
# Usage: preview_window_smoke.sh PREVIEW_BINARY PLUGIN_DIR FILE ARTIFACT_DIR
set -euo pipefail

if [ -z "${PHORVEX_PREVIEW_SMOKE_INNER:-}" ]; then
  export PHORVEX_PREVIEW_SMOKE_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$(realpath "$0")" "$(realpath "$1")" "$(realpath "$2")" \
    "$(realpath "$3")" "$(realpath -m "$4")"
fi

binary=$1 plugin=$2 file=$3 artifacts=$4
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
# The host started here ends with this script, even one killed outright (a parent-death signal
# taken over through exec).
ending_with_script=(setpriv --pdeathsig TERM --)
export HOME="$work" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1

"${ending_with_script[@]}" "$binary" --plugin "$plugin" "$file" >"$work/out.log" 2>"$work/err.log" &
pid=$!
name=$(basename "$file")
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${name}\$" | head -1)
[ -n "$window" ] || { echo "FAIL: no window named $name" >&2; cat "$work/err.log" >&2; exit 1; }
# The desktop matches the window to "Phorvex Preview" by the class its entry names.
class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../../quicklook/host/com.kestrane.app.preview.desktop.in")
xprop -id "$window" WM_CLASS | grep -qxF "WM_CLASS(STRING) = \"$class\", \"$class\"" \
  || { echo "FAIL: the window's class is not '$class': $(xprop -id "$window" WM_CLASS)" >&2; exit 1; }
sleep 2
mkdir -p "$artifacts"
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/preview-window.png"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: Escape did not close the window" >&2; exit 1; fi
wait "$pid"
[ ! -s "$work/out.log" ] || { echo "FAIL: the host wrote to standard output" >&2; exit 1; }

# Registered and switched off, as Settings leaves it: the message comes in a window, not only on
# standard error, and Escape closes that window too.
tool="$(dirname "$binary")/phorvex-plugins"
"$tool" -a "$plugin" -i com.kestrane.app.quicklook
"$tool" -e ignore -i com.kestrane.app.quicklook
"${ending_with_script[@]}" "$binary" "$file" >"$work/out.log" 2>"$work/err.log" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Phorvex Preview$' | head -1)
[ -n "$window" ] || { echo "FAIL: no window says the preview is switched off" >&2; cat "$work/err.log" >&2; exit 1; }
grep -q "Phorvex Preview is switched off" "$work/err.log" || { echo "FAIL: nothing on standard error" >&2; exit 1; }
sleep 1
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/preview-switched-off.png"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: Escape did not close the message" >&2; exit 1; fi
status=0
wait "$pid" || status=$?
[ "$status" = 1 ] || { echo "FAIL: the switched-off host ended with status $status" >&2; exit 1; }
echo "preview window smoke test passed"
