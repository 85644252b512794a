#!/usr/bin/env python3
"""Checks that every include in src/ points at the same floor or one below it, and that the
files (a header and its source counted as one) include each other in no circle.

Floors, lowest first:
  0 platform
  1 record (the status record and its parts: the vocabulary every subsystem fills in)
  2 process, jobs, awake, workspace, machine, cloud, analytics
  3 status, explain
  4 app (the model and its services)
  5 ui, and the app files that draw (listed in DRAWING_APP_FILES)
  6 gallery
  7 app/main.cpp

Prints one line per offending include ("file:line: includes X (floor a above floor b)") and
per circle (followed by the include lines that close it), and exits 1 when there is any.
`--root DIR` checks another tree laid out like src/ (the checker's own test uses a small one).
`--baseline FILE` lists accepted lines (one per line, as printed); they are reported as known
and do not fail the check.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
FLOORS = {
    "platform": 0,
    "record": 1,
    "process": 2, "jobs": 2, "awake": 2, "workspace": 2, "machine": 2, "cloud": 2,
    "analytics": 2,
    "status": 3, "explain": 3,
    "app": 4,
    "ui": 5,
    "gallery": 6,
}
# Files under app/ that build windows or pictures (compiled into the views library): they sit
# with the views, above the model.
DRAWING_APP_FILES = {"app/DockPresence", "app/MenuRender", "app/PanelProbe"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def node(path):
    return os.path.splitext(path)[0]


def floor(path):
    n = node(path)
    if n == "app/main":
        return 7
    if n in DRAWING_APP_FILES:
        return 5
    top = path.split("/", 1)[0]
    return FLOORS.get(top)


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
    problems = []
    for dirpath, _, files in os.walk(ROOT):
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
                    if node(target) != node(rel):
                        edges[node(rel)].add(node(target))
                        where.setdefault((node(rel), node(target)), f"src/{rel}:{number}: includes {target}")
                    if here is not None and there is not None and there > here:
                        problems.append(f"src/{rel}:{number}: includes {target} "
                                        f"(floor {there} above floor {here})")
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
    failing = [p for p in problems if p not in baseline]
    for p in problems:
        print(("known: " if p in baseline else "") + p)
    if failing:
        print(f"check-layers: {len(failing)} include(s) or circle(s) against the floors")
        return 1
    print("check-layers: every include points at its own floor or below; no circles")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
