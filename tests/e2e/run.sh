#!/usr/bin/env bash
# Browser end-to-end tests: every tests/e2e/**/*.test.mjs runs under node's test runner, one file
# at a time; each file starts its own phorvex-testserver with a temporary HOME and drives
# Debian's chromium through playwright-core. Screenshots go to test-artifacts/.
# Usage: tests/e2e/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${1:-build}"
if [ ! -x "$build_dir/phorvex-testserver" ]; then
  echo "missing $build_dir/phorvex-testserver: build first" >&2
  exit 1
fi
export PHORVEX_BUILD_DIR="$(cd "$build_dir" && pwd)"
mkdir -p test-artifacts
mapfile -t files < <(find tests/e2e -name '*.test.mjs' -not -path '*/node_modules/*' | sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "no browser tests"
  exit 0
fi
# A test that hangs fails after 15 minutes instead of holding the whole run, and a file whose
# tests are over ends even if something it started is still running (its servers end with it).
exec node --test --test-concurrency=1 --test-timeout=900000 --test-force-exit "${files[@]}"
