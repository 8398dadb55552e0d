#!/usr/bin/env bash
# Compiles every project translation unit of the build's compile database
# (build/compile_commands.json, written by the configure step) with clang,
# syntax only and in parallel, so that code only gcc accepts fails the run.
# The toolkit's own sources are left out. Override the compiler with
# CLANG_CXX and the number of parallel compiles with CLANG_CHECK_JOBS.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
database="$build/compile_commands.json"
compiler="${CLANG_CXX:-clang++}"
jobs="${CLANG_CHECK_JOBS:-$(nproc)}"

if ! command -v "$compiler" >/dev/null; then
  echo "clang-check: $compiler not found" >&2
  exit 1
fi

if [ ! -f "$database" ]; then
  echo "clang-check: $database is missing (configure the build first)" >&2
  exit 1
fi

exec python3 - "$database" "$compiler" "$jobs" <<'EOF'
import concurrent.futures
import json
import shlex
import subprocess
import sys
import time

database, compiler, jobs = sys.argv[1], sys.argv[2], max(1, int(sys.argv[3]))

# gcc options clang does not know, with whether they take the next argument
gcc_only = {"-fno-semantic-interposition": False, "-fconcepts": False, "-fno-gnu-unique": False,
            "-fstack-clash-protection": False, "-fcf-protection": False, "-flto-partition": True}
gcc_only_prefixes = ("-flto=", "-fuse-linker-plugin", "-fmax-errors=", "-fno-tree-", "-ftree-", "-fopt-info")


def is_toolkit(entry, arguments):
    output = arguments[arguments.index("-o") + 1] if "-o" in arguments else ""
    return entry["file"].startswith("/usr/") or "runa_juce.dir" in output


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

    if e["file"].endswith((".cpp", ".cxx", ".cc")) and not is_toolkit(e, arguments):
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
