#!/usr/bin/env bash
# The committed content is what the generators write: regenerates it into a temporary
# folder and compares. Exit 77 (skipped) without python3.
set -euo pipefail
command -v python3 > /dev/null || { echo "python3 not found: skipped"; exit 77; }
repo="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$repo/tools/regen.sh" "$out" > /dev/null
if ! diff -r "$repo/content" "$out"; then
  echo "content/ differs from what tools/regen.sh writes: change the generator (or list a new hand-made" \
       "file in tools/handmade.txt) and run tools/regen.sh"
  exit 1
fi
