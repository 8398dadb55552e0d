#!/usr/bin/env python3
"""Checks the include lines of our sources against the layer order.

A file includes from its own layer and the layers before it in LAYERS. An
include of a later layer fails unless scripts/layer-exceptions.txt names it
(a meeting point: including folder or file, included header, reason). Two
files that include each other, or a longer loop of includes, fail too, and so
does an exception line that no include uses any more.

    python3 scripts/check-layers.py            check the tree, exit 1 on a fault
    python3 scripts/check-layers.py --list     print every include of a later layer
"""

import argparse
import os
import re
import sys

# The layout folders in the order of the layout table of docs/ARCHITECTURE.md;
# folders of one entry form one layer.
LAYERS = [
    ["core"],
    ["modules"],
    ["frontend"],
    ["resources"],
    ["weavenet"],
    ["product"],
    ["scripting"],
    ["ui"],
    ["css", "dialogs", "markdown"],
    ["editors"],
    ["tests"],
    ["bench"],
    ["tools"],
]

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".cpp", ".cc", ".cxx", ".c", ".inl", ".ipp", ".mm")
EXCEPTIONS_FILE = os.path.join("scripts", "layer-exceptions.txt")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_index():
    index = {}
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            index[folder] = rank
    return index


def layer_name(rank):
    return "/".join(f + "/" for f in LAYERS[rank])


def source_files(root, ranks):
    """Yields the repository-relative paths of the sources, sorted."""
    found = []
    for folder in ranks:
        top = os.path.join(root, folder)
        for current, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(current, name), root)
                    found.append(path.replace(os.sep, "/"))
    return sorted(found)


def read_includes(root, path):
    """Gives (line number, include text) for each quoted include outside comments."""
    result = []
    in_block = False
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            text = line
            if in_block:
                end = text.find("*/")
                if end < 0:
                    continue
                text = text[end + 2:]
                in_block = False
            match = INCLUDE_LINE.match(text)
            if match:
                result.append((number, match.group(1)))
                continue
            start = text.find("/*")
            if start >= 0 and text.find("*/", start + 2) < 0 and "//" not in text[:start]:
                in_block = True
    return result


def resolve(root, path, included, known):
    """The repository path an include names: from the root first, then beside the file."""
    candidates = [included, os.path.join(os.path.dirname(path), included)]
    for candidate in candidates:
        normal = os.path.normpath(candidate).replace(os.sep, "/")
        if normal in known or os.path.isfile(os.path.join(root, normal)):
            return normal
    return None


class Exceptions:
    """The allow-list: one meeting point a line, '<from> <header> <reason>'."""

    def __init__(self, path):
        self.path = path
        self.entries = []  # (line, including, included, reason)
        self.errors = []
        if not os.path.isfile(path):
            return
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                fields = text.split(None, 2)
                if len(fields) < 3:
                    self.errors.append(f"{path}:{number}: needs the including folder or file, "
                                       "the included header and a reason")
                    continue
                self.entries.append((number, fields[0], fields[1], fields[2]))
        self.used = set()

    def allows(self, path, included):
        for entry in self.entries:
            number, source, header, _ = entry
            if header != included:
                continue
            if path == source or path.startswith(source.rstrip("/") + "/"):
                self.used.add(number)
                return True
        return False

    def unused(self):
        return [e for e in self.entries if e[0] not in self.used]


def find_loops(graph):
    """Strongly connected groups of more than one file (Tarjan, iterative)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    groups = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in graph:
                    continue
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def loop_path(graph, group):
    """One loop through the group's first file, as a list of files."""
    members = set(group)
    first = group[0]
    previous = {first: None}
    queue = [first]
    while queue:
        node = queue.pop(0)
        for child in sorted(graph[node]):
            if child == first:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [first]
            if child in members and child not in previous:
                previous[child] = node
                queue.append(child)
    return group


def check(root, exceptions_path, list_only=False, out=sys.stdout):
    ranks = layer_index()
    files = source_files(root, ranks)
    known = set(files)
    exceptions = Exceptions(exceptions_path)
    faults = list(exceptions.errors)
    upward = []
    graph = {path: set() for path in files}
    lines = {}

    for path in files:
        own = ranks[path.split("/", 1)[0]]
        for number, included in read_includes(root, path):
            target = resolve(root, path, included, known)
            name = target if target is not None else included
            top = name.split("/", 1)[0]
            if target is not None and target in graph:
                graph[path].add(target)
                lines.setdefault((path, target), number)
            if top not in ranks or ranks[top] <= own:
                continue
            upward.append((path, number, name))
            if list_only or exceptions.allows(path, name):
                continue
            faults.append(f"{path}:{number}: #include \"{included}\" reaches {layer_name(ranks[top])} "
                          f"from the earlier layer {layer_name(own)}: forward-declare what it needs, "
                          f"move an interface down into {layer_name(own)}, or add the meeting point "
                          f"to {EXCEPTIONS_FILE} with its reason")

    if list_only:
        for path, number, name in upward:
            print(f"{path}:{number}: {name}", file=out)
        print(f"{len(upward)} includes of a later layer", file=out)
        return 0

    shown = os.path.relpath(exceptions_path, root)
    if shown.startswith(".."):
        shown = exceptions_path
    for number, source, header, _ in exceptions.unused():
        faults.append(f"{shown}:{number}: no include of {header} from {source} is left: "
                      "remove the line")

    for group in find_loops(graph):
        loop = loop_path(graph, group)
        steps = " -> ".join(f"{a} (line {lines[(a, b)]})" for a, b in zip(loop, loop[1:])) + f" -> {loop[-1]}"
        what = "include each other" if len(group) == 2 else f"include each other in a loop of {len(group)} files"
        faults.append(f"{group[0]}: {' and '.join(group) if len(group) == 2 else ', '.join(group)} {what}: "
                      f"{steps}; forward-declare one side or move the shared piece into a header of its own")

    for fault in faults:
        print(fault, file=out)
    allowed = len(upward) - sum(1 for f in faults if "reaches" in f)
    print(f"{len(files)} files, {len(upward)} includes of a later layer ({allowed} allowed), "
          f"{len(exceptions.entries)} exception lines, {len(faults)} faults", file=out)
    return 1 if faults else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks includes against the layer order.")
    parser.add_argument("--root", default=os.path.dirname(here), help="the repository root")
    parser.add_argument("--exceptions", help="the allow-list (default: <root>/" + EXCEPTIONS_FILE + ")")
    parser.add_argument("--list", action="store_true", help="print every include of a later layer and stop")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    exceptions = args.exceptions or os.path.join(root, EXCEPTIONS_FILE)
    return check(root, exceptions, list_only=args.list)


if __name__ == "__main__":
    sys.exit(main())
