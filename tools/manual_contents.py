#!/usr/bin/env python3
"""Writes the contents list at the top of doc/manual.md from its headings.

    python3 tools/manual_contents.py doc/manual.md           rewrites the list
    python3 tools/manual_contents.py --check doc/manual.md   fails when it is stale

The list stands between the two comment lines below, one line for each
top-level heading after it, with its second-level headings, each a link to
the anchor GitHub gives the heading. Every link of the form (#anchor) in the
manual is checked against the headings too, so a heading renamed while a
cross-reference still names it is found before it reaches a reader.
"""
import re
import sys

BEGIN = "<!-- contents: written by tools/manual_contents.py -->"
END = "<!-- end of contents -->"


def slug(heading):
    # GitHub's anchors: the heading's text (code spans and emphasis read as
    # their text), lower case, punctuation dropped but for - and _, each
    # space a hyphen.
    text = re.sub(r"[`*]", "", heading).lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def headings(lines):
    found = []
    seen = {}
    fenced = False
    for line in lines:
        if line.startswith("```"):
            fenced = not fenced
            continue
        match = None if fenced else re.match(r"^(#{1,6}) (.+)$", line)
        if not match:
            continue
        anchor = slug(match.group(2))
        count = seen.get(anchor, 0)
        seen[anchor] = count + 1
        if count:
            anchor += "-%d" % count
        found.append((len(match.group(1)), match.group(2), anchor))
    return found


def contents(found):
    out = []
    for level, text, anchor in found:
        link = "[%s](#%s)" % (text, anchor)
        if level == 1:
            out.append("- " + link)
        elif level == 2:
            out[-1] += (": " if out[-1].count("](") == 1 else "; ") + link
    return out


def main(arguments):
    check = arguments[:1] == ["--check"]
    path = arguments[-1]
    lines = open(path, encoding="utf-8").read().split("\n")
    begin, end = lines.index(BEGIN), lines.index(END)
    found = headings(lines)
    listed = headings(lines[end:])
    made = lines[: begin + 1] + contents(listed) + lines[end:]
    anchors = {anchor for _, _, anchor in found}
    broken = sorted(set(re.findall(r"\]\(#([^)]+)\)", "\n".join(made))) - anchors)
    if broken:
        sys.exit("%s links to no heading: #%s" % (path, ", #".join(broken)))
    if check:
        if made != lines:
            sys.exit("%s: the contents list is stale; run tools/manual_contents.py %s" % (path, path))
        return
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(made))


if __name__ == "__main__":
    main(sys.argv[1:])
