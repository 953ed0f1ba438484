#!/usr/bin/env python3
"""Turns the recorder's notes into the linker script that lays start-up code out together.

Usage: order.py MAP NOTES... [--code-pages PAGES...] [--also NOTES...]
                [--ran MAP PAGES...] [--touched MAP PAGES...] > startup-order.ld

MAP is the link map of the profiling build of Hushden.exe, NOTES the files its
recorder wrote for everyday starts (one per run). Each noted function is looked up in
the map; the input sections found are listed in the order their functions first ran
(the earliest of all runs), under an output section placed right after .text.

The recorder notes only code compiled here; the C++ library's and the C runtime's
code that start-up runs comes from the code pages the recorder saw run (--code-pages,
lines "START END" of page offsets from the image base, in hexadecimal, of the same
profiling build): every library code section on such a page, and the C runtime's
objects' code, follow the noted functions. --also names the notes of other starts
(a first run, with its questions), whose functions come after all of that, so that
an everyday start keeps to the front.

With --ran, the MAP of a build laid out by an earlier list and the PAGES its code
ran on (the recorder linked into the ordered program): library functions of the
start-up section that ran on none of them are left out, since a code page counts
whole for each function on it that ran.

With --touched, the MAP of a build and the PAGES of its read-only data that start-up
read: the data on those pages is gathered into an output section of its own after
.rdata.
"""
import bisect
import re
import sys

IMAGE_BASE = 0x140000000
PAGE = 4096
# The compiler's copies of a function (specialised, split, moved out of line) carry
# these suffixes; the build without the recorder makes other copies than the
# profiling build, so each function's copies are listed with it.
CLONE = re.compile(r"\.(constprop|isra|part|cold|lto_priv|localalias)\.[0-9].*$")


def map_sections(map_path):
    """(start, size, section name, object) of every input section in the map."""
    sections = []
    pending = None
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^ (\.[A-Za-z]\S*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+))?", line)
            if m:
                pending = m.group(1) if m.group(2) is None else None
                if m.group(2):
                    sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1), m.group(4)))
                continue
            if pending:
                m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)", line)
                if m:
                    sections.append((int(m.group(1), 16), int(m.group(2), 16), pending, m.group(3)))
                pending = None
    return sorted(s for s in sections if s[1] > 0)


def code_sections(map_path):
    # Only sections of their own can be named: a plain .text holds a whole object.
    return [s for s in map_sections(map_path) if s[2].startswith(".text$")]


def read_pages(paths):
    pages = []
    for path in paths:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    pages.append((IMAGE_BASE + int(parts[0], 16), IMAGE_BASE + int(parts[1], 16)))
    return pages


def on_pages(section, pages):
    """Whether start-up touched the section: for one of several pages, a page of
    its own (a page it shares with its neighbours may have been touched for them)."""
    start, size = section[0], section[1]
    if size >= 2 * PAGE:
        first = (start + PAGE - 1) // PAGE * PAGE
        last = (start + size) // PAGE * PAGE
        return any(begin < last and end > first for begin, end in pages)
    return any(start < end and start + size > begin for begin, end in pages)


def is_library(obj):
    return ".a(" in obj and "libsqlite3" not in obj and "libutf8proc" not in obj


def object_pattern(obj):
    """A linker-script file pattern for an object, as the map names it."""
    m = re.match(r"^(.*/)?([^/(]+\.a)\(([^)]+)\)$", obj)
    if m:
        return "*%s:%s" % (m.group(2), m.group(3))
    cut = obj.find("/src/")
    return "*" + (obj[cut:] if cut >= 0 else "/" + obj.split("/")[-1])


def touched_data(map_path, pages):
    """Read-only data on touched pages: named sections, then objects' plain .rdata."""
    named, plain = [], []
    for section in map_sections(map_path):
        start, size, name, obj = section
        if not on_pages(section, pages):
            continue
        if name.startswith(".rdata$"):
            if name not in named:
                named.append(name)
        elif name == ".rdata":
            pattern = object_pattern(obj) + "(.rdata)"
            if pattern not in plain:
                plain.append(pattern)
    return ["*(%s)" % n for n in named] + plain


def split_args(args, flags):
    """The arguments before the first flag, and each flag's own list."""
    head = []
    lists = {flag: [] for flag in flags}
    current = head
    for arg in args:
        if arg in flags:
            current = lists[arg]
        else:
            current.append(arg)
    return head, lists


def noted_functions(sections, notes_paths):
    """Each noted function's section name with the earliest time it first ran."""
    starts = [s[0] for s in sections]
    first = {}
    for notes in notes_paths:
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
    return first


def output_section(map_path, name):
    """(start, size) of an output section in a link map."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^%s\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)" % re.escape(name), line)
            if m:
                return int(m.group(1), 16), int(m.group(2), 16)
    return 0, 0


def idle_library_code(map_path, pages):
    """Library code sections (by name) that lie in the start-up section of the build
    in map_path and on none of the pages. The runtime objects' code stays: the C
    runtime starts the program before the recorder can watch."""
    start, size = output_section(map_path, ".stext")
    idle = set()
    for section in map_sections(map_path):
        at, length, name, obj = section
        if not (start <= at < start + size) or not is_library(obj) or not name.startswith(".text$"):
            continue
        if any(at < end and at + length > begin for begin, end in pages):
            continue
        idle.add(CLONE.sub("", name))
    return idle


def in_time_order(first):
    return sorted(first, key=lambda n: (first[n], n))


def main():
    head, lists = split_args(sys.argv[1:], ("--code-pages", "--also", "--ran", "--touched"))
    if len(head) < 2:
        sys.exit(__doc__)
    sections = code_sections(head[0])
    first = noted_functions(sections, head[1:])
    names = in_time_order(first)
    listed = set(names)
    plain_code = []
    if lists["--code-pages"]:
        pages = read_pages(lists["--code-pages"])
        for section in sections:
            name = CLONE.sub("", section[2])
            if is_library(section[3]) and name not in listed and on_pages(section, pages):
                names.append(name)
                listed.add(name)
        # The C runtime's objects have no section per function: their whole code goes.
        for section in map_sections(head[0]):
            start, size, name, obj = section
            if name == ".text" and (is_library(obj) or obj.endswith(".o")) and on_pages(section, pages):
                pattern = object_pattern(obj) + "(.text)"
                if pattern not in plain_code:
                    plain_code.append(pattern)
    if lists["--ran"]:
        idle = idle_library_code(lists["--ran"][0], read_pages(lists["--ran"][1:]))
        names = [n for n in names if n in first or n not in idle]
        listed = set(names)
    later = [n for n in in_time_order(noted_functions(sections, lists["--also"])) if n not in listed]
    data = []
    if lists["--touched"]:
        data = touched_data(lists["--touched"][0], read_pages(lists["--touched"][1:]))
    out = sys.stdout
    out.write("/* Made by tools/startup-profile from profiled starts: the code an everyday start\n"
              "   runs (its functions in the order they first ran, then the library code), then\n"
              "   a first run's own functions, together right after .text; the read-only data\n"
              "   an everyday start reads, together right after .rdata. */\n")
    # On a boundary of the blocks the system maps a file in, so that running start-up
    # code brings none of .text along; the static initialisers and main, which every
    # start runs, first.
    out.write("SECTIONS\n{\n  .stext ALIGN(0x10000) :\n  {\n")
    out.write("    *(.text.startup .text.startup.*)\n")
    for n in names:
        out.write("    *(%s %s.*)\n" % (n, n))
    for pattern in plain_code:
        out.write("    %s\n" % pattern)
    for n in later:
        out.write("    *(%s %s.*)\n" % (n, n))
    out.write("  }\n}\nINSERT AFTER .text;\n")
    if data:
        # The read-only sections around it share its mapping: whole blocks of its
        # own keep their pages out of what start-up's reads bring in.
        out.write("SECTIONS\n{\n  .srdata ALIGN(0x10000) :\n  {\n")
        for pattern in data:
            out.write("    %s\n" % pattern)
        out.write("    . = ALIGN(0x10000);\n")
        out.write("  }\n}\nINSERT AFTER .rdata;\n")
    print("%d functions noted, %d code sections, %d runtime objects, %d later, %d data patterns" % (
        len(first), len(names), len(plain_code), len(later), len(data)),
          file=sys.stderr)


if __name__ == "__main__":
    main()
