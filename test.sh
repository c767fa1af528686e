#!/usr/bin/env bash
# Sets up what the build needs, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
bubble_install_deps
bubble_build -DBUILD_TESTS=ON -DBUILD_BENCH=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
# SANITIZE=0 skips the sanitizer build, its tests and the fuzz run (CI runs them all).
if [ "${SANITIZE:-1}" != "0" ]; then
  bubble_build_sanitized
  tools/fuzz.sh build-san "${FUZZ_SECONDS:-20}"
  ctest --test-dir build-san --output-on-failure -j"$(nproc)"
fi
