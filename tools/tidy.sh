#!/usr/bin/env bash
# clang-tidy over the program's sources (src/) that a build compiles, with
# that build's compile database; fails on any finding, and when the database
# names no source of src/ at all, so that a run never passes by checking
# nothing.
#   tools/tidy.sh [BUILD_DIR]      (default: build-clang-debug, asserts on)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang-debug}
database="$build/compile_commands.json"
[ -f "$database" ] || { echo "no $database: configure first (cmake --preset clang-debug)"; exit 1; }
# The database names files by their real path; the pattern is that path,
# escaped, since run-clang-tidy takes a regular expression.
src="$(pwd -P)/src/"
sources=$(python3 -c 'import json, sys
print(sum(e["file"].startswith(sys.argv[2]) for e in json.load(open(sys.argv[1]))))' "$database" "$src")
[ "$sources" -gt 0 ] || { echo "$database compiles no file of $src"; exit 1; }
echo "clang-tidy over the $sources sources of $src that $build compiles"
pattern=$(python3 -c 'import re, sys; print("^" + re.escape(sys.argv[1]))' "$src")
run-clang-tidy -quiet -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -p "$build" "$pattern"
