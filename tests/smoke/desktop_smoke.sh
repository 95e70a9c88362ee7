#!/usr/bin/env bash
# Desktop smoke test: starts the real application under Xvfb with a private D-Bus session and a
# temporary HOME, and checks the window, its application id against the main desktop entry's
# name, the page, no web-view menu on a right-click (a text field's Cut, Copy and Paste only),
# one command round trip, a menu accelerator, the
# thumbnail scheme's scope, the hand-over of files to the running instance and its Inspector
# (--inspect, the desktop entries, a cold start), the main window opened again after it was
# closed, a catalog long enough to be streamed, whole and unreadable, the tile icons drawn in
# colour emoji, and a failed start.
# Leaves screenshots in the artifact folder (the text field's menu among them).
# Usage: desktop_smoke.sh PHORVEX_BINARY ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$(realpath "$0")")/app_session.sh"
data="$HOME/.local/share/com.kestrane.app"
mkdir -p "$data/thumbnails"
fixtures="$here/../fixtures/images"
cp "$fixtures/Canon.jpg" "$data/thumbnails/1-00000000000000aa.jpg"
cp "$fixtures/Nikon.jpg" "$work/outside.jpg"
ln -s "$work/outside.jpg" "$data/thumbnails/2-00000000000000bb.jpg"

# The page writes thumbnail URLs with encodeURIComponent.
encode() { node -e 'console.log(encodeURIComponent(process.argv[1]))' "$1"; }
asset() { echo "asset://localhost/$(encode "$1")"; }

report="$work/report.txt"
probe="$work/probe.js"
sed -e "s|@THUMBNAIL@|$(asset "$data/thumbnails/1-00000000000000aa.jpg")|" \
    -e "s|@DOTDOT@|$(asset "$data/thumbnails/../catalog.sqlite")|" \
    -e "s|@SYMLINK@|$(asset "$data/thumbnails/2-00000000000000bb.jpg")|" \
    -e "s|@OUTSIDE@|$(asset "$work/outside.jpg")|" \
    "$here/probe.js" > "$probe"

fail() {
  echo "FAIL: $*" >&2
  echo "--- report" >&2; cat "$report" >&2 2>/dev/null || true
  echo "--- application output" >&2; cat "$work/app.log" >&2 2>/dev/null || true
  exit 1
}

# Waits until the report has a line matching the pattern.
await() {
  local pattern=$1 what=$2
  for _ in $(seq 1 600); do
    if grep -qE -- "$pattern" "$report" 2>/dev/null; then return 0; fi
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then fail "the application ended before: $what"; fi
    sleep 0.2
  done
  fail "timed out waiting for: $what"
}

expect() {
  grep -qF -- "$1" "$report" || fail "missing in the report: $1"
}

# Without XDG_RUNTIME_DIR the application's private folder is made in TMPDIR ("phorvex-" and six
# random characters); it must go with the process.
private_folders() { find "$TMPDIR" -mindepth 1 -maxdepth 1 -type d -name 'phorvex-??????'; }
quit_and_expect_no_private_folder() {
  [ -n "$(private_folders)" ] || fail "no private folder in $TMPDIR while the application ran"
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
  [ -z "$(private_folders)" ] || fail "left in the temporary folder after the application ended: $(private_folders)"
}

PHORVEX_SMOKE_REPORT="$report" PHORVEX_SMOKE_SCRIPT="$probe" "${ending_with_script[@]}" "$binary" >"$work/app.log" 2>&1 &
app_pid=$!

await '^main probe-done' "the page's probes"
window=$(xdotool search --sync --onlyvisible --name '^Phorvex$' | head -1)
[ -n "$window" ] || fail "no window named Phorvex"
expect 'main loaded app://localhost/index.html'
expect 'main globals {"transport":"webview","label":"main"}'
expect 'main reply shell:app.version {"ok":"0.1.32"}'
grep -qE '^main reply get_library_sort \{"(ok|err)":' "$report" || fail "no envelope for get_library_sort"
expect 'main reply no_such_command {"err":'
expect 'main reply nö_such_command_東京📷 {"err":"Command nö_such_command_東京📷 not found"}'
expect 'main asset thumbnail loaded'
expect 'main asset dotdot refused'
expect 'main asset symlink refused'
expect 'main asset outside refused'
expect 'main inline-script blocked'
expect 'main still-at app://localhost/index.html'

# A picture of the window for people to look at.
sleep 1
mkdir -p "$artifacts"
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/desktop-window.png" \
  || fail "could not take the screenshot"

xdotool getwindowgeometry "$window" | grep -q 'Geometry: 1440x' || fail "window size: $(xdotool getwindowgeometry "$window")"
# The window sets no icon of its own, so it carries the application's default one.
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' \
  || fail "no 32 x 32 window icon: $(xprop -id "$window" _NET_WM_ICON | head -2)"

# Right-clicking the page outside its own menus opens no menu of the web view's (no Back, Forward,
# Stop or Reload): no new window comes on screen. A text field's menu comes, with Cut, Copy and
# Paste only.
mapped_windows() {
  xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r w; do
    if xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable'; then echo "$w"; fi; done | sort | tr '\n' ' '
}
xdotool mousemove --window "$window" 720 400
sleep 0.3
before=$(mapped_windows)
xdotool click 3
sleep 1
[ "$(mapped_windows)" = "$before" ] || fail "a menu came on screen on a right-click in the page"
xdotool mousemove --window "$window" 120 885 click 3
await '^main context-menu cut copy paste$' "the text field's menu"
for _ in $(seq 1 150); do [ "$(mapped_windows)" != "$before" ] && break; sleep 0.2; done
[ "$(mapped_windows)" != "$before" ] || fail "no menu on the text field"
sleep 0.5
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/desktop-field-menu.png" \
  || fail "could not take the screenshot of the text field's menu"
xdotool key --clearmodifiers Escape
for _ in $(seq 1 150); do [ "$(mapped_windows)" = "$before" ] && break; sleep 0.2; done

# The desktop matches the window to its launcher by the application id, which names the main
# desktop entry: GTK's application id and the X11 class are the entry's name.
main_entry=$(grep -l '^Name=Phorvex$' "$here/../../app/platform/gtk/"*.desktop.in)
entry_id=$(basename "$main_entry" .desktop.in)
xprop -id "$window" _GTK_APPLICATION_ID | grep -qxF "_GTK_APPLICATION_ID(UTF8_STRING) = \"$entry_id\"" \
  || fail "the window's application id is not $entry_id: $(xprop -id "$window" _GTK_APPLICATION_ID)"
xprop -id "$window" WM_CLASS | grep -qxF "WM_CLASS(STRING) = \"$entry_id\", \"$entry_id\"" \
  || fail "the window's class is not $entry_id: $(xprop -id "$window" WM_CLASS)"
grep -qxF "StartupWMClass=$entry_id" "$main_entry" || fail "$main_entry has no StartupWMClass=$entry_id"

# A click on a "_blank" link opens it with the system instead of navigating the page.
xdotool mousemove --window "$window" 20 880 click 1
await '^open-url https://phorvex.app/help' "the link handed to the system"

# The page's confirm is a native dialog: Return takes its default (OK), Escape cancels.
answer_confirm() {
  local key=$1 dialog=""
  xdotool mousemove --window "$window" 1420 880 click 1
  for _ in $(seq 1 300); do
    dialog=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$window" | tail -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.2
  done
  [ -n "$dialog" ] || fail "no confirmation dialog appeared"
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers "$key"
}
answer_confirm Return
await '^main confirm true' "the confirmation answered OK"
answer_confirm Escape
await '^main confirm false' "the confirmation cancelled"

# Menu accelerators reach the page as menu events: Ctrl+Z goes to the focused window only,
# Ctrl+O (Import Folder) to every window.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+z
await '^main event menu://undo null' "menu://undo in the page"
xdotool key --clearmodifiers ctrl+o
await '^main event menu://import-folder null' "menu://import-folder in the page"

# "Inspect in Phorvex": a second process with --inspect and a path relative to its own working
# folder hands the file to the running instance's Inspector (not as opened files) and ends with 0.
mkdir -p "$work/pics" "$work/elsewhere"
cp "$fixtures/Canon1DmkIII.jpg" "$work/pics/IMG_2.jpg"
cp "$fixtures/Canon.jpg" "$work/pics/IMG_10.jpg"
(cd "$work/elsewhere" && timeout 90 "$binary" --inspect ../pics/IMG_2.jpg) >"$work/inspect.log" 2>&1 \
  || fail "phorvex --inspect failed: $(cat "$work/inspect.log")"
await '^title inspector 1180x[0-9]+ IMG_2\.jpg — Inspector$' "the Inspector window's title"
await '^inspector view IMG_2\.jpg \| Camera Canon EOS-1D Mark III \| preview [1-9][0-9]*x[1-9]' "the Inspector's file"
inspector=$(xdotool search --sync --onlyvisible --name '^IMG_2\.jpg — Inspector$' | head -1)
xdotool getwindowgeometry "$inspector" | grep -q 'Geometry: 1180x' \
  || fail "Inspector size: $(xdotool getwindowgeometry "$inspector")"
expect 'inspect-files ["file://'"$work"'/pics/IMG_2.jpg"]'
grep -q '^opened ' "$report" && fail "--inspect also opened the files"
xwd -id "$inspector" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/desktop-inspector.png" \
  || fail "could not take the Inspector's screenshot"

# Closing the main window leaves the Inspector open; starting Phorvex again opens the main window
# again, and so does "Add this folder to library", whose folder the new main window imports.
close_main() {
  local main
  main=$(xdotool search --onlyvisible --name '^Phorvex$' | head -1)
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  sleep 0.5  # the window takes the focus before the key
  xdotool key --clearmodifiers ctrl+w
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name '^Phorvex$' >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "the main window did not close"
}
await_count() {
  local pattern=$1 count=$2 what=$3
  for _ in $(seq 1 600); do
    [ "$(grep -cE -- "$pattern" "$report")" -ge "$count" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended before: $what"
    sleep 0.2
  done
  fail "timed out waiting for: $what"
}
# The folder dialog that Ctrl+O opened above is modal: cancel it first.
chooser=$(xdotool search --onlyvisible --name '^Choose a Folder$' | head -1)
[ -n "$chooser" ] || fail "no folder dialog from Ctrl+O"
xdotool windowfocus --sync "$chooser"
sleep 0.5
xdotool key --clearmodifiers Escape
for _ in $(seq 1 300); do
  xdotool search --onlyvisible --name '^Choose a Folder$' >/dev/null 2>&1 || break
  sleep 0.2
done
close_main
kill -0 "$app_pid" 2>/dev/null || fail "the application ended with its main window"
timeout 90 "$binary" >"$work/again.log" 2>&1 || fail "starting Phorvex again failed: $(cat "$work/again.log")"
await_count '^window main$' 2 "the main window opened again"
await_count '^main loaded app://localhost/index.html$' 2 "the page of the main window opened again"
xdotool search --sync --onlyvisible --name '^Phorvex$' >/dev/null
close_main
await '^inspector add-button ' "the place of the Inspector's Add this folder button"
read -r bx by bw bh binner <<<"$(grep -m1 '^inspector add-button ' "$report" | cut -d' ' -f3-)"
eval "$(xdotool getwindowgeometry --shell "$inspector")"
xdotool mousemove "$((X + bx + bw / 2))" "$((Y + HEIGHT - binner + by + bh / 2))" click 1
await_count '^window main$' 3 "the main window opened for the folder"
await "^main event inspector://import-folder \"$work/pics\"" "the folder sent to the new main window"
await '^main answer-ready import_folder ' "the folder imported by the new main window"
xdotool search --sync --onlyvisible --name '^Phorvex$' >/dev/null

# A second launch with a file hands it to the running instance, whose Inspector switches to it.
cp "$fixtures/GPS.jpg" "$work/photo one.jpg"
(cd "$work" && timeout 90 "$binary" "photo one.jpg") >"$work/second.log" 2>&1 || fail "the second launch failed: $(cat "$work/second.log")"
await "^opened \[\"$work/photo one.jpg\"\]" "the opened file in the first instance"
await '^inspector view photo one\.jpg \| Camera .* \| preview [1-9]' "the Inspector switched to the opened file"
await '^title inspector [0-9]+x[0-9]+ photo one\.jpg — Inspector$' "the Inspector's new title"

# The desktop entries as `make run` installs them; the Inspect entry launched by the desktop on a
# file whose name is not UTF-8 drops it with one line and the application goes on.
apps="$HOME/.local/share/applications"
"$here/../../scripts/install-desktop.sh" "$(dirname "$binary")" >>"$work/inspect.log" 2>&1 \
  || fail "install-desktop.sh failed: $(cat "$work/inspect.log")"
desktop-file-validate "$apps/$entry_id.desktop" "$apps/$entry_id.inspect.desktop" \
  || fail "desktop-file-validate refused an entry"
bad="$work/pics/bad$(printf '\377').jpg"
cp "$fixtures/Nikon.jpg" "$bad"
timeout 90 gio launch "$apps/$entry_id.inspect.desktop" "$bad" >>"$work/inspect.log" 2>&1 \
  || fail "gio launch failed: $(cat "$work/inspect.log")"
dropped="could not inspect a path that is not valid UTF-8: $work/pics/bad$(printf '\357\277\275').jpg"
for _ in $(seq 1 300); do grep -qF -- "$dropped" "$work/app.log" && break; sleep 0.2; done
grep -qF -- "$dropped" "$work/app.log" || fail "no drop line for the name that is not UTF-8"
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the application ended after the name that is not UTF-8"

# With no instance running, `phorvex --inspect FILE` starts the application with both windows.
quit_and_expect_no_private_folder
report="$work/cold-report.txt"
PHORVEX_SMOKE_REPORT="$report" PHORVEX_SMOKE_SCRIPT="$probe" "${ending_with_script[@]}" "$binary" --inspect "$work/pics/IMG_10.jpg" >>"$work/app.log" 2>&1 &
app_pid=$!
await '^inspector view IMG_10\.jpg \| Camera Canon EOS DIGITAL REBEL \| preview [1-9]' "the cold start's Inspector"
expect 'window main'
xdotool search --sync --onlyvisible --name '^Phorvex$' >/dev/null
xdotool search --sync --onlyvisible --name '^IMG_10\.jpg — Inspector$' >/dev/null


# Dragging a tile onto another application's window hands over the photo's file.
quit_and_expect_no_private_folder
mkdir -p "$work/shoot"
cp "$fixtures/Canon.jpg" "$work/shoot/harbour.jpg"
# Thousands more photos (named after it, so harbour.jpg stays the first tile) make the catalog
# long enough to reach the page as a stream it fetches while it is written.
sqlite3 "$data/catalog.sqlite" \
  "DELETE FROM photos; DELETE FROM folders;
   INSERT INTO folders (id, path, name) VALUES (1, '$work/shoot', 'shoot');
   INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, gps_lat, gps_lon)
     VALUES (1, 1, '$work/shoot/harbour.jpg', 'harbour.jpg', 'jpg', 0, 59.9127, 10.7461);
   INSERT INTO folders (id, path, name) VALUES (2, '$work/archive', 'archive');
   WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)
   INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make, model)
     SELECT i, 2, '$work/archive/zz_' || i || '.jpg', 'zz_' || i || '.jpg', 'jpg', 0, 'Canon', 'EOS R5'
     FROM n;"
report="$work/drag-report.txt"
PHORVEX_SMOKE_REPORT="$report" PHORVEX_SMOKE_SCRIPT="$here/drag_probe.js" "${ending_with_script[@]}" "$binary" >>"$work/app.log" 2>&1 &
app_pid=$!
"${ending_with_script[@]}" "$(dirname "$binary")/phorvex-drop-target" 1450 100 >"$work/drop.txt" 2>>"$work/app.log" &
drop_pid=$!
await '^main tile ' "the tile's place in the page"
await '^main catalog ' "the probe's own catalog load"
expect 'main catalog fetched 6000 photos'
await '^main receiver answered' "the page's receiver"
expect 'main receiver answered in slices'
window=$(xdotool search --sync --onlyvisible --name '^Phorvex$' | head -1)
xdotool search --sync --onlyvisible --name '^Drop here$' >/dev/null
read -r tx ty tw th inner <<<"$(grep -m1 '^main tile ' "$report" | cut -d' ' -f3-)"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The menu bar sits above the page.
top=$((Y + HEIGHT - inner))
sx=$((X + tx + tw / 2)); sy=$((top + ty + th / 2))

# The tile's icons are drawn with a colour emoji font, not as empty boxes: the geotag pin (📍)
# has red in it, where a missing glyph's box is drawn in the grey of the text.
await '^main geotag-icon ' "the geotag icon's place in the page"
read -r ix iy iw ih <<<"$(grep -m1 '^main geotag-icon ' "$report" | cut -d' ' -f3-)"
sleep 1
xwd -root -silent | xwdtopnm 2>/dev/null | pnmdepth 255 > "$work/screen.ppm" || fail "could not take the screenshot"
pnmcut -left "$((X + tx))" -top "$((top + ty))" -width "$tw" -height "$th" "$work/screen.ppm" \
  | pnmtopng > "$artifacts/desktop-emoji.png" || fail "could not cut the tile out of the screenshot"
pnmcut -left "$((X + ix))" -top "$((top + iy))" -width "$iw" -height "$ih" "$work/screen.ppm" > "$work/pin.ppm"
red=$(node -e '
  const b = require("fs").readFileSync(process.argv[1]);
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(b.toString("latin1", 0, 40));
  let n = 0;
  for (let i = m ? m[0].length : b.length; i + 2 < b.length; i += 3) if (b[i] > 150 && b[i + 1] < 110 && b[i + 2] < 110) n++;
  console.log(n);' "$work/pin.ppm")
[ "$red" -ge 6 ] || fail "the geotag icon has no colour (an empty box?): $red red pixels; see desktop-emoji.png"
xdotool mousemove "$sx" "$sy" mousedown 1
for dx in 3 6 9 12; do xdotool mousemove "$((sx + dx))" "$sy"; sleep 0.1; done
sleep 1
for step in 1 2 3 4 5; do xdotool mousemove "$((sx + (1510 - sx) * step / 5))" "$((sy + (200 - sy) * step / 5))"; sleep 0.2; done
sleep 0.5
xdotool mouseup 1
for _ in $(seq 1 300); do grep -q '^drop-done' "$work/drop.txt" && break; sleep 0.2; done
kill "$drop_pid" 2>/dev/null || true
grep -qx "file://$work/shoot/harbour.jpg" "$work/drop.txt" \
  || fail "the drop target received: $(cat "$work/drop.txt")"

# A catalog that cannot be read, long enough to be streamed: its answer breaks off after the first
# pieces and carries SQLite's message, which the library shows in place of the photos.
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
sqlite3 "$data/catalog.sqlite" "UPDATE photos SET iso = 100.5, date_taken = '2099:12:31 00:00:00' WHERE id = 6000;"
report="$work/error-report.txt"
PHORVEX_SMOKE_REPORT="$report" PHORVEX_SMOKE_SCRIPT="$here/catalog_error_probe.js" "${ending_with_script[@]}" "$binary" >>"$work/app.log" 2>&1 &
app_pid=$!
await '^main catalog ' "the unreadable catalog's answer"
grep -qE '^main catalog fetched broken after [0-9]{6,} characters: \{"err":"Invalid column type Real at index: 13, name: iso"\}$' "$report" \
  || fail "the unreadable catalog's answer"
await '^main library ' "the library's message"
expect "main library Couldn't read the libraryInvalid column type Real at index: 13, name: iso"

# A failed start says why on standard error and in an error dialog, and ends with status 1 once
# the dialog is closed.
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
broken="$work/broken-home"
mkdir -p "$broken/.local/share"
echo "not a folder" > "$broken/.local/share/com.kestrane.app"
report="$work/broken-report.txt"
ulimit -c 0
HOME="$broken" PHORVEX_SMOKE_REPORT="$report" timeout 120 "${ending_with_script[@]}" "$binary" >"$work/broken.log" 2>"$work/broken.err" &
app_pid=$!
reason="Failed to setup app: couldn't make the folder $broken/.local/share/com.kestrane.app: a file stands where a folder should be"
await "^error-dialog " "the error dialog"
expect "error-dialog $reason"
dialog=""
for _ in $(seq 1 300); do
  dialog=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Phorvex$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" | grep -q 'Geometry: 1440x' || echo "$w"; done | tail -1)
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || fail "no error dialog on screen"
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers Return
set +e
wait "$app_pid"
status=$?
set -e
app_pid=""
[ "$status" -eq 1 ] || fail "a failed start ended with $status instead of 1: $(cat "$work/broken.err")"
grep -qxF "$reason" "$work/broken.err" && ! grep -q 'setup hook' "$work/broken.err" \
  || fail "the failed start's standard error: $(cat "$work/broken.err")"

echo "desktop smoke test passed"
