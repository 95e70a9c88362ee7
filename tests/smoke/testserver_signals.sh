#!/usr/bin/env bash
# The test server ends cleanly on TERM, INT and HUP: it leaves through its normal way out, which
# removes its private temporary folder (made by its first ExifTool run, an import here). A TERM
# that comes before it listens ends it too, and so does the end of the process that started it,
# even one killed outright.
# Usage: testserver_signals.sh TESTSERVER_BINARY PHOTO
set -euo pipefail

binary=$1 photo=$2
work=$(mktemp -d)
pid= starter=
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true; [ -z "$starter" ] || kill -KILL "$starter" 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# Whether process $1 is still there (a zombie nobody reaped yet counts as gone).
running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Waits for the address the server prints; sets origin and token.
await_address() {
  for _ in $(seq 1 300); do [ -s "$work/out.log" ] && break; sleep 0.1; done
  grep -q '^http://127.0.0.1:' "$work/out.log" || { echo "FAIL: the server did not start" >&2; cat "$work/err.log" >&2; exit 1; }
  url=$(head -1 "$work/out.log")
  origin=${url%%/\?*}
  token=${url##*token=}
}

import_one() {
  curl -sf -X POST -H "Content-Type: application/json" -H "X-Phorvex-Token: $token" \
    --data "{\"path\":\"$work/photos\"}" "$origin/invoke/import_folder" >"$work/import.json"
  grep -q '"imported":1' "$work/import.json" || { echo "FAIL: the import answered $(cat "$work/import.json")" >&2; exit 1; }
}
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/photos"
cp "$photo" "$work/photos/"

for signal in TERM INT HUP; do
  "$binary" --home "$work/home" >"$work/out.log" 2>"$work/err.log" &
  pid=$!
  await_address
  import_one
  compgen -G "$TMPDIR/phorvex-*" >/dev/null || { echo "FAIL: no private folder to remove" >&2; exit 1; }
  kill -"$signal" "$pid"
  status=0
  timeout 30 tail --pid="$pid" -f /dev/null || { echo "FAIL: SIG$signal did not end the server" >&2; exit 1; }
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || { echo "FAIL: SIG$signal ended the server with status $status" >&2; exit 1; }
  if compgen -G "$TMPDIR/phorvex-*" >/dev/null; then
    echo "FAIL: SIG$signal left $(ls -d "$TMPDIR"/phorvex-*)" >&2
    exit 1
  fi
  : >"$work/out.log"
done
# A TERM sent the moment the address is printed, before the server listens, still ends it.
for _ in $(seq 1 15); do
  : >"$work/out.log"
  "$binary" --home "$work/early" >"$work/out.log" 2>"$work/err.log" &
  pid=$!
  for _ in $(seq 1 3000); do [ -s "$work/out.log" ] && break; sleep 0.01; done
  kill -TERM "$pid"
  timeout 30 tail --pid="$pid" -f /dev/null || { echo "FAIL: a TERM right after start did not end the server" >&2; exit 1; }
  wait "$pid" || true
  pid=
done
# A server whose starter is killed outright (SIGKILL: nothing of the starter runs) ends within
# 5 s, through its normal way out.
: >"$work/out.log"
bash -c '"$1" --home "$2" >"$3" 2>"$4" & echo $! >"$5"; wait' starter "$binary" "$work/orphan" \
  "$work/out.log" "$work/err.log" "$work/server.pid" &
starter=$!
await_address
pid=$(cat "$work/server.pid")
import_one
kill -KILL "$starter"
wait "$starter" 2>/dev/null || true
starter=
for _ in $(seq 1 50); do running "$pid" || break; sleep 0.1; done
if running "$pid"; then echo "FAIL: the server outlived its killed starter by 5 s" >&2; exit 1; fi
pid=
for _ in $(seq 1 50); do compgen -G "$TMPDIR/phorvex-*" >/dev/null || break; sleep 0.1; done
if compgen -G "$TMPDIR/phorvex-*" >/dev/null; then
  echo "FAIL: the server of a killed starter left $(ls -d "$TMPDIR"/phorvex-*)" >&2
  exit 1
fi
echo "test server signals test passed"
