#!/bin/sh
# Fuzzes the path from ExifTool's JSON answer to ExifData (and the focus rules) for a while.
# Usage: scripts/fuzz-exif.sh [seconds, default 60]. `make test` builds the same target without
# libFuzzer and runs it once over tests/fuzz/corpus.
set -eu
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
OUT=build/fuzz
mkdir -p "$OUT/corpus"
cp tests/fuzz/corpus/* "$OUT/corpus/" 2>/dev/null || true

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. $(pkg-config --cflags glib-2.0) \
  tests/fuzz/exif_data_fuzz.cc \
  app/src/exiftool/exif_json.cc app/src/exiftool/tag_map.cc app/src/exiftool/exif_data.cc \
  app/src/makernotes/brand.cc app/src/makernotes/focus_point.cc \
  app/src/core/number_text.cc app/src/core/unicode_text.cc app/src/core/utf8.cc app/src/core/json_writer.cc \
  $(pkg-config --libs glib-2.0) -o "$OUT/exif_data_fuzz"

"$OUT/exif_data_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 \
  -dict=tests/fuzz/exif_json.dict "$OUT/corpus"
