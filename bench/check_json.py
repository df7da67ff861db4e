#!/usr/bin/env python3
"""Checks a JSON report of bench_invoke (--benchmark_format=json, or --benchmark_out with
--benchmark_out_format=json): it holds benchmarks, none failed, and each carries x_direct, its time
over the direct call's (all but the aggregates that are no time, stddev and cv). Prints each
benchmark's time and ratio; exits 1 if the report falls short.

    python3 bench/check_json.py results.json
"""
import json
import sys


def main(path):
    try:
        with open(path, encoding="utf-8") as f:
            benchmarks = json.load(f).get("benchmarks", [])
    except ValueError as e:
        print(f"{path}: not a JSON report ({e})", file=sys.stderr)
        return 1
    faults = []
    if not benchmarks:
        faults.append("no benchmarks")
    for run in benchmarks:
        name = run.get("name", "?")
        if run.get("error_occurred"):
            faults.append(f"{name}: {run.get('error_message', 'failed')}")
        elif run.get("aggregate_name") in ("stddev", "cv"):
            continue
        elif not isinstance(run.get("x_direct"), (int, float)):
            faults.append(f"{name}: no x_direct")
        else:
            print(f"{name:45} {run['real_time']:12.4g} {run['time_unit']:2}  "
                  f"x_direct={run['x_direct']:.3g}")
    for fault in faults:
        print(f"{path}: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
