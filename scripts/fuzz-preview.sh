#!/bin/sh
# Fuzzes the preview plug-in's envelope decoding and its orientation reader for a while.
# Usage: scripts/fuzz-preview.sh [seconds, default 60]. `make test` builds the same target
# without libFuzzer and runs it once over tests/fuzz/preview_corpus.
set -eu
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
OUT=build/fuzz-preview
mkdir -p "$OUT/corpus"
cp tests/fuzz/preview_corpus/* "$OUT/corpus/" 2>/dev/null || true

# The orientation reader looks inside HEIF and the other image containers: the image modules and
# their libraries are on the line with it.
IMAGES=$(ls app/src/images/*.cc | grep -v '_test\.cc$')
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. $(pkg-config --cflags glib-2.0 libheif libjpeg libpng libtiff-4) \
  tests/fuzz/preview_envelope_fuzz.cc quicklook/preview_records.cc quicklook/exif_orientation.cc \
  $IMAGES app/src/core/utf8.cc app/src/core/unicode_text.cc \
  $(pkg-config --libs glib-2.0 libheif libjpeg libpng libtiff-4) -o "$OUT/preview_envelope_fuzz"

"$OUT/preview_envelope_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 "$OUT/corpus"
