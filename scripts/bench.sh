#!/usr/bin/env bash
# Runs every benchmark program that the build produced, then the idle-cost window.
set -euo pipefail
dir="$1"
found=0
for b in "$dir"/bench/bench-*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
if [ -x "$dir/bench/idle-cost" ]; then
  found=1
  echo "== idle-cost"
  "$dir/bench/idle-cost"
fi
[ $found -eq 1 ] || echo "no benchmarks built"
