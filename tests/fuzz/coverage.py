#!/usr/bin/env python3
"""Reports the coverage a fuzzing run reached, and checks that the run saw into the library.

    python3 tests/fuzz/coverage.py FUZZER_LOG SOURCE_ROOT ARCHIVE...

FUZZER_LOG is the fuzzer's output with -print_coverage=1: a line for each instrumented function,
its edges reached out of its edges, and its file. Prints, for each file under SOURCE_ROOT, the
edges and functions reached, and the library's and the whole program's totals.

Each ARCHIVE is a static library the fuzzer links (the library, the sample module). Fails unless
every object of theirs that holds code carries the fuzzer's coverage counters (read with nm), and
its source file (its compile unit's name, read with llvm-dwarfdump) is in the report; and unless
the run reached some edge of those sources.
"""
import collections
import os
import re
import shutil
import subprocess
import sys

FUNC = re.compile(r"^(?:UN)?COVERED_FUNC: hits: \d+ edges: (\d+)/(\d+) .* (\S+):\d+$")


def read_report(log):
    """{file: [edges reached, edges, functions reached, functions]} from the fuzzer's log."""
    files = collections.defaultdict(lambda: [0, 0, 0, 0])
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = FUNC.match(line.rstrip("\n"))
            if not m:
                continue
            reached, edges, path = int(m.group(1)), int(m.group(2)), os.path.normpath(m.group(3))
            entry = files[path]
            entry[0] += reached
            entry[1] += edges
            entry[2] += 1 if reached else 0
            entry[3] += 1
    return files


def tool(name):
    for candidate in (name, name + "-14"):
        if shutil.which(candidate):
            return candidate
    sys.exit(f"coverage.py: {name} not found")


def archive_objects(archive):
    """{member: (holds code, carries counters)} for each object of `archive`, read with nm."""
    out = subprocess.run(["nm", "-A", "-P", archive], check=True, capture_output=True,
                         text=True).stdout
    members = {}
    for line in out.splitlines():
        # archive[member]: symbol type [value size]
        m = re.match(r"^.*\[(.+)\]: (\S+) (\S)", line)
        if not m:
            continue
        member, symbol, kind = m.groups()
        code, counters = members.get(member, (False, False))
        # the sanitizers' own module constructors are not the source's code
        code = code or (kind in "TtW" and not symbol.startswith(("asan.", "sancov.", "ubsan.")))
        counters = counters or symbol == "__sanitizer_cov_8bit_counters_init"
        members[member] = (code, counters)
    return members


def archive_sources(archive):
    """{member: source file} for each object of `archive`, from its compile unit's name."""
    out = subprocess.run([tool("llvm-dwarfdump"), "--debug-info", "--recurse-depth=0", archive],
                         check=True, capture_output=True, text=True).stdout
    sources = {}
    member = None
    for line in out.splitlines():
        m = re.match(r"^\S*\((.+)\):\s+file format", line)
        if m:
            member = m.group(1)
            continue
        m = re.match(r'^\s+DW_AT_name\s+\("(.+)"\)$', line)
        if m and member and member not in sources:
            sources[member] = os.path.normpath(m.group(1))
    return sources


def main(log, root, archives):
    root = os.path.normpath(os.path.abspath(root))
    report = read_report(log)
    if not report:
        print(f"{log}: no coverage report (was the fuzzer run with -print_coverage=1?)",
              file=sys.stderr)
        return 1

    faults = []
    library = set()
    for archive in archives:
        sources = archive_sources(archive)
        for member, (code, counters) in sorted(archive_objects(archive).items()):
            if not code:
                continue  # records only: nothing to cover
            source = sources.get(member, member)
            library.add(source)
            if not counters:
                faults.append(f"{os.path.relpath(source, root)}: no coverage counters "
                              f"({os.path.basename(archive)}({member}))")
            elif source not in report:
                faults.append(f"{os.path.relpath(source, root)}: not in the coverage report")

    def line(name, entry):
        reached, edges, funcs_reached, funcs = entry
        return f"  {name:50} {reached:5}/{edges:<5} edges {funcs_reached:4}/{funcs:<4} functions"

    print("coverage reached (libFuzzer's -print_coverage): edges and functions reached/instrumented")
    for path in sorted(p for p in report if p.startswith(root + os.sep)):
        print(line(os.path.relpath(path, root), report[path]))
    in_library = [0, 0, 0, 0]
    in_all = [0, 0, 0, 0]
    for path, entry in report.items():
        in_all = [a + b for a, b in zip(in_all, entry)]
        if path in library:
            in_library = [a + b for a, b in zip(in_library, entry)]
    print(line("the library's sources", in_library))
    print(line("the whole program (headers and the system's too)", in_all))
    if in_library[0] == 0:
        faults.append("the run reached no edge of the library's sources")
    for fault in faults:
        print(f"coverage.py: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
