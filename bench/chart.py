#!/usr/bin/env python3
"""Renders the suite's JSON output as an SVG chart: cost per call of each system.

    build/bench/bench/bench_invoke --benchmark_repetitions=5 \\
        --benchmark_out=results.json --benchmark_out_format=json
    bench/chart.py results.json docs/bench.svg

Each bar is a benchmark's median time per call, on a logarithmic axis, labelled with that time
and its ratio to the direct call of the same run.
"""
import json
import math
import sys
from xml.sax.saxutils import escape

LABELS = {
    "BM_DirectCall": "direct call through the code entry",
    "BM_StdFunctionCall": "std::function call of Foo",
    "BM_VirtualCall": "virtual call of Foo",
    "BM_InvokeFoo": "Invoke, as the program calls Foo",
    "BM_InvokeArity/0": "Invoke, 0 Integer parameters",
    "BM_InvokeArity/1": "Invoke, 1 Integer parameter",
    "BM_InvokeArity/2": "Invoke, 2 Integer parameters",
    "BM_InvokeArity/4": "Invoke, 4 Integer parameters",
    "BM_InvokeArity/8": "Invoke, 8 Integer parameters",
    "BM_InvokeInt64": "Invoke, 2 Int64 parameters",
    "BM_InvokeObject": "Invoke, 1 object parameter",
    "BM_InvokeCreate": "Invoke Create on a class reference",
    "BM_InvokeByName": "FindType + GetMethod + Invoke",
    "BM_Peer_Rttr": "RTTR method::invoke",
    "BM_Peer_Camp": "CAMP Function::call",
    "BM_Peer_QtMetaMethod": "Qt 6 QMetaMethod::invoke",
    "BM_Peer_Libffi": "libffi ffi_call (no checks)",
}

# The ordinary calls of Foo that reflection is compared with.
ORDINARY = ("BM_DirectCall", "BM_StdFunctionCall", "BM_VirtualCall")

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(report):
    """(name, ns per call, ratio to direct) for each benchmark, from the medians if present."""
    rows = {}
    singles = {}
    for bench in report["benchmarks"]:
        name = bench.get("run_name", bench["name"])
        if "_Scale_" in name:  # drawn by scale/chart.py
            continue
        ns = bench["real_time"] * TO_NS[bench.get("time_unit", "ns")]
        ratio = bench.get("x_direct")
        if bench.get("run_type") == "aggregate":
            if bench.get("aggregate_name") == "median":
                rows[name] = (ns, ratio)
        else:
            singles.setdefault(name, (ns, ratio))
    for name, value in singles.items():
        rows.setdefault(name, value)
    order = [b.get("run_name", b["name"]) for b in report["benchmarks"]]
    seen = []
    for name in order:
        if name in rows and name not in seen:
            seen.append(name)
    return [(name, rows[name][0], rows[name][1]) for name in seen]


def render(rows, context):
    width, left, right, bar, gap, top = 980, 300, 210, 22, 8, 70
    height = top + len(rows) * (bar + gap) + 60
    low = min(ns for _, ns, _ in rows)
    high = max(ns for _, ns, _ in rows)
    lo_exp = math.floor(math.log10(low))
    hi_exp = math.ceil(math.log10(high))
    span = width - left - right

    def x(ns):
        return left + span * (math.log10(ns) - lo_exp) / (hi_exp - lo_exp)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           '<text x="20" y="28" font-size="17" font-weight="bold">'
           'Cost of one call of Foo(i, i + 1), median time per call (log scale)</text>',
           f'<text x="20" y="50" fill="#555">{escape(context)}</text>']
    for e in range(lo_exp, hi_exp + 1):
        gx = x(10 ** e)
        out.append(f'<line x1="{gx:.1f}" y1="{top - 6}" x2="{gx:.1f}" y2="{height - 45}" '
                   'stroke="#ddd"/>')
        out.append(f'<text x="{gx:.1f}" y="{height - 28}" text-anchor="middle" fill="#555">'
                   f'{10 ** e:g} ns</text>')
    for i, (name, ns, ratio) in enumerate(rows):
        y = top + i * (bar + gap)
        color = "#888" if name in ORDINARY else (
            "#d9822b" if name.startswith("BM_Peer_") else "#2b6cb0")
        label = LABELS.get(name, name)
        out.append(f'<text x="{left - 10}" y="{y + bar * 0.72:.1f}" text-anchor="end">'
                   f'{escape(label)}</text>')
        out.append(f'<rect x="{left}" y="{y}" width="{max(x(ns) - left, 1):.1f}" height="{bar}" '
                   f'fill="{color}"/>')
        text = f"{ns:.2f} ns" if ns < 100 else f"{ns:.0f} ns"
        if ratio is not None:
            text += f"  ({ratio:.2f}× direct)"
        out.append(f'<text x="{x(ns) + 6:.1f}" y="{y + bar * 0.72:.1f}">{escape(text)}</text>')
    out.append(f'<text x="20" y="{height - 8}" fill="#555">blue: this library · orange: peers · '
               'grey: ordinary calls (direct, std::function, virtual)</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def read_report(argv):
    """The report named by the command line (RESULTS.json OUT.svg), and a line naming the machine
    and the date of the run."""
    if len(argv) != 3:
        sys.exit("usage: %s RESULTS.json OUT.svg" % argv[0])
    with open(argv[1], encoding="utf-8") as f:
        report = json.load(f)
    ctx = report.get("context", {})
    context = (f"{ctx.get('host_name', '?')}: {ctx.get('num_cpus', '?')} CPUs at "
               f"{ctx.get('mhz_per_cpu', '?')} MHz, {ctx.get('date', '')}")
    return report, context


def main():
    report, context = read_report(sys.argv)
    rows = medians(report)
    if not rows:
        sys.exit("no benchmarks in " + sys.argv[1])
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(render(rows, context))


if __name__ == "__main__":
    main()
