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

# 64 MiB of blanks (spaces, with a line end every 80 characters), then answers.
python3 - "$work" "$size" <<'PY'
import sys
work, size = sys.argv[1], int(sys.argv[2])
line = " " * 79 + "\n"
with open(f"{work}/whitespace", "w") as f:
    f.write(line * (size // 80) + " " * (size % 80) + "1 2 4 6\n")
with open(f"{work}/digits", "w") as f:
    f.write("1" + "0" * size + f"e-{size}\n")
PY

# Best of five wall-clock runs, in seconds.
best() {
  local best_time=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best_time=$(echo "$end - $start" | bc -l | awk -v b="$best_time" '{ if (b == "" || $1 < b) print $1; else print b }')
  done
  echo "$best_time"
}

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

for input in whitespace digits; do
  file="$work/$input"
  dd_time=$(best dd if="$file" of=/dev/null bs=512)
  reader_time=$(best sh -c "'$reader' < '$file'")
  ratio=$(echo "$reader_time / $dd_time" | bc -l)
  printf '%-10s dd bs=512 %.3f s   reader %.3f s   ratio %.2f   reader peak %s KiB   values: %s\n' \
    "$input" "$dd_time" "$reader_time" "$ratio" "$(peak_kib "$reader" < "$file")" \
    "$("$reader" < "$file" | tr '\n' ' ')"
done
# For scale: the peak memory of the reader on a one-line input.
printf 'short      reader peak %s KiB\n' "$(echo '1 2 4 6' | peak_kib "$reader")"
