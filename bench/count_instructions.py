#!/usr/bin/env python3
"""Counts the instructions of one reflective call of Foo under callgrind.

Runs the program (invokebench, a Release build) under valgrind --tool=callgrind and reads, from
the profile, how many times Foo's checked invoker ran and how many instructions those calls took,
the code entry of Foo included. Prints the cost per call, and exits 1 when a call takes more than
--limit instructions.

    bench/count_instructions.py build/release/driver/invokebench --limit 40
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def read_profile(path):
    """Yields (caller, callee, calls, inclusive Ir) for every call arc in a callgrind profile."""
    caller = callee = None
    pending_calls = None
    with open(path, encoding="utf-8", errors="replace") as profile:
        for line in profile:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                caller = line[3:]
            elif line.startswith("cfn="):
                callee = line[4:]
            elif line.startswith("calls="):
                pending_calls = int(line[6:].split()[0])
            elif pending_calls is not None and line and (line[0].isdigit() or line[0] in "+-*"):
                cost = line.split()
                yield caller, callee, pending_calls, int(cost[1]) if len(cost) > 1 else 0
                pending_calls = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="path of a Release build of invokebench")
    parser.add_argument("--limit", type=int, default=40, help="most instructions allowed a call")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
             "--callgrind-out-file=" + out, args.program],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
        if run.returncode != 0:
            sys.exit("the program failed under callgrind:\n" + run.stderr)
        invoker = re.compile(r"TInvokerOf<int, System::TObject\*, void \(int, int\).*>::Invoke\(")
        run_loop = re.compile(r"\(anonymous namespace\)::Run\(\)")
        calls = cost = 0
        run_cost = 0
        for caller, callee, n, ir in read_profile(out):
            if callee and invoker.search(callee) and caller and run_loop.search(caller):
                calls += n
                cost += ir
            if callee and run_loop.search(callee):
                run_cost += ir
    if calls == 0:
        sys.exit("no call of Foo's invoker found in the profile")
    per_call = cost / calls
    print(f"reflective calls of Foo: {calls}")
    print(f"instructions per Invoke (checks, call of the code entry, Foo, boxing): {per_call:.1f}")
    print(f"instructions in the whole run of the program's body: {run_cost}")
    if per_call > args.limit:
        print(f"more than {args.limit} instructions per call", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
