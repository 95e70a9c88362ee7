#!/usr/bin/env bash
# Late answers: the real application under Xvfb (its own D-Bus session, a temporary HOME) answers a
# page call that waited more than 15 s (a folder dialog left open, then cancelled) with its exact
# reply, then its main window is closed and opened again, three times over. WebKit may have
# dropped the JavaScript context of the call's message by the time such an answer comes.
# With "valgrind" the application runs under memcheck (WebKit's allocator handing its memory to
# the system's, so freed memory is seen), and the run fails on any invalid read, write or free and
# on a process ended by a signal; the log is left in the artifact folder. That run takes minutes.
# Usage: late_answer_smoke.sh PHORVEX_BINARY ARTIFACT_DIR [valgrind]
set -euo pipefail

source "$(dirname "$(realpath "$0")")/app_session.sh"
mode=${3:-}

mkdir -p "$work/pics"
cp "$here/../fixtures/images/Canon.jpg" "$work/pics/IMG_1.jpg"

report="$work/report.txt"
vglog="$artifacts/late-answer-valgrind.log"
fail() {
  echo "FAIL: $*" >&2
  echo "--- report" >&2; cat "$report" >&2 2>/dev/null || true
  echo "--- application output" >&2; tail -50 "$work/app.log" >&2 2>/dev/null || true
  exit 1
}

# Under memcheck everything is many times slower: the deadlines grow with it.
runner=()
patience=600
if [ "$mode" = "valgrind" ]; then
  runner=(valgrind --tool=memcheck --error-limit=no --num-callers=40 --trace-children=no
          --log-file="$vglog")
  export Malloc=1 G_SLICE=always-malloc
  patience=6000
fi

await_count() {
  local pattern=$1 count=$2 what=$3
  local seen
  for _ in $(seq 1 "$patience"); do
    seen=$(grep -cE -- "$pattern" "$report" 2>/dev/null || true)
    [ "${seen:-0}" -ge "$count" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended before: $what"
    sleep 0.2
  done
  fail "timed out waiting for: $what"
}
await_window() {
  local name=$1 what=$2
  for _ in $(seq 1 "$patience"); do
    xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1 && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended before: $what"
    sleep 0.2
  done
  fail "timed out waiting for: $what"
}

# The Inspector keeps the application running while its main window is closed.
PHORVEX_SMOKE_REPORT="$report" PHORVEX_SMOKE_SCRIPT="$here/late_answer_probe.js" \
  "${ending_with_script[@]}" "${runner[@]}" "$binary" --inspect "$work/pics/IMG_1.jpg" >"$work/app.log" 2>&1 &
app_pid=$!

for round in 1 2 3; do
  await_count '^main late-asked$' "$round" "the page's call of round $round"
  dialog=$(await_window '^Late answer$' "the folder dialog of round $round")
  sleep 16
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  xdotool key --clearmodifiers Escape
  await_count '^main late-reply ' "$round" "the late reply of round $round"
  [ "$(grep -cxF 'main late-reply {"ok":null}' "$report")" -eq "$round" ] \
    || fail "round $round's reply: $(grep '^main late-reply ' "$report" | tail -1)"

  main=$(await_window '^Phorvex$' "the main window of round $round")
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+w
  for _ in $(seq 1 "$patience"); do
    xdotool search --onlyvisible --name '^Phorvex$' >/dev/null 2>&1 || break
    sleep 0.2
  done
  xdotool search --onlyvisible --name '^Phorvex$' >/dev/null 2>&1 && fail "the main window did not close"
  kill -0 "$app_pid" 2>/dev/null || fail "the application ended with its main window"
  # Starting Phorvex again opens the main window again in the running instance.
  timeout $((patience / 5)) "$binary" >>"$work/again.log" 2>&1 \
    || fail "starting Phorvex again failed: $(cat "$work/again.log")"
  await_count '^window main$' $((round + 1)) "the main window opened again after round $round"
done

# The reopened window's page loads and calls without harm, then the application quits.
await_count '^main late-asked$' 4 "the page of the last main window"
kill -TERM "$app_pid"
set +e
wait "$app_pid"
status=$?
set -e
app_pid=""
[ "$status" -eq 0 ] || fail "the application ended with status $status"
if [ "$mode" = "valgrind" ]; then
  grep -qE '^==[0-9]+== ERROR SUMMARY' "$vglog" || fail "valgrind wrote no summary: $vglog"
  # memcheck's records, one per error: every invalid access fails the run but the dynamic loader's
  # word-wise reads past a string's end (is_dst) while it loads the GL drivers, a known false
  # report of memcheck's, which are only counted.
  records() {
    sed -nE 's/^==[0-9]+== ?//p' "$vglog" | awk -v want="$1" '
      /^$/ { if (record ~ want) printf "%s\n", record; record = ""; next }
      { record = record $0 "\n" }
      END { if (record ~ want) printf "%s\n", record }'
  }
  ours=$(records '^(Invalid (read|write|free)|Process terminating)' \
    | awk 'BEGIN { RS = "" } !/is_dst \(dl-load\.c/ { print; print "" }')
  [ -z "$ours" ] || { echo "$ours" | head -150 >&2 || true; fail "memcheck found invalid memory use; see $vglog"; }
  echo "the loader's reads past a string's end: $(records '^Invalid read' | grep -c 'is_dst (dl-load\.c')"
  grep -E '== ERROR SUMMARY' "$vglog"
fi
echo "late answer smoke test passed"
