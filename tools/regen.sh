#!/usr/bin/env bash
# Writes the whole sample content into OUT (default: content/):
#   tools/regen.sh [OUT]
# The hand-made files listed in tools/handmade.txt are copied from content/; every other
# file comes from a generator: each tools/make_*.py runs as `make_X.py --content OUT`.
# The layout generators (make_*_layouts.py) run after the others because they check the
# frames, pictures and particle files they name against what the others wrote; the rest
# run in name order (make_levels writes the chapter tables make_sheets reads).
set -euo pipefail
tools="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$tools")"
out="${1:-$repo/content}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [ "$out" != "$repo/content" ]; then
  while IFS= read -r rel; do
    case "$rel" in "" | "#"*) continue ;; esac
    mkdir -p "$out/$(dirname "$rel")"
    cp "$repo/content/$rel" "$out/$rel"
  done < "$tools/handmade.txt"
fi

first=()
last=()
for g in "$tools"/make_*.py; do
  case "$g" in
    *_layouts.py) last+=("$g") ;;
    *) first+=("$g") ;;
  esac
done
for g in "${first[@]}" "${last[@]}"; do
  echo "$(basename "$g")"
  python3 "$g" --content "$out" > /dev/null
done
