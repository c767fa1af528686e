#!/usr/bin/env bash
# Runs every fuzz target of a FUZZ build side by side for N seconds, starting from the
# committed corpus (tests/fuzz/corpus/<target>); new inputs go to a scratch folder.
# A crash, leak or sanitizer report fails the run and leaves the input in
# BUILD/fuzz-artifacts/.   tools/fuzz.sh [BUILD] [SECONDS]   (default build-san, 20 or $FUZZ_SECONDS)
# The mutations start from a fixed seed ($FUZZ_SEED, default 1), so a run that finds
# something can be replayed; FUZZ_SEED=0 lets each run pick its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-san}"
seconds="${2:-${FUZZ_SECONDS:-20}}"
artifacts="$build/fuzz-artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

targets=()
for bin in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$bin" ] && [ -f "$bin" ] && targets+=("$(basename "$bin")")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/tests/fuzz" >&2
  exit 1
fi

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  "$build/tests/fuzz/$t" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work/$t" "$root/tests/fuzz/corpus/$t" \
    >"$work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -1)"
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "fuzz $t: FAILED after ${runs:-?} runs (exit $rc); input kept in $artifacts/"
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$work/$t.log" | head -20 || true
  else
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s, no crash"
  fi
done
exit "$failed"
