#!/usr/bin/env python3
"""Lists the functions of the framework and the product that no shipped program calls.

    python3 scripts/uncalled-functions.py                  configure and build build-sweep/, then list
    python3 scripts/uncalled-functions.py --no-build       list from the last build of build-sweep/
    python3 scripts/uncalled-functions.py --build-dir DIR --jobs 4

The shipped programs (the plug-in bundle, the standalone application, the
tools, the resource generator and the web view's host program) are built in
a build folder of their own: tests and benchmarks off, no optimisation (no
call is inlined away), every function and every piece of data in a section
of its own, every inline and static function emitted, line tables (-g1).
Each program is linked with --gc-sections, so the linker drops every section
that nothing reachable from the program's entry points, exported symbols,
static constructors and kept tables (vtables, script method tables, factory
registrations) refers to. A function of the layers below that an object file
defines and no linked program keeps is printed, one line each:

    <layer> <TAB> <file>:<line> <TAB> <name>

and a count per layer goes to stderr. A function is the place of its
definition: the constructor and destructor variants and the template
instances of one definition count as one, and a lambda goes with the
function around it. Left out: functions expanded at every call even without
optimisation (forcedinline, always_inline), whose calls the linker never
sees. Templates are seen only where some object instantiates them, so a
member of a class template that nothing instantiates is not listed; a
constexpr function used only in constant expressions is listed.

Each listed function is then triaged by hand, by what it does and not only
by its name:
    (a) the design names it or describes what it does (an interface for
        outside callers, an operation of its class): keep it;
    (b) a step of the design says something calls it: wire it in there,
        with a test of the caller;
    (c) the design asks for it nowhere and nothing needs it: remove it (a
        call inside an assertion is a need, though this build drops it);
    (d) its caller is a view the product does not open: keep it, and the
        README's "does not do" names that view.

The first build is cold (some 15 minutes at 4 jobs, about 5 GB) and does not
use the compiler cache; later runs rebuild what changed. Reading the objects
and programs takes some 7 minutes. CI does not run it.
"""

import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import stat
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The layers whose functions are listed, in the order of docs/ARCHITECTURE.md.
LAYERS = ["core", "modules", "frontend", "resources", "weavenet", "product", "scripting", "ui", "css", "dialogs",
          "markdown", "editors"]

FLAGS = "-O0 -g1 -ffunction-sections -fdata-sections -fkeep-inline-functions -fkeep-static-functions"
LINK_FLAGS = "-Wl,--gc-sections"

# Linked programs are executables and the plug-in's module (archives are inputs only).
PROGRAM_SUFFIXES = (".so",)

# Symbols that are not functions of the source (thunks, static set-up) or that
# belong to the function around them.
SKIPPED = re.compile(r"\{lambda|\bthunk to |^_GLOBAL__|__static_initialization_and_destruction|^__cxx_global_var_init|"
                     r"^(typeinfo|vtable|VTT|guard variable|construction vtable) ")

# Functions the compiler expands at every call.
ALWAYS_INLINE = re.compile(r"\bforcedinline\b|always_inline")


def configure(build, jobs):
    os.makedirs(build, exist_ok=True)
    wrapper = os.path.join(build, "sweep-c++")
    with open(wrapper, "w") as out:
        # the flags come last, after the build type's and the toolkit's own -O levels
        out.write('#!/bin/sh\nexec %s "$@" %s\n' % (shutil.which("c++") or "c++", FLAGS))
    os.chmod(wrapper, os.stat(wrapper).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DCMAKE_CXX_COMPILER=" + wrapper, "-DRUNA_BUILD_TESTS=OFF", "-DRUNA_BUILD_BENCHMARKS=OFF",
                        "-DCMAKE_EXE_LINKER_FLAGS=" + LINK_FLAGS, "-DCMAKE_SHARED_LINKER_FLAGS=" + LINK_FLAGS,
                        "-DCMAKE_MODULE_LINKER_FLAGS=" + LINK_FLAGS], check=True, stdout=sys.stderr)
    env = dict(os.environ, CCACHE_DISABLE="1")
    subprocess.run(["cmake", "--build", build, "--parallel", str(jobs)], check=True, env=env, stdout=sys.stderr)


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def find_files(build):
    objects, programs = [], []
    for folder, dirs, files in os.walk(build):
        # not the configure step's probes (CMakeFiles/<version>, CMakeScratch) nor the toolkit's
        # objects, which define none of our functions
        dirs[:] = [d for d in dirs if not re.match(r"^(\d+\.\d+.*|CMakeScratch|CMakeTmp|runa_juce\.dir)$", d)]
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".o"):
                objects.append(path)
            elif os.path.islink(path):
                continue
            elif (name.endswith(PROGRAM_SUFFIXES) or os.access(path, os.X_OK)) and is_elf(path):
                programs.append(path)
    return objects, programs


OBJECT_LINE = re.compile(r"^[0-9a-f]+ [TtWw] (\S+)\t(/[^\t]*):(\d+)$")
PROGRAM_LINE = re.compile(r"^([0-9a-f]+) [TtWw] (\S+)$")


def our_file(file):
    """The path below the checkout when the file is of a listed layer, else None."""
    file = os.path.normpath(file)
    prefix = ROOT + os.sep
    if not file.startswith(prefix):
        return None
    relative = file[len(prefix):]
    return relative if relative.split(os.sep, 1)[0] in LAYERS else None


def object_functions(path):
    """(symbol, file, line) of the functions the object defines in our layers."""
    text = subprocess.run(["nm", "-l", "--defined-only", path], capture_output=True, text=True,
                          errors="replace").stdout
    result = []
    for line in text.splitlines():
        m = OBJECT_LINE.match(line)
        if m:
            relative = our_file(m.group(2))
            if relative is not None:
                result.append((m.group(1), relative, int(m.group(3))))
    return result


def program_symbols(path):
    """symbol -> addresses of the functions the linked program kept."""
    text = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True, errors="replace").stdout
    result = collections.defaultdict(list)
    for line in text.splitlines():
        m = PROGRAM_LINE.match(line)
        if m:
            result[m.group(2)].append(m.group(1))
    return result


def place_by_address(path, symbols, places):
    """The places of the symbols the program holds at the given addresses: the
    address's line (a line inside the function) picks the candidate place of
    the same file that starts last before it."""
    if not symbols:
        return set()
    text = subprocess.run(["addr2line", "-e", path], input="\n".join(a for _, a in symbols), capture_output=True,
                          text=True, errors="replace").stdout
    result = set()
    for (symbol, _), line in zip(symbols, text.splitlines()):
        file, _, number = line.rpartition(":")
        number = number.split(" ", 1)[0]
        relative = our_file(file) if number.isdigit() else None
        candidates = [p for p in places[symbol] if p[0] == relative and p[1] <= int(number)] if relative else []
        if candidates:
            result.add(max(candidates, key=lambda p: p[1]))
    return result


def demangle(symbols):
    symbols = sorted(symbols)
    text = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True).stdout
    return dict(zip(symbols, text.splitlines()))


def analyse(build, jobs):
    """The functions of our layers by place, the places some program keeps, and the programs."""
    objects, programs = find_files(build)
    if not programs:
        sys.exit("uncalled-functions: no linked program in %s" % build)

    # a function is its definition's place; a symbol that names several places
    # (functions of internal linkage in different files) is placed by its address
    defined = collections.defaultdict(set)
    places = collections.defaultdict(set)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for found in pool.map(object_functions, objects):
            for symbol, file, number in found:
                defined[(file, number)].add(symbol)
                places[symbol].add((file, number))

        def kept_by(program):
            kept, ambiguous = set(), []
            for symbol, addresses in program_symbols(program).items():
                where = places.get(symbol)
                if where is None:
                    continue
                if len(where) == 1:
                    kept |= where
                else:
                    ambiguous += [(symbol, a) for a in addresses]
            return kept | place_by_address(program, ambiguous, places)

        kept = set()
        for found in pool.map(kept_by, programs):
            kept |= found

    names = demangle(set().union(*defined.values()))
    for key in list(defined):
        shown = {names.get(symbol, symbol) for symbol in defined[key]}
        shown = {name for name in shown if not SKIPPED.search(name)}
        if shown:
            defined[key] = shown
        else:
            del defined[key]

    # a function the compiler expands at every call, even without optimisation,
    # leaves no call for the linker to see
    lines = {}
    for key in list(defined):
        file, number = key
        if file not in lines:
            with open(os.path.join(ROOT, file), errors="replace") as f:
                lines[file] = f.read().split("\n")
        if ALWAYS_INLINE.search(" ".join(lines[file][max(0, number - 2):number])):
            del defined[key]

    return defined, kept, programs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-sweep"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)

    if not args.no_build:
        configure(build, args.jobs)

    defined, kept, programs = analyse(build, args.jobs)
    counts = collections.Counter()
    for (file, number) in sorted(set(defined) - kept):
        layer = file.split(os.sep, 1)[0]
        counts[layer] += 1
        print("%s\t%s:%d\t%s" % (layer, file, number, min(defined[(file, number)], key=len)))

    print("programs: %s" % " ".join(sorted(os.path.relpath(p, build) for p in programs)), file=sys.stderr)
    for layer in LAYERS:
        print("%-10s %6d" % (layer, counts[layer]), file=sys.stderr)
    print("%-10s %6d" % ("total", sum(counts.values())), file=sys.stderr)


if __name__ == "__main__":
    main()
