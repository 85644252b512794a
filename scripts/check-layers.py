#!/usr/bin/env python3
"""Checks that every include in src/ points at the same floor or one below it, that the files
(a header and its source counted as one) include each other in no circle, and that no two
folders include each other.

Floors, lowest first:
  0 platform
  1 record (the status record and its parts: the vocabulary every subsystem fills in)
  2 the subsystems, on sub-floors of their own, lowest first:
      2.0 agents (which processes are agents, their session files, when they were last busy)
      2.1 process, workspace
      2.2 machine
      2.3 cloud
      2.4 jobs
      2.5 awake
      2.6 analytics
  3 status, explain
  4 app (the model and its services)
  5 ui (the views, and the files that build windows or pictures)
  6 gallery
  7 main.cpp (the entry point)

A folder is the first part of a path under src/ (ui/panel is part of ui). Two folders that
include each other are one thing split in two, whatever their floors say; the one pair allowed
is listed in ALLOWED_PAIRS with its reason.

Prints one line per offending include ("file:line: includes X (floor a above floor b)"), per
circle (followed by the include lines that close it) and per pair of folders that include each
other (followed by the first include each way), and exits 1 when there is any.
`--root DIR` checks another tree laid out like src/ (the checker's own test uses a small one).
`--baseline FILE` lists accepted lines (one per line, as printed); they are reported as known
and do not fail the check.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
# The subsystems' sub-floors, lowest first: a folder may include its own sub-floor and those
# below. Shared vocabulary sits below its users (the agents below the sampler that groups their
# processes); a small helper two subsystems share moves down to the lowest sub-floor both stand on.
MIDDLE = [
    ["agents"],
    ["process", "workspace"],
    ["machine"],
    ["cloud"],
    ["jobs"],
    ["awake"],
    ["analytics"],
]
FLOORS = {
    "platform": (0,),
    "record": (1,),
    **{folder: (2, sub) for sub, folders in enumerate(MIDDLE) for folder in folders},
    "status": (3,), "explain": (3,),
    "app": (4,),
    "ui": (5,),
    "gallery": (6,),
}
ENTRY_POINT = "main"
ENTRY_FLOOR = (7,)
# Pairs of folders that may include each other, with the reason.
ALLOWED_PAIRS = {
    # The process sampler owns the workspace scanner (one pass feeds both) and asks it about
    # the agents' worktrees, while the scanner and the grouper's worktree locator read the
    # sampler's records: the two halves of one sample of the machine's work.
    frozenset({"process", "workspace"}),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def node(path):
    return os.path.splitext(path)[0]


def folder(path):
    return path.split("/", 1)[0] if "/" in path else None


def floor(path):
    if node(path) == ENTRY_POINT:
        return ENTRY_FLOOR
    return FLOORS.get(folder(path))


def shown(f):
    return ".".join(str(n) for n in f)


def main(argv):
    global ROOT
    baseline = set()
    args = argv[1:]
    while args:
        if args[0] == "--baseline" and len(args) > 1:
            with open(args[1], encoding="utf-8") as f:
                baseline = {l.strip() for l in f if l.strip() and not l.startswith("#")}
            args = args[2:]
        elif args[0] == "--root" and len(args) > 1:
            ROOT = args[1]
            args = args[2:]
        else:
            print(f"check-layers: unknown argument {args[0]}")
            return 2
    edges = defaultdict(set)
    where = {}  # (node, node) -> the first include line that makes the edge
    folder_where = {}  # (folder, folder) -> the first include line from one to the other
    problems = []
    for dirpath, dirs, files in os.walk(ROOT):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, ROOT).replace(os.sep, "/")
            here = floor(rel)
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if not os.path.exists(os.path.join(ROOT, target)):
                        continue  # generated headers and the like
                    there = floor(target)
                    line_text = f"src/{rel}:{number}: includes {target}"
                    if node(target) != node(rel):
                        edges[node(rel)].add(node(target))
                        where.setdefault((node(rel), node(target)), line_text)
                    a, b = folder(rel), folder(target)
                    if a and b and a != b:
                        folder_where.setdefault((a, b), line_text)
                    if here is not None and there is not None and there > here:
                        problems.append(f"{line_text} "
                                        f"(floor {shown(there)} above floor {shown(here)})")
    # Circles among nodes (Tarjan's strongly connected components).
    index, low, stack, on, comps, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(list(edges)):
        if v not in index:
            visit(v)
    for comp in comps:
        members = set(comp)
        closing = sorted(where[(a, b)]
                         for a in comp for b in edges.get(a, ()) if b in members)
        problems.append("circle: " + " <-> ".join(comp) + "\n  " + "\n  ".join(closing))
    # Folders that include each other.
    for (a, b) in sorted(folder_where):
        if a < b and (b, a) in folder_where and frozenset({a, b}) not in ALLOWED_PAIRS:
            problems.append(f"folders include each other: {a} <-> {b}\n  "
                            f"{folder_where[(a, b)]}\n  {folder_where[(b, a)]}")
    failing = [p for p in problems if p not in baseline]
    for p in problems:
        print(("known: " if p in baseline else "") + p)
    if failing:
        print(f"check-layers: {len(failing)} include(s), circle(s) or pair(s) against the floors")
        return 1
    print("check-layers: every include points at its own floor or below; "
          "no circles; no two folders include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
