#!/usr/bin/env python3
"""Renders the scale benchmarks of the suite's JSON output as an SVG chart: each cost against the
size of the program, this library beside RTTR.

    build/bench/bench/bench_invoke --benchmark_filter=Scale --benchmark_repetitions=10 \\
        --benchmark_out=scale.json --benchmark_out_format=json
    bench/scale/chart.py scale.json docs/scale.svg

Four panels, each the fastest of the repetitions' times on a logarithmic axis against the size,
one line per series.
"""
import math
import os
import sys
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from chart import TO_NS, read_report  # noqa: E402  the suite's chart, one folder up
OURS, RTTR = "#2b6cb0", "#d9822b"

# (title, x label, [(benchmark family, series label, colour, dashed)], value)
PANELS = [
    ("FindType", "types on record", [
        ("BM_Scale_FindType", "FindType, a hit", OURS, False),
        ("BM_Scale_FindTypeMiss", "FindType, a miss", OURS, True),
        ("BM_Rttr_Scale_FindType", "RTTR type::get_by_name, a hit", RTTR, False),
        ("BM_Rttr_Scale_FindTypeMiss", "RTTR, a miss", RTTR, True),
    ], "time"),
    ("GetMethod, the class's own method", "methods of the class", [
        ("BM_Scale_GetMethod", "GetMethod of the last method", OURS, False),
        ("BM_Scale_GetMethodMiss", "GetMethod, a miss", OURS, True),
        ("BM_Rttr_Scale_GetMethod", "RTTR type::get_method, the last", RTTR, False),
        ("BM_Rttr_Scale_GetMethodMiss", "RTTR, a miss", RTTR, True),
    ], "time"),
    ("GetMethod, a method of the root-most ancestor", "depth of the chain", [
        ("BM_Scale_GetMethodInherited", "GetMethod", OURS, False),
        ("BM_Rttr_Scale_GetMethodInherited", "RTTR type::get_method", RTTR, False),
    ], "time"),
    ("First use, and the first look at each class's methods", "types on record", [
        ("BM_Scale_FirstUse", "first use, per type on record", OURS, False),
        ("BM_Scale_FirstGetMethod", "first GetMethod, per class", OURS, True),
    ], "per"),
]


def fastest(report):
    """{family: {size: (ns, run)}}: the fastest repetition of each benchmark, the one least
    disturbed by other work on the machine (the aggregates are left out)."""
    found = {}
    for bench in report["benchmarks"]:
        name = bench.get("run_name", bench["name"])
        parts = name.split("/")
        if "_Scale_" not in parts[0] or len(parts) < 2:
            continue
        if bench.get("run_type") == "aggregate" or bench.get("error_occurred"):
            continue
        if bench.get("in_order") == 0:  # RTTR's registry held a larger size's classes
            continue
        ns = bench["real_time"] * TO_NS[bench.get("time_unit", "ns")]
        family = found.setdefault(parts[0], {})
        size = int(parts[1])
        if size not in family or ns < family[size][0]:
            family[size] = (ns, bench)
    return found


def value_of(entry, kind):
    """The time of one lookup, or with "per" the time per type (or class) that a benchmark of
    building reports."""
    ns, bench = entry
    if kind != "per":
        return ns
    return bench.get("per_type", bench.get("per_class", 0)) * 1e9


def panel(out, x0, y0, w, h, title, xlabel, series, kind, data):
    lines = [(f, label, colour, dashed, data.get(f, {})) for f, label, colour, dashed in series]
    values = [value_of(e, kind) for *_, d in lines for e in d.values()]
    sizes = sorted({s for *_, d in lines for s in d})
    out.append(f'<text x="{x0}" y="{y0 - 12}" font-size="15" font-weight="bold">'
               f'{escape(title)}</text>')
    if not values:
        out.append(f'<text x="{x0}" y="{y0 + 20}" fill="#555">no results</text>')
        return
    lo = math.floor(math.log10(min(values)))
    hi = math.ceil(math.log10(max(values)))
    hi = max(hi, lo + 1)

    def sx(size):
        return x0 + 40 + (w - 80) * (sizes.index(size) / max(len(sizes) - 1, 1))

    def sy(ns):
        return y0 + h - h * (math.log10(ns) - lo) / (hi - lo)

    for e in range(lo, hi + 1):
        gy = sy(10 ** e)
        out.append(f'<line x1="{x0}" y1="{gy:.1f}" x2="{x0 + w}" y2="{gy:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{x0 - 6}" y="{gy + 4:.1f}" text-anchor="end" fill="#555">'
                   f'{10 ** e:g} ns</text>')
    for size in sizes:
        out.append(f'<text x="{sx(size):.1f}" y="{y0 + h + 18}" text-anchor="middle" '
                   f'fill="#555">{size:,}</text>')
    out.append(f'<text x="{x0 + w / 2:.0f}" y="{y0 + h + 36}" text-anchor="middle" '
               f'fill="#555">{escape(xlabel)}</text>')
    for i, (_, label, colour, dashed, points) in enumerate(lines):
        if not points:
            continue
        xy = [(sx(s), sy(value_of(points[s], kind)), value_of(points[s], kind))
              for s in sorted(points)]
        dash = ' stroke-dasharray="6 4"' if dashed else ""
        path = " ".join(f"{px:.1f},{py:.1f}" for px, py, _ in xy)
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" '
                   f'stroke-width="2"{dash}/>')
        for px, py, v in xy:
            out.append(f'<circle cx="{px:.1f}" cy="{py:.1f}" r="3" fill="{colour}"/>')
            text = f"{v:.1f}" if v < 100 else f"{v:.0f}"
            out.append(f'<text x="{px + 5:.1f}" y="{py - 5:.1f}" font-size="11" '
                       f'fill="{colour}">{text}</text>')
        ly = y0 + 8 + 16 * i
        out.append(f'<line x1="{x0 + w - 250}" y1="{ly}" x2="{x0 + w - 225}" y2="{ly}" '
                   f'stroke="{colour}" stroke-width="2"{dash}/>')
        out.append(f'<text x="{x0 + w - 220}" y="{ly + 4}" font-size="12">{escape(label)}</text>')


def render(data, context):
    width, height, pw, ph = 1100, 760, 440, 230
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           '<text x="20" y="28" font-size="17" font-weight="bold">'
           'Cost as the program grows: time (fastest of the repetitions, log scale) against size</text>',
           f'<text x="20" y="50" fill="#555">{escape(context)}</text>']
    for i, (title, xlabel, series, kind) in enumerate(PANELS):
        x0 = 90 + (i % 2) * (pw + 110)
        y0 = 110 + (i // 2) * (ph + 110)
        panel(out, x0, y0, pw, ph, title, xlabel, series, kind, data)
    out.append(f'<text x="20" y="{height - 12}" fill="#555">blue: this library · orange: RTTR · '
               'dashed: a lookup that finds nothing; in the last panel, the first GetMethod</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    report, context = read_report(sys.argv)
    data = fastest(report)
    if not data:
        sys.exit("no scale benchmarks in " + sys.argv[1])
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(render(data, context))


if __name__ == "__main__":
    main()
