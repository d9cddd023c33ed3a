#!/usr/bin/env python3
"""Checks the README's lines that build the packages without the tests (the Octave package's in
its quick start, tagged octave-package; the Windows archive's in From source, tagged
package-commands), and runs those of the Octave package as they stand, in a scratch tree:
each configuring line turns the tests off, the package appears where the line's comment says,
and no test was configured. The lines of the Windows archive are made the same way by the
Windows tree's own test of the archive; here they are only read. What comes first,
scripts/install-deps.sh, is in the set-up commands, which check_demo.py runs.

usage: check_package_commands.py CHECKOUT README SCRATCH
"""
import os
import re
import shutil
import subprocess
import sys

from qv5test.readme import readme_block


def main():
    checkout, readme, scratch = sys.argv[1:4]
    lines = [line for tag in ("octave-package", "package-commands")
             for line in readme_block(readme, tag).splitlines() if line]
    problems = []
    configuring = [line for line in lines if " -S . -B " in line]
    if len(configuring) != 2 or not all("-DQV5_TESTS=OFF" in line for line in configuring):
        problems.append("the packages are not both built with the tests off: %s" % configuring)
    octave = [line for line in lines if " build " in line + " " and "build-win" not in line]
    made = re.search(r"# (build/\S+)", " ".join(octave))
    if not octave or not made:
        problems.append("no line builds the Octave package into a file it names: %s" % octave)
    else:
        shutil.rmtree(scratch, ignore_errors=True)
        for line in octave:
            code = line.partition("#")[0].replace(" -B build ", " -B %s " % scratch) \
                .replace(" --build build ", " --build %s " % scratch)
            run = subprocess.run(code, shell=True, cwd=checkout, capture_output=True, text=True,
                                 timeout=900)
            if run.returncode != 0:
                problems.append("%r ended with %d: %s" % (code, run.returncode, run.stderr[-2000:]))
        package = os.path.join(scratch, os.path.relpath(made.group(1), "build"))
        if not os.path.isfile(package):
            problems.append("no %s after %s" % (package, octave))
        if os.path.exists(os.path.join(scratch, "tests")):
            problems.append("building the package configured the tests too")
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok   the README's package lines build the Octave package alone:\n" + "\n".join(lines))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
