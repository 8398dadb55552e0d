#!/usr/bin/env bash
# Compiles the project's translation units of the build's compile database
# (build/compile_commands.json, written by the configure step) with clang,
# syntax only and in parallel, so that code only gcc accepts fails the run:
# the framework, the product, the tools, the benchmarks and the fuzz targets,
# which is what a clang (libFuzzer) build compiles. The toolkit's own sources
# and the GoogleTest suites are left out (the suites would make the pass six
# times as long). Override the compiler with CLANG_CXX and the number of
# parallel compiles with CLANG_CHECK_JOBS (else JOBS, else one per core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
database="$build/compile_commands.json"
compiler="${CLANG_CXX:-clang++}"
jobs="${CLANG_CHECK_JOBS:-${JOBS:-$(nproc)}}"

if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "clang-check: the number of jobs must be a whole number, 1 or more (it is \"$jobs\")" >&2
  exit 2
fi

if ! command -v "$compiler" >/dev/null; then
  echo "clang-check: $compiler not found" >&2
  exit 1
fi

if [ ! -f "$database" ]; then
  echo "clang-check: $database is missing (configure the build first)" >&2
  exit 1
fi

# the sources the database was made from
sources=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)

exec python3 - "$database" "$compiler" "$jobs" "${sources:-$root}" <<'EOF'
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import time

database, compiler, jobs, root = sys.argv[1], sys.argv[2], max(1, int(sys.argv[3])), sys.argv[4]
tests, fuzz = root + "/tests/", root + "/tests/fuzz/"

# gcc options clang does not know, with whether they take the next argument
gcc_only = {"-fno-semantic-interposition": False, "-fconcepts": False, "-fno-gnu-unique": False,
            "-fstack-clash-protection": False, "-fcf-protection": False, "-flto-partition": True}
gcc_only_prefixes = ("-flto=", "-fuse-linker-plugin", "-fmax-errors=", "-fno-tree-", "-ftree-", "-fopt-info")


def is_checked(entry, arguments):
    name = entry["file"]
    output = arguments[arguments.index("-o") + 1] if "-o" in arguments else ""

    if not name.endswith((".cpp", ".cxx", ".cc")) or name.startswith("/usr/") or "runa_juce.dir" in output:
        return False

    # sources the build generates exist once it has run
    if not os.path.isfile(os.path.join(entry["directory"], name)):
        return False

    return not name.startswith(tests) or name.startswith(fuzz)


def clang_arguments(arguments):
    result = [compiler]
    skip = False

    for a in arguments[1:]:
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif a in ("-c", "-MD", "-MMD") or a.startswith(gcc_only_prefixes):
            pass
        elif a in gcc_only:
            skip = gcc_only[a]
        else:
            result.append(a)

    return result + ["-fsyntax-only", "-w"]


with open(database) as f:
    entries = json.load(f)

checks = []

for e in entries:
    arguments = e["arguments"] if "arguments" in e else shlex.split(e["command"])

    if is_checked(e, arguments):
        checks.append((e["file"], e["directory"], clang_arguments(arguments)))


def run(check):
    name, directory, arguments = check
    p = subprocess.run(arguments, cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, errors="replace")
    return name, p.returncode, p.stdout


start = time.monotonic()
failed = []

with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, code, output in pool.map(run, checks):
        if code != 0:
            failed.append(name)
            sys.stdout.write(output)

seconds = time.monotonic() - start

for name in failed:
    print("clang-check: FAILED " + name)

print("clang-check: %d translation units, %d failed, %.0f s" % (len(checks), len(failed), seconds))
sys.exit(1 if failed or not checks else 0)
EOF
