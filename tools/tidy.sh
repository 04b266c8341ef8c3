#!/usr/bin/env bash
# clang-tidy over the program's sources (src/) that a build compiles, with
# that build's compile database, whichever system the build is for: the
# native builds, and the Windows, DOS and web builds with their own target
# and headers.  Fails on any finding, and when the database names no
# source of src/ at all (or none of those asked for), so that a run never
# passes by checking nothing.
#   tools/tidy.sh [BUILD_DIR [SOURCE...]]
#                 BUILD_DIR  default: build-clang-debug, asserts on
#                 SOURCE     only these sources of src/ (paths from the
#                            project's root, e.g. src/console/console_web.cpp)
#                            and the headers of src/ they include; default:
#                            every source of src/ that the build compiles
#
# A GCC build's database (the Windows and DOS cross compilers) is first
# made one that clang reads as GCC compiled, in BUILD_DIR/tidy/: each
# command with --target= the compiler's own (-dumpmachine), its own -I,
# -isystem and -idirafter options as they stand (the project's folders stay
# -I: clang-tidy says nothing of a system header, and src/'s headers must
# be checked), then the system's header directories that the compiler
# searches with that command's other options, in its order, as -isystem
# (with clang's builtin headers in place of GCC's own: stddef.h, stdint.h
# and the like are the compiler's part), and without the options that clang
# does not know (it stops at them: GCC's optimisation switches).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang-debug}
shift || true
database="$build/compile_commands.json"
[ -f "$database" ] || { echo "no $database: configure first (cmake --preset clang-debug)"; exit 1; }
# The database names files by their real path; the pattern is those paths,
# escaped, since run-clang-tidy takes a regular expression.
root="$(pwd -P)/"
src="${root}src/"
pattern=$(python3 -c 'import re, sys
root, src, asked = sys.argv[1], sys.argv[2], sys.argv[3:]
if asked:
    print("^(" + "|".join(re.escape(root + a) for a in asked) + ")$")
else:
    print("^" + re.escape(src))' "$root" "$src" "$@")
sources=$(python3 -c 'import json, re, sys
print(sum(bool(re.match(sys.argv[2], e["file"])) for e in json.load(open(sys.argv[1]))))' "$database" "$pattern")
[ "$sources" -gt 0 ] || { echo "$database compiles no file of $src${*:+ among $*}"; exit 1; }
[ $# = 0 ] || [ "$sources" = $# ] || { echo "$database compiles $sources of the $# sources asked for: $*"; exit 1; }

checked=$build
if ! python3 -c 'import json, os, sys
sys.exit("clang" not in os.path.basename(json.load(open(sys.argv[1]))[0]["command"].split()[0]))' "$database"; then
  checked=$build/tidy
  mkdir -p "$checked"
  python3 - "$database" "$checked/compile_commands.json" "$(clang++ -print-resource-dir)/include" <<'EOF'
import functools, json, os, re, shlex, subprocess, sys

database, converted, clang_builtins = sys.argv[1:]

# GCC's own headers: lib/gcc*/<target>/<version>/include and include-fixed.
gcc_builtin = re.compile(r"/lib/gcc[^/]*/[^/]+/[^/]+/include(-fixed)?$")

def system_search_path(arguments, directory):
    """The system's header directories, in order, that GCC searches with these
    options: those of the compiler and the target, not those that the
    command names itself (-I, -isystem, -idirafter, in a response file too),
    which the converted command keeps as they stand."""
    options = [a for a in arguments[1:] if a.startswith(("-m", "-f", "-std", "-nostd"))]
    trace = subprocess.run([arguments[0], *options, "-xc++", "-E", "-v", "-"], cwd=directory, input="",
                           capture_output=True, text=True, check=True).stderr
    listed = trace.split("#include <...> search starts here:\n")[1].split("End of search list.")[0]
    found, builtins_placed = [], False
    for line in listed.splitlines():
        path = os.path.realpath(line.strip())
        if gcc_builtin.search(path):
            if not builtins_placed:
                found.append(clang_builtins)
            builtins_placed = True
        else:
            found.append(path)
    return found

@functools.lru_cache(maxsize=None)
def clang_knows(option, target):
    """Whether clang takes the option silently, for this target."""
    run = subprocess.run(["clang++", f"--target={target}", option, "-fsyntax-only", "-xc++", "-"], input="",
                         capture_output=True, text=True)
    return run.returncode == 0 and not run.stderr

entries = []
for entry in json.load(open(database)):
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    target = subprocess.run([arguments[0], "-dumpmachine"], capture_output=True, text=True, check=True).stdout.strip()
    kept = [a for a in arguments[1:] if not a.startswith(("-f", "-m")) or clang_knows(a, target)]
    # After the command's own -isystem options, as GCC searches them.
    headers = [f"-isystem{d}" for d in system_search_path(arguments, entry["directory"])]
    entries.append({"directory": entry["directory"], "file": entry["file"],
                    "arguments": ["clang++", f"--target={target}", "-nostdinc", *kept, *headers]})
json.dump(entries, open(converted, "w"), indent=1)
EOF
fi

echo "clang-tidy over the $sources sources of $src that $build compiles${*:+, of those asked for}"
# With NDEBUG undefined, as in clang-debug: the analyzer knows every
# contract from its assert also where the build leaves them out.
run-clang-tidy -quiet -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -extra-arg=-UNDEBUG -p "$checked" "$pattern"
