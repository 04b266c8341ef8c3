#!/usr/bin/env bash
# Times the coordinate reader on large inputs against dd reading the same
# file with 512-byte reads, in pairs, and reports the reader's peak memory.
#   bench/reader.sh [build-dir]      (default: build)
# PAIRS (default 9, at least 7) sets the number of pairs; CPUS, a list for
# taskset -c such as 0,1, pins both programs to those processors.
#
# Each pair runs dd and the reader one after the other, in alternating
# order, and gives one ratio: reader time over dd time.  The ratios' median
# is the figure; their lowest and highest show how much the load of the
# machine moved them.  A pair shares the machine's state of the moment,
# which separate best-of-n runs do not.
set -euo pipefail
build=${1:-build}
pairs=${PAIRS:-9}
if ! [[ $pairs =~ ^[0-9]+$ ]] || [ "$pairs" -lt 7 ]; then
  echo "PAIRS must be a whole number, at least 7" >&2
  exit 2
fi
reader="$build/bench/read_coordinates"
pin=()
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS"); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$((64 * 1024 * 1024))

# 64 MiB of blanks (lines of 79 spaces), then answers; and a mantissa of a
# 1 and 64 Mi zeros, with the exponent that brings it back to 1.
{ yes "$(printf '%79s' '')" || true; } | head -c "$size" > "$work/whitespace"
echo "1 2 4 6" >> "$work/whitespace"
{ printf 1; head -c "$size" /dev/zero | tr '\0' 0; printf 'e-%d\n' "$size"; } > "$work/digits"

# The wall-clock time of one run of a command reading $file, in seconds.
seconds() {
  local start=$EPOCHREALTIME
  "${pin[@]}" "$@" < "$file" > /dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

printf 'pairs: %d; pinned to: %s; load average: %s\n' "$pairs" "${CPUS:-no}" "$(cut -d' ' -f1-3 /proc/loadavg)"
for input in whitespace digits; do
  file="$work/$input"
  # One run of each first, so that every timed run finds the file cached.
  seconds dd of=/dev/null bs=512 > /dev/null
  seconds "$reader" > /dev/null
  : > "$work/pairs"
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      dd_time=$(seconds dd of=/dev/null bs=512)
      reader_time=$(seconds "$reader")
    else
      reader_time=$(seconds "$reader")
      dd_time=$(seconds dd of=/dev/null bs=512)
    fi
    echo "$dd_time $reader_time" >> "$work/pairs"
  done
  dd_median=$(cut -d' ' -f1 "$work/pairs" | median)
  reader_median=$(cut -d' ' -f2 "$work/pairs" | median)
  awk '{ print $2 / $1 }' "$work/pairs" | sort -g > "$work/ratios"
  printf '%-10s dd bs=512 %.3f s   reader %.3f s   ratio %.2f (%.2f to %.2f)   reader peak %s KiB   values: %s\n' \
    "$input" "$dd_median" "$reader_median" "$(median < "$work/ratios")" \
    "$(head -n 1 "$work/ratios")" "$(tail -n 1 "$work/ratios")" \
    "$(peak_kib "$reader" < "$file")" "$("$reader" < "$file" | tr '\n' ' ')"
done
# For scale: the peak memory of the reader on a one-line input.
printf 'short      reader peak %s KiB\n' "$(echo '1 2 4 6' | peak_kib "$reader")"
