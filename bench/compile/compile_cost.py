#!/usr/bin/env python3
"""The compile time that putting members on record costs, per member.

Writes a source file that declares CLASSES classes, each with METHODS methods, FIELDS fields and
PROPERTIES properties, all put on record, compiles it REPEAT times with the compiler given, and
prints the best time per member against the same file with the members declared but not put on
record (what the C++ alone costs). Run it from the project's root:

  bench/compile/compile_cost.py --compiler g++ --methods 10 --fields 10 --properties 10
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time


def source(classes, methods, fields, properties, recorded):
    out = ['#include <invokebench/System.Rtti.Define.hpp>', '#include <string>', '',
           'namespace Cost {', 'using System::Integer;', '']
    for c in range(classes):
        out.append(f'class TC{c} : public System::TObject {{')
        out.append(f'  RTL_CLASS(TC{c});')
        out.append(' public:')
        for m in range(methods):
            out.append(f'  Integer M{m}(Integer a, Integer b) {{ return a * {m + 1} - b; }}')
        for f in range(fields):
            out.append(f'  Integer F{f} = {f};')
        for p in range(properties):
            out.append(f'  Integer GetP{p}() const {{ return p{p}_; }}')
            out.append(f'  void SetP{p}(Integer value) {{ p{p}_ = value; }}')
        for p in range(properties):
            out.append(f'  Integer p{p}_ = 0;')
        out.append('};')
        if recorded:
            members = [f'System::Rtti::Method<&TC{c}::M{m}>("M{m}", "A, B")' for m in range(methods)]
            members += [f'System::Rtti::Field<&TC{c}::F{f}>("F{f}")' for f in range(fields)]
            members += [f'System::Rtti::Property<&TC{c}::GetP{p}, &TC{c}::SetP{p}>("P{p}")'
                        for p in range(properties)]
            out.append(f'RTL_DEFINE_CLASS(TC{c}, System::TObject, "Cost"' +
                       ''.join(',\n    ' + m for m in members) + ');')
        out.append('')
    out.append('}  // namespace Cost')
    return '\n'.join(out) + '\n'


def best_time(compiler, include, path, repeat):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run([compiler, '-std=c++20', '-O2', '-I', include, '-c', path, '-o', os.devnull],
                       check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--compiler', default='g++')
    parser.add_argument('--include', default='rtl', help='the directory that holds invokebench/')
    parser.add_argument('--classes', type=int, default=10)
    parser.add_argument('--methods', type=int, default=10)
    parser.add_argument('--fields', type=int, default=10)
    parser.add_argument('--properties', type=int, default=10)
    parser.add_argument('--repeat', type=int, default=5)
    args = parser.parse_args()
    members = args.classes * (args.methods + args.fields + args.properties)
    if members == 0:
        sys.exit('no members to put on record')
    times = {}
    with tempfile.TemporaryDirectory() as directory:
        for recorded in (False, True):
            path = os.path.join(directory, f'cost{int(recorded)}.cpp')
            with open(path, 'w', encoding='utf-8') as file:
                file.write(source(args.classes, args.methods, args.fields, args.properties,
                                  recorded))
            times[recorded] = best_time(args.compiler, args.include, path, args.repeat)
    per_member = (times[True] - times[False]) / members * 1000
    print(f'{args.compiler}: {members} members ({args.methods} methods, {args.fields} fields, '
          f'{args.properties} properties in each of {args.classes} classes): '
          f'{times[False]:.2f} s without records, {times[True]:.2f} s with them, '
          f'{per_member:.2f} ms a member')


if __name__ == '__main__':
    main()
