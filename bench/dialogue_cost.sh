#!/usr/bin/env bash
# Counts the CPU instructions of a whole redirected run of distancia and of
# a plain C program doing the same dialogue with stdio, with callgrind.
#   bench/dialogue_cost.sh [build-dir]      (default: build)
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 "$here/dialogue_reference.c" -o "$work/reference" -lm
printf '1\n2\n4\n6\n' > "$work/input"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" \
    < "$work/input" > /dev/null 2> "$work/valgrind.log"
  sed -n 's/.*refs: *//p' "$work/valgrind.log" | tr -d ,
}

ours=$(instructions "$build/distancia")
reference=$(instructions "$work/reference")
printf 'distancia      %9d instructions\n' "$ours"
printf 'C with stdio   %9d instructions\n' "$reference"
awk -v a="$ours" -v b="$reference" 'BEGIN { printf "ratio          %9.2f\n", a / b }'
