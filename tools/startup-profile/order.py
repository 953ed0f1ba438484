#!/usr/bin/env python3
"""Turns the recorder's notes into the linker script that lays start-up code out together.

Usage: order.py MAP NOTES... [--touched MAP PAGES...] > startup-order.ld

MAP is the link map of the profiling build of Hushden.exe, NOTES the files its
recorder wrote (one per run). Each noted function is looked up in the map; the input
sections found are listed in the order their functions first ran (the earliest of
all runs), under an output section placed right after .text.

The recorder sees only code compiled here; the C++ library's and the C runtime's
functions start-up calls are found afterwards from the pages of an ordered build's
code that were in memory after start-up: with --touched, the ordered build's MAP and
PAGES files (lines "START END" of page offsets from the image base, in hexadecimal)
add every library section on such a page after the noted ones.
"""
import bisect
import re
import sys

IMAGE_BASE = 0x140000000
# The compiler's copies of a function (specialised, split, moved out of line) carry
# these suffixes; the build without the recorder makes other copies than the
# profiling build, so each function's copies are listed with it.
CLONE = re.compile(r"\.(constprop|isra|part|cold|lto_priv|localalias)\.[0-9].*$")


def text_sections(map_path, with_objects=False):
    """(start, size, name) of every function-sized code section in the map."""
    sections = []
    pending = None
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^ (\.text\S*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+\S)?", line)
            if m:
                pending = m.group(1) if m.group(2) is None else None
                if m.group(2):
                    rest = line.split()[-1]
                    sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1), rest))
                continue
            if pending:
                m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)", line)
                if m:
                    sections.append((int(m.group(1), 16), int(m.group(2), 16), pending, m.group(3)))
                pending = None
    # Only sections of their own can be named: a plain .text holds a whole object.
    sections = [s if with_objects else s[:3] for s in sections if "$" in s[2] and s[1] > 0]
    sections.sort()
    return sections


def library_sections_on_pages(map_path, pages_paths):
    """Library code sections of an ordered build that lie on pages in memory."""
    pages = []
    for path in pages_paths:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    pages.append((IMAGE_BASE + int(parts[0], 16), IMAGE_BASE + int(parts[1], 16)))
    found = []
    for start, size, name, obj in text_sections(map_path, with_objects=True):
        if ".a(" not in obj or "libsqlite3" in obj or "libutf8proc" in obj:
            continue
        if any(start < end and start + size > begin for begin, end in pages):
            found.append(CLONE.sub("", name))
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    args = sys.argv[1:]
    touched = []
    if "--touched" in args:
        cut = args.index("--touched")
        args, touched = args[:cut], args[cut + 1:]
    sections = text_sections(args[0])
    starts = [s[0] for s in sections]
    first = {}
    for notes in args[1:]:
        with open(notes) as f:
            for line in f:
                parts = line.split()
                if len(parts) != 2:
                    continue
                address = IMAGE_BASE + int(parts[0], 16)
                i = bisect.bisect_right(starts, address) - 1
                if i < 0 or address >= sections[i][0] + sections[i][1]:
                    continue
                name = CLONE.sub("", sections[i][2])
                first[name] = min(first.get(name, 1 << 62), int(parts[1]))
    names = sorted(first, key=lambda n: (first[n], n))
    if touched:
        listed = set(names)
        for name in library_sections_on_pages(touched[0], touched[1:]):
            if name not in listed:
                names.append(name)
                listed.add(name)
    out = sys.stdout
    out.write("/* Made by tools/startup-profile from a profiled start: the functions start-up runs,\n"
              "   in the order they first ran, laid out together right after .text. */\n")
    out.write("SECTIONS\n{\n  .stext ALIGN(__section_alignment__) :\n  {\n")
    for n in names:
        out.write("    *(%s %s.*)\n" % (n, n))
    out.write("  }\n}\nINSERT AFTER .text;\n")
    print("%d functions noted, %d sections, %d bytes" % (
        len(first), len(names), sum(s[1] for s in sections if s[2] in first)), file=sys.stderr)


if __name__ == "__main__":
    main()
