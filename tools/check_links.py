#!/usr/bin/env python3
"""Every relative link of README.md and docs/*.md points at a file that exists and, with #anchor,
at a heading that GitHub anchors so (lower case, punctuation but - and _ dropped, spaces to -,
-1, -2 for repeats). Headings inside code fences are not headings."""
import glob, os, re, sys

def anchors(path):
    seen, out, fence = {}, set(), False
    for line in open(path, encoding="utf-8"):
        if line.lstrip().startswith("```"):
            fence = not fence
            continue
        m = None if fence else re.match(r"^(#{1,6})\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", m.group(2))  # a link's text only
        slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        out.add(slug if n == 0 else f"{slug}-{n}")
    return out

root = sys.argv[1] if len(sys.argv) > 1 else "."
files = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
bad = checked = 0
for path in files:
    fence = False
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        if line.lstrip().startswith("```"):
            fence = not fence
            continue
        if fence:
            continue
        for target in re.findall(r"\]\(([^)\s]+)\)", re.sub(r"`[^`]*`", "", line)):
            if re.match(r"[a-z]+:", target):
                continue
            checked += 1
            file, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
            if not os.path.exists(dest):
                print(f"{path}:{number}: {target}: no file {dest}")
                bad += 1
            elif anchor and (not dest.endswith(".md") or anchor not in anchors(dest)):
                print(f"{path}:{number}: {target}: no heading anchored #{anchor} in {dest}")
                bad += 1
print(f"{checked} links checked, {bad} broken")
sys.exit(1 if bad else 0)
