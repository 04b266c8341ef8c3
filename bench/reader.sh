#!/usr/bin/env bash
# Times the coordinate reader on large inputs against dd reading the same
# file with 512-byte reads, and reports the reader's peak memory.
#   bench/reader.sh [build-dir]      (default: build)
set -euo pipefail
build=${1:-build}
reader="$build/bench/read_coordinates"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$((64 * 1024 * 1024))

# 64 MiB of blanks (lines of 79 spaces), then answers; and a mantissa of a
# 1 and 64 Mi zeros, with the exponent that brings it back to 1.
{ yes "$(printf '%79s' '')" || true; } | head -c "$size" > "$work/whitespace"
echo "1 2 4 6" >> "$work/whitespace"
{ printf 1; head -c "$size" /dev/zero | tr '\0' 0; printf 'e-%d\n' "$size"; } > "$work/digits"

# Best of five wall-clock runs, in seconds.
best() {
  local best_time=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best_time=$(awk -v s="$start" -v e="$end" -v b="$best_time" \
      'BEGIN { t = e - s; if (b == "" || t < b) print t; else print b }')
  done
  echo "$best_time"
}

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

for input in whitespace digits; do
  file="$work/$input"
  dd_time=$(best dd if="$file" of=/dev/null bs=512)
  reader_time=$(best sh -c "'$reader' < '$file'")
  ratio=$(awk -v r="$reader_time" -v d="$dd_time" 'BEGIN { print r / d }')
  printf '%-10s dd bs=512 %.3f s   reader %.3f s   ratio %.2f   reader peak %s KiB   values: %s\n' \
    "$input" "$dd_time" "$reader_time" "$ratio" "$(peak_kib "$reader" < "$file")" \
    "$("$reader" < "$file" | tr '\n' ' ')"
done
# For scale: the peak memory of the reader on a one-line input.
printf 'short      reader peak %s KiB\n' "$(echo '1 2 4 6' | peak_kib "$reader")"
