#!/usr/bin/env python3
"""Counts the instructions of one iteration of each of the program's timed loops under callgrind.

Runs the program (invokebench, a Release build) under valgrind --tool=callgrind with a profile
of its own for each timed series: the counts start afresh when a stopwatch starts and are
written out when it stops. For each series it prints the whole iteration, the figure to compare
with other systems: for the reflective loop, boxing the two arguments, Invoke, storing and
unboxing the result and the loop's own step; for the direct loop, the call through the code
entry and the step. Beside it stands the share of Invoke alone (its checks, the call of the code
entry, Foo and the boxing of the result). Exits 1 when the reflective iteration takes more than
--limit instructions, or when a series did not make its 1,000,000 calls of Foo.

    bench/count_instructions.py build/release/driver/invokebench --limit 40
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

CALLS = 1_000_000
START = "System::Diagnostics::TStopwatch::Start()"
STOP = "System::Diagnostics::TStopwatch::Stop()"
# Foo's invoker: the one of its signature, or its own word invoker, named after its entry
INVOKER = re.compile(r"TInvokerOf<int, System::TObject\*, void \(int, int\).*>::Invoke(Word(At<.*>)?)?\(")
FOO_ENTRY = re.compile(r"^[^<(]*MethodEntry<&CoolUnit::TCoolClass::Foo")
RUN = re.compile(r"\(anonymous namespace\)::Run\(\)")


def read_profile(path):
    """(total Ir, [(caller, callee, calls, inclusive Ir)]) of a callgrind profile."""
    caller = callee = None
    pending_calls = None
    total = None
    arcs = []
    with open(path, encoding="utf-8", errors="replace") as profile:
        for line in profile:
            line = line.rstrip("\n")
            if line.startswith("totals:"):
                total = int(line.split()[1])
            elif line.startswith("fn="):
                caller = line[3:]
            elif line.startswith("cfn="):
                callee = line[4:]
            elif line.startswith("calls="):
                pending_calls = int(line[6:].split()[0])
            elif pending_calls is not None and line and (line[0].isdigit() or line[0] in "+-*"):
                cost = line.split()
                arcs.append((caller, callee, pending_calls, int(cost[1]) if len(cost) > 1 else 0))
                pending_calls = None
    if total is None:
        sys.exit(f"no totals in {path}")
    return total, arcs


def calls_of(arcs, callee_pattern, caller_pattern=None):
    """(calls, inclusive Ir) of the arcs to a callee, from a caller if one is given."""
    calls = cost = 0
    for caller, callee, n, ir in arcs:
        if callee and callee_pattern.search(callee) and (
                caller_pattern is None or (caller and caller_pattern.search(caller))):
            calls += n
            cost += ir
    return calls, cost


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="path of a Release build of invokebench")
    parser.add_argument("--limit", type=int, default=40,
                        help="most instructions allowed one iteration of the reflective loop")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
             "--zero-before=" + START, "--dump-before=" + STOP,
             "--callgrind-out-file=" + out, args.program],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
        if run.returncode != 0:
            sys.exit("the program failed under callgrind:\n" + run.stderr)
        parts = [out + ".1", out + ".2"]
        if not all(os.path.exists(p) for p in parts):
            sys.exit("expected one profile for each of the two timed series")
        reflective_total, reflective_arcs = read_profile(parts[0])
        direct_total, direct_arcs = read_profile(parts[1])

    failed = False
    invokes, invoke_cost = calls_of(reflective_arcs, INVOKER, RUN)
    reflective_foo, _ = calls_of(reflective_arcs, FOO_ENTRY)
    direct_foo, _ = calls_of(direct_arcs, FOO_ENTRY, RUN)
    for name, calls in (("reflective", reflective_foo), ("direct", direct_foo)):
        if calls != CALLS:
            print(f"the {name} series called Foo {calls} times, not {CALLS}", file=sys.stderr)
            failed = True
    if invokes != CALLS or reflective_foo == 0 or direct_foo == 0:
        print(f"the reflective series made {invokes} calls of Foo's invoker", file=sys.stderr)
        return 1

    # each profile starts as the stopwatch starts: its reading of the clock is not the loop's
    start = re.compile(re.escape(START))
    reflective = (reflective_total - calls_of(reflective_arcs, start)[1]) / CALLS
    direct = (direct_total - calls_of(direct_arcs, start)[1]) / CALLS
    print("instructions per iteration (whole loop):")
    print(f"  reflective: {reflective:.1f}  (boxing the arguments, Invoke, storing and unboxing "
          "the result, the loop)")
    print(f"    of which Invoke: {invoke_cost / invokes:.1f}  (checks, call of the code entry, "
          "Foo, boxing the result)")
    print(f"  direct:     {direct:.1f}  (the call through the code entry, Foo, the loop)")
    print(f"  reflective over direct: {reflective / direct:.2f}")
    # what is left besides the loop is a few instructions of set-up, far below the 0.1 shown
    if round(reflective, 1) > args.limit:
        print(f"a reflective iteration takes more than {args.limit} instructions",
              file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
