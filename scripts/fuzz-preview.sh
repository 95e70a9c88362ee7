#!/bin/sh
# Fuzzes the preview plug-in's envelope decoding and its orientation reader for a while.
# Usage: scripts/fuzz-preview.sh [seconds, default 60]. Not part of `make test`.
set -eu
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
OUT=build/fuzz-preview
mkdir -p "$OUT/corpus"
printf '%s' '{"file":{"path":"/p","filename":"p","extension":"jpg","orientation":1,"hasSerialNumbers":false,"keywords":[],"makerNotes":{"brand":null,"fields":[],"focus":{"x":1,"y":2,"w":3,"h":4}},"hasSidecar":false}}' > "$OUT/corpus/envelope.json"
printf '%s' '{"error":"No file"}' > "$OUT/corpus/error.json"
head -c 4096 tests/fixtures/images/Canon1DmkIII.jpg > "$OUT/corpus/jpeg-head"

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. tests/fuzz/preview_envelope_fuzz.cc quicklook/preview_records.cc quicklook/exif_orientation.cc \
  -o "$OUT/preview_envelope_fuzz"

"$OUT/preview_envelope_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 "$OUT/corpus"
