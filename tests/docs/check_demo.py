#!/usr/bin/env python3
"""Runs the demo as the README's set-up commands tell a user to, in the checkout's folder, and
checks that it prints what the README shows, line for line: numbers may differ, and "..."
stands for the folder of the checkout. The simulated instrument keeps time as the real one
does, so the captures per second it prints, and those the README shows, are no more than
its records allow: the rate over the samples per record. The first set-up command installs what
the builds need; the last, the test command, is what runs this test, and is only looked up.

usage: check_demo.py CHECKOUT README
"""
import os
import re
import subprocess
import sys

from qv5test.readme import readme_block


def pattern(shown):
    """The README's line as a pattern: each number any number, "..." any text."""
    parts = re.split(r"(\.\.\.|\d+(?:\.\d+)?(?:e[-+]\d+)?)", shown)
    return "".join(r".+" if p == "..." else r"\d+(?:\.\d+)?(?:e[-+]\d+)?" if re.fullmatch(
        r"\d+(?:\.\d+)?(?:e[-+]\d+)?", p) else re.escape(p) for p in parts)


def main():
    checkout, readme = sys.argv[1], sys.argv[2]
    commands = [line.partition("#")[0].split() for line in
                readme_block(readme, "setup-commands").splitlines()]
    if commands != [["bash", "scripts/demo.sh"], ["bash", "scripts/test.sh"]] or \
            not os.path.isfile(os.path.join(checkout, "scripts", "test.sh")):
        print("FAIL the set-up commands are %s" % commands)
        return 1
    shown = readme_block(readme, "demo-output").splitlines()
    run = subprocess.run(commands[0], cwd=checkout, capture_output=True, text=True, timeout=600)
    printed = run.stdout.splitlines()
    problems = [] if run.returncode == 0 else ["the demo ended with %d: %s" % (
        run.returncode, run.stderr[-2000:])]
    if len(printed) != len(shown):
        problems.append("printed %d lines, the README shows %d" % (len(printed), len(shown)))
    for want, got in zip(shown, printed):
        if not re.fullmatch(pattern(want), got):
            problems.append("printed %r\n     the README shows %r" % (got, want))
    for where, lines in (("printed", printed), ("the README shows", shown)):
        for line in lines:
            timed = re.search(r"of (\d+) x 2 at (\S+) Hz in \S+ s: (\d+) captures/s", line)
            if timed and int(timed.group(3)) > float(timed.group(2)) / int(timed.group(1)):
                problems.append("%s %s captures/s, more than records of %s samples at %s Hz "
                                "allow" % (where, timed.group(3), timed.group(1), timed.group(2)))
    if not any(re.search(r"captures/s", line) for line in shown):
        problems.append("the README shows no capture rate")
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok   the demo prints what the README shows:\n" + run.stdout)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
