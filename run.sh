#!/usr/bin/env bash
# Sets up what the build needs, builds, and runs the game on the sample content, played
# from launch by the automatic player (pass e.g. --stages N, --data-dir DIR, --seed S).
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
bubble_install_deps
bubble_build -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF -- --target bubble-desktop
exec build/bin/bubble-desktop --content content --autoplay "$@"
