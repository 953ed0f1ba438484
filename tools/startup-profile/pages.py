#!/usr/bin/env python3
"""Prints the pages of a module that a Linux process (a program under Wine) has in
memory: lines "START END" of offsets from the module's base, in hexadecimal.

Usage: pages.py PID MODULE-FILE-NAME
"""
import struct
import sys

PAGE = 4096


def main():
    pid, module = int(sys.argv[1]), sys.argv[2]
    maps = []
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and parts[5].endswith("/" + module):
                start, end = (int(x, 16) for x in parts[0].split("-"))
                maps.append((start, end, parts[1]))
    if not maps:
        sys.exit("no mapping of " + module)
    base = min(m[0] for m in maps)
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end, mode in maps:
            pagemap.seek(start // PAGE * 8)
            data = pagemap.read((end - start) // PAGE * 8)
            run = None
            for i in range((end - start) // PAGE):
                present = struct.unpack_from("<Q", data, i * 8)[0] >> 63
                address = start + i * PAGE
                if present and run is None:
                    run = address
                if not present and run is not None:
                    print("%x %x" % (run - base, address - base))
                    run = None
            if run is not None:
                print("%x %x" % (run - base, end - base))


if __name__ == "__main__":
    main()
