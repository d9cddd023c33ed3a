#!/usr/bin/env python3
"""Reads the dynamic section of every ELF file built in a tree and fails on any library
search-path entry (RPATH or RUNPATH) that is empty or relative: the dynamic loader takes such
an entry from the current folder, so whatever qv5_m.dll lies there would be loaded and run.
Entries that start with $ORIGIN (the file's own folder) are kept."""
import os
import re
import subprocess
import sys


def elf_files(tree):
    for folder, subfolders, files in os.walk(tree):
        subfolders[:] = [s for s in subfolders if s != "CMakeFiles" and not s.startswith("wineprefix")]
        for name in files:
            path = os.path.join(folder, name)
            try:
                # Regular files only: a test beside this one may leave a pipe, whose opening
                # would wait for a writer that never comes.
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        if f.read(4) == b"\x7fELF":
                            yield path
            except OSError:  # a scratch file of a test running beside this one
                pass


def search_paths(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    return re.findall(r"\((?:RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\]", out)


def main():
    checked = failed = 0
    for tree in sys.argv[1:]:
        for path in elf_files(tree):
            checked += 1
            for value in search_paths(path):
                bad = [e for e in value.split(":") if not (e.startswith("/") or e.startswith("$ORIGIN"))]
                if bad:
                    failed += 1
                    print("FAIL %s: search path %r has the entries %r" % (path, value, bad))
    print("%d ELF files read" % checked)
    print("%d passed, %d failed" % (checked - failed, failed))
    return 1 if failed or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
