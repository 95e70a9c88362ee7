#!/usr/bin/env bash
# The application's command line as on every GNU/Linux program: --version and --help answer at
# once, without a display or a running instance, and an unknown option is refused with status 1.
# Usage: command_line.sh PHORVEX_BINARY VERSION
set -euo pipefail

binary=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

out=$(timeout 20 "$binary" --version 2>"$work/err") || fail "--version ended with $?: $(cat "$work/err")"
[ "$out" = "Phorvex $version" ] || fail "--version printed: $out"
[ ! -s "$work/err" ] || fail "--version wrote to standard error: $(cat "$work/err")"

help=$(timeout 20 "$binary" --help 2>"$work/err") || fail "--help ended with $?: $(cat "$work/err")"
grep -qxF "  phorvex [OPTION…] [FILE…]" <<<"$help" || fail "no usage line naming FILE…: $help"
grep -qE '^  --inspect +Show the FILEs in the Inspector' <<<"$help" || fail "--help does not name --inspect: $help"
grep -qE '^  --version +Print the version' <<<"$help" || fail "--help does not name --version: $help"
grep -qE '^  -h, --help ' <<<"$help" || fail "--help does not name itself: $help"

set +e
timeout 20 "$binary" --no-such-option >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "an unknown option ended with $status"
grep -qF -- "--no-such-option" "$work/err" || fail "the refusal does not name the option: $(cat "$work/err")"

echo "command line test passed"
