#!/usr/bin/env bash
# The preview host ends cleanly on TERM, INT and HUP once the plug-in has run ExifTool: its window
# closes through the main loop and the plug-in's private temporary folder goes with the process.
# Usage: preview_signals.sh PREVIEW_BINARY PLUGIN_DIR FILE
set -euo pipefail

if [ -z "${PHORVEX_PREVIEW_SIGNALS_INNER:-}" ]; then
  export PHORVEX_PREVIEW_SIGNALS_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$(realpath "$0")" "$(realpath "$1")" "$(realpath "$2")" \
    "$(realpath "$3")"
fi

binary=$1 plugin=$2 file=$3
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
# The host started here ends with this script, even one killed outright (a parent-death signal
# taken over through exec).
ending_with_script=(setpriv --pdeathsig TERM --)
export HOME="$work" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 TMPDIR="$work/tmp"
unset XDG_RUNTIME_DIR
mkdir -p "$TMPDIR"
name=$(basename "$file")

for signal in TERM INT HUP; do
  "${ending_with_script[@]}" "$binary" --plugin "$plugin" "$file" 2>"$work/err.log" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${name}\$" | head -1)
  [ -n "$window" ] || { echo "FAIL: no window named $name" >&2; cat "$work/err.log" >&2; exit 1; }
  # The private folder appears with the plug-in's first ExifTool run; give the runs time to end.
  for _ in $(seq 1 100); do compgen -G "$TMPDIR/phorvex-*" >/dev/null && break; sleep 0.1; done
  compgen -G "$TMPDIR/phorvex-*" >/dev/null || { echo "FAIL: ExifTool never ran" >&2; exit 1; }
  sleep 3
  kill -"$signal" "$pid"
  # A loaded machine may take a while to finish the plug-in's run and close the window.
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "FAIL: SIG$signal did not end the host" >&2; exit 1; fi
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || { echo "FAIL: SIG$signal ended the host with status $status" >&2; exit 1; }
  if compgen -G "$TMPDIR/phorvex-*" >/dev/null; then
    echo "FAIL: SIG$signal left $(ls -d "$TMPDIR"/phorvex-*)" >&2
    exit 1
  fi
done
echo "preview signals test passed"
