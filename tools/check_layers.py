#!/usr/bin/env python3
"""Checks that the run-time library's modules form layers that only look down.

The layers, lowest first, are LAYERS below (docs/layout.md states the same order).
Two checks:
  - includes: no file of rtl/invokebench includes a file of a module above its own;
  - symbols (with --library): among the library's object files, read with nm, no module refers to
    a symbol that a module above it defines, so that no two refer to each other through a cycle.
    Weak and vague symbols (inline functions, template instances) belong to every object that uses
    them and are left out.

    tools/check_layers.py                                  # includes only
    tools/check_layers.py --library build/dev/rtl/libinvokebench_rtl.a
Exits 1 and names each reference that runs upward.
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rtl", "invokebench")

# (layer, module, files of rtl/invokebench that belong to it, as regular expressions)
LAYERS = [
    ("platform", [r"platform/.*"]),
    ("System", [r"System\.(hpp|cpp)", r"detail/(Check|SysConst|Write)\.hpp"]),
    ("System.TypInfo", [r"System\.TypInfo\.(hpp|cpp)"]),
    ("System.SysUtils", [r"System\.SysUtils\.(hpp|cpp)"]),
    ("System.Diagnostics", [r"System\.Diagnostics\.(hpp|cpp)"]),
    ("System.Rtti.Value", [r"System\.Rtti\.Value\.(hpp|cpp)"]),
    ("System.Rtti.Invoke", [r"System\.Rtti\.Invoke\.(hpp|cpp)"]),
    ("System.Rtti.Define", [r"System\.Rtti\.Define\.(hpp|cpp)", r"detail/(Invokers|Members)\.hpp"]),
    ("System.Rtti", [r"System\.Rtti\.(hpp|cpp)", r"detail/(RttiPool|Names|OpenTable|Blocks)\.(hpp|cpp)"]),
    ("SysInit", [r"SysInit\.(hpp|cpp)"]),
]
def module_of(path):
    for level, (name, patterns) in enumerate(LAYERS):
        if any(re.fullmatch(p, path) for p in patterns):
            return level, name
    return None, None


def check_includes():
    problems = []
    for folder, _, files in os.walk(ROOT):
        for file in files:
            if not re.search(r"\.(hpp|cpp)$", file):
                continue
            path = os.path.relpath(os.path.join(folder, file), ROOT).replace(os.sep, "/")
            level, name = module_of(path)
            if name is None:
                problems.append(f"{path}: belongs to no layer (add it to tools/check_layers.py)")
                continue
            with open(os.path.join(folder, file), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    m = re.match(r'\s*#include\s+"invokebench/([^"]+)"', line)
                    if not m:
                        continue
                    to_level, to_name = module_of(m.group(1))
                    if to_name is None:
                        problems.append(f"{path}:{number}: includes {m.group(1)}, of no layer")
                    elif to_level > level:
                        problems.append(f"{path}:{number}: {name} includes {m.group(1)} of {to_name}, above it")
    return problems


def source_modules():
    """{object file's base name: (layer, module)} of the library's sources."""
    modules = {}
    for folder, _, files in os.walk(ROOT):
        for file in files:
            if file.endswith(".cpp"):
                path = os.path.relpath(os.path.join(folder, file), ROOT).replace(os.sep, "/")
                modules[file[: -len(".cpp")]] = module_of(path)
    return modules


def object_module(member, modules):
    """The module of an object file of the library (System.Rtti.cpp.o, RttiPool.cpp.obj)."""
    base = re.sub(r"(\.cpp)?\.o(bj)?$", "", member)
    return modules.get(base, (None, None))


def read_symbols(library, nm):
    """{object: (defined strong symbols, undefined symbols)} of a static library."""
    out = subprocess.run([nm, "-A", "-C", "--defined-only", library], capture_output=True,
                         text=True, check=True).stdout
    defined = {}
    for line in out.splitlines():
        m = re.match(r"^[^:]*:([^:]+):\s*(?:[0-9a-fA-F]+\s+)?([A-Za-z])\s+(.*)$", line)
        if m and m.group(2) in "TDRB" and m.group(2).isupper():
            defined.setdefault(m.group(1), set()).add(m.group(3))
    out = subprocess.run([nm, "-A", "-C", "--undefined-only", library], capture_output=True,
                         text=True, check=True).stdout
    undefined = {}
    for line in out.splitlines():
        m = re.match(r"^[^:]*:([^:]+):\s*U\s+(.*)$", line)
        if m:
            undefined.setdefault(m.group(1), set()).add(m.group(2))
    return defined, undefined


def check_symbols(library, nm):
    modules = source_modules()
    defined, undefined = read_symbols(library, nm)
    owner = {}
    for member, symbols in defined.items():
        for symbol in symbols:
            owner[symbol] = member
    problems = []
    edges = set()
    for member, symbols in undefined.items():
        level, name = object_module(member, modules)
        if name is None:
            problems.append(f"{member}: an object of no source of rtl/invokebench")
            continue
        for symbol in sorted(symbols):
            if symbol not in owner:
                continue
            to_level, to_name = object_module(owner[symbol], modules)
            if to_name == name:
                continue
            edges.add((name, to_name))
            if to_level > level:
                problems.append(f"{member} ({name}) refers to {symbol}, defined by {owner[symbol]} ({to_name}), above it")
    for a, b in edges:
        if (b, a) in edges and a < b:
            problems.append(f"{a} and {b} refer to each other's symbols")
    return problems, edges


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", help="the static library to read with nm")
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()
    problems = check_includes()
    edges = set()
    if args.library:
        found, edges = check_symbols(args.library, args.nm)
        problems += found
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("layers look down only: " + " < ".join(name for name, _ in LAYERS))
    if edges:
        print("modules that refer to others' symbols: " +
              ", ".join(f"{a} -> {b}" for a, b in sorted(edges)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
