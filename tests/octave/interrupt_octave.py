#!/usr/bin/env python3
"""Ctrl-C in GNU Octave, as a user presses it: Octave runs in a pseudo-terminal and gets a real
SIGINT partway into a call, with the simulated instrument keeping time. Shows that a series of
one-second records stops within about one record of the Ctrl-C with Octave's own interrupt,
whatever the outputs asked for: the count of records taken printed, nothing assigned, no error,
the rest of the line dropped; that it passes through try/catch (three series in a loop, each in
try ... catch: one Ctrl-C stops the loop), and that the next call captures; that a Ctrl-C while
the instrument opens (QV5_SIM_OPEN_MS) ends the call before its record. That the long-call
warning is on the screen before the wait, at the rate the instrument took; that a paced series
of 12 s (40 records of 0.3 s) tells how far it has come about 10 s in; that
warning('off', 'qv5:longCall') silences both; that a call of 10 s or less does not warn, one a
little longer does; that with a file, the records taken before the Ctrl-C are in it.

usage: interrupt_octave.py --octave OCTAVE --modules DIR --sim DIR
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

from qv5test.octave import PROMPT, Session


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--octave", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    session = Session(args.octave, args.modules, args.sim)
    failures = []

    def expect(name, condition, detail):
        print("%s %s" % ("ok  " if condition else "FAIL", name))
        if not condition:
            failures.append(name)
            print("    " + detail.replace("\n", "\n    "))

    interrupt_line = re.compile(r"^ERROR : interrupted after record (\d+) of (\d+)$", re.M)

    def octaves_interrupt(printed, records, of):
        """Octave's own interrupt after the count of records taken: no error, nothing more."""
        text = (printed or "").replace("\r", "")
        counted = interrupt_line.search(text)
        return (counted is not None and int(counted.group(1)) in records
                and counted.group(2) == str(of) and "error" not in text
                and "rest of the line" not in text)

    # The case: 60 one-second records, Ctrl-C after 2.5 s, asked for an output.
    session.command("lasterror('reset'); x = 7; clear ans")
    before, printed, took = session.interrupted(
        "x = scopeseries(1e3, 1000, 4, 4, 60); disp('rest of the line')", 2.5)
    expect("the long-call warning is on the screen before the wait",
           "warning: scopeseries: this call takes about 60 s (60 records of 1000 samples at "
           "1000 Hz); Ctrl-C stops it after the record in progress, with no output" in before,
           "before the Ctrl-C: %r" % before)
    expect("a series stops within about one record of the Ctrl-C (%.2f s)" % (took or 0),
           printed is not None and took < 1.5, "after the Ctrl-C: %r in %.1f s" % (printed, took))
    expect("asked for an output, Octave's own interrupt after the count of records taken",
           octaves_interrupt(printed, (2, 3), 60), "printed %r" % printed)
    printed, _ = session.command("disp(x); disp(exist('ans', 'var')); e = lasterror(); "
                                 "disp(['<' e.identifier '>'])")
    expect("nothing was assigned, and no error was raised",
           printed is not None and re.search(r"^7\s+0\s+<>\s", printed.replace("\r", ""), re.M),
           "printed %r" % printed)

    # Asked for no output: the same.
    before, printed, took = session.interrupted(
        "scopeseries(1e3, 1000, 4, 4, 60); disp('rest of the line')", 1.5)
    expect("asked for none, Octave's own interrupt within about one record (%.2f s)" % (took or 0),
           printed is not None and took < 1.5 and octaves_interrupt(printed, (1, 2), 60),
           "after the Ctrl-C: %r in %.1f s" % (printed, took))
    printed, _ = session.command("disp(exist('ans', 'var'))")
    expect("and no ans", printed is not None and re.search(r"^0\s", printed.replace("\r", ""), re.M),
           "printed %r" % printed)

    # The next call captures: the instrument was closed and the driver released.
    printed, _ = session.command("y = scopeseries(1e6, 500, 4, 4, 3); disp(size(y))")
    expect("the next call captures", printed is not None and re.search(r"500\s+6", printed)
           and "this call takes" not in printed and "error" not in printed, "printed %r" % printed)

    # A script of three series, each in try/catch: one Ctrl-C (in the first) stops it all, as
    # Octave's own interrupt of pause(3) would.
    folder = tempfile.mkdtemp(prefix="qv5-interrupt-")
    with open(os.path.join(folder, "three_series.m"), "w") as script:
        script.write("for k = 1:3\n  try\n    m = scopeseries(1e3, 500, 4, 4, 6);\n"
                     "    disp(sprintf('series %d taken', k));\n  catch\n"
                     "    disp(sprintf('series %d caught', k));\n  end\nend\n"
                     "disp('after the loop');\n")
    session.command("addpath('%s')" % folder)
    before, printed, took = session.interrupted("three_series", 1.2)
    expect("one Ctrl-C stops a loop of series each in try/catch (%.2f s)" % (took or 0),
           printed is not None and took < 1.0 and octaves_interrupt(printed, (2, 3), 6)
           and not re.search(r"series \d", before + printed) and "after the loop" not in printed,
           "printed %r then %r" % (before, printed))
    shutil.rmtree(folder)

    # An instrument that takes 3 s to open, Ctrl-C 1 s in: the call ends once it is open and
    # set up, before its record of 3 s.
    session.command("setenv('QV5_SIM_OPEN_MS', '3000');")
    before, printed, took = session.interrupted("g = scopegrab(1e3, 3000, 4, 4);", 1.0)
    session.command("unsetenv('QV5_SIM_OPEN_MS');")
    expect("a Ctrl-C while the instrument opens ends the call before its record (%.2f s)"
           % (took or 0), printed is not None and 1.5 < took < 3.5
           and octaves_interrupt(printed, (0,), 1), "printed %r in %.1f s" % (printed, took))

    # Progress: a paced series of 12 s says how far it has come about 10 s after its warning.
    session.write("p = scopeseries(1e3, 300, 4, 4, 40); disp('series done')")
    warned, _ = session.read_until(re.compile(rb"this call takes about 12 s \(40 records of 300 "
                                              rb"samples at 1000 Hz\)[^\n]*\n"), 10)
    told, after = session.read_until(re.compile(rb"warning: scopeseries: \d+ of 40 records "
                                                rb"taken, about \d+ s left\r?\n"), 15)
    rest, _ = session.read_until(re.compile(re.escape(PROMPT) + b"$"), 10)
    progress = re.search(r"(\d+) of 40 records taken, about (\d+) s left", told or "")
    expect("a long series tells how far it has come about 10 s in (%.1f s after the warning)"
           % after, warned is not None and progress is not None and 9.5 < after < 11.5
           and 32 <= int(progress.group(1)) <= 35 and 1 <= int(progress.group(2)) <= 3
           and rest is not None and "series done" in rest and "records taken" not in rest,
           "printed %r then %r then %r" % (warned, told, rest))

    # Silenced by its identifier, the progress too: 11 s of a series, then Ctrl-C.
    before, printed, took = session.interrupted(
        "warning('off', 'qv5:longCall'); z = scopeseries(1e3, 1000, 4, 4, 60)", 11)
    expect("warning('off', 'qv5:longCall') silences the warning and the progress",
           "this call takes" not in before + (printed or "") and "records taken" not in before
           and printed is not None and "records taken" not in printed,
           "printed %r then %r" % (before, printed))
    session.command("warning('on', 'qv5:longCall')")

    # At most 10 s of records says nothing; a little more warns (records at once here), at
    # the rate the instrument took: 3 Hz becomes 2 Hz.
    printed, _ = session.command("setenv('QV5_SIM_UNPACED', '1'); "
                                 "a = scopeseries(1e3, 250, 4, 4, 40); b = scopegrab(1e3, 10000, 4, 4);"
                                 " disp('short done')")
    expect("10 s of records or less does not warn",
           printed is not None and "short done" in printed and "this call takes" not in printed,
           "printed %r" % printed)
    printed, _ = session.command("c = scopeseries(1e3, 250, 4, 4, 41); disp('long done')")
    expect("a little more than 10 s warns", printed is not None and "about 10 s (41 records of 250 "
           "samples at 1000 Hz)" in printed and "long done" in printed, "printed %r" % printed)
    printed, _ = session.command("d = scopegrab(3, 30, 4, 4); disp('taken done')")
    expect("the warning says the rate the instrument took", printed is not None
           and "about 15 s (1 record of 30 samples at 2 Hz)" in printed and "taken done" in printed,
           "printed %r" % printed)

    # With a file, Ctrl-C leaves the records taken in it, and the count printed names the file.
    session.command("setenv('QV5_SIM_UNPACED', '')")
    path = os.path.join(tempfile.mkdtemp(), "ctrl_c.mat")
    before, printed, took = session.interrupted(
        "x = scopeseries(1e3, 1000, 4, 4, 60, '%s')" % path, 2.5)
    clean = (printed or "").replace("\r", "")
    said = re.search(r"ERROR : interrupted after record (\d+) of 60; the records taken are in " +
                     re.escape(path) + "\n", clean)
    loaded, _ = session.command("r = load('%s'); printf('%%d records\\n', columns(r.m) / 2)" % path)
    kept = re.search(r"(\d+) records", loaded or "")
    expect("with a file, Ctrl-C leaves the records taken in it (%s)" % (kept and kept.group(1)),
           printed is not None and took < 1.5 and kept and int(kept.group(1)) >= 2
           and said is not None and int(said.group(1)) == int(kept.group(1)),
           "after the Ctrl-C: %r; then %r" % (printed, loaded))
    session.close()
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
