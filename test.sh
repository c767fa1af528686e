#!/usr/bin/env bash
# Sets up what the build needs, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
bubble_install_deps
bubble_build -DBUILD_TESTS=ON -DBUILD_BENCH=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
