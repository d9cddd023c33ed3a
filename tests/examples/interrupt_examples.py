#!/usr/bin/env python3
"""The examples stopped by Ctrl-C at random moments, as a user does at the prompt: GNU Octave
in a pseudo-terminal with no display (so that each plot is a hidden figure), the simulated
instrument keeping time, and SIGINT to its process group after a random delay within each
example's own run time. After every run the warning states must be as they were and no figure
may be left open; enough of the runs must have been cut short for that to mean something.

usage: interrupt_examples.py --octave OCTAVE --modules DIR --examples DIR --sim DIR
                             [--runs N] [--seed S]
"""
import argparse
import os
import random
import re
import sys

from qv5test.octave import Session

# Each call and the start of the last line it prints when it runs to its end.
CALLS = [
    ("plot_capture", "500 rows at"),
    ("series_average (100)", "100 records of 502 x 2"),
    ("stamp_loop (1000)", "1000 captures of 500 x 2"),
    ("capture_demo", "  taken at"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--octave", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--runs", type=int, default=6)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.environ.pop("DISPLAY", None)
    session = Session(args.octave, args.modules, args.sim)
    here = os.path.dirname(os.path.abspath(__file__))
    session.command("addpath ('%s', '%s')" % (args.examples, here))
    pick = random.Random(args.seed)
    failed = cut_short = 0
    for call, last in CALLS:
        session.command("states = warning (); figures = get (0, 'children');")
        _, took = session.command(call + ";")  # its run time, and a warm-up
        for run in range(args.runs):
            delay = pick.uniform(0, took)
            before, printed, _ = session.interrupted(call + ";", delay)
            cut_short += printed is not None and last not in before + printed
            answer, _ = session.command("disp (['<' 'changes: ' session_changes(states, figures) '>'])")
            changes = re.search(r"<changes: (.*)>", answer or "")
            if changes and not changes.group(1):
                print("ok   %s, Ctrl-C after %.2f of %.2f s" % (call, delay, took))
            else:
                failed += 1
                print("FAIL %s, Ctrl-C after %.2f of %.2f s: %s" %
                      (call, delay, took, changes.group(1) if changes else repr(answer)))
    session.close()
    runs = args.runs * len(CALLS)
    print("%d of %d runs cut short" % (cut_short, runs))
    if cut_short < runs // 2:
        print("FAIL too few runs were cut short to tell")
        failed += 1
    print("%d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
