#!/usr/bin/env python3
"""Ctrl-C in GNU Octave, as a user presses it: Octave runs in a pseudo-terminal and gets a real
SIGINT partway into a call, with the simulated instrument keeping time. Shows that a series of
one-second records stops within about one record of the Ctrl-C, with no output assigned (asked
for one: the error qv5:interrupted says after which record; asked for none: Octave's own
interrupt, the rest of the line dropped and no ans), and that the next call captures; that the
long-call warning is on the screen before the wait, and that warning('off', 'qv5:longCall')
silences it; that a call of 10 s or less does not warn, one a little longer does; that with a
file, the records taken before the Ctrl-C are in it.

usage: interrupt_octave.py --octave OCTAVE --modules DIR --sim DIR
"""
import argparse
import os
import pty
import re
import select
import signal
import sys
import tempfile
import time

PROMPT = b"QV5> "


class Session:
    """An interactive Octave in a pseudo-terminal, its output read as it comes."""

    def __init__(self, octave, modules, sim):
        env = dict(os.environ, LD_LIBRARY_PATH=sim, TERM="dumb")
        env.pop("QV5_SIM_UNPACED", None)  # records take their time
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(octave, [octave, "--no-gui", "--norc", "--quiet", "--no-history",
                                "--interactive"], env)
        self.out = b""
        self.read_until(re.compile(rb">> $|octave:\d+> $"), 60)
        self.command("PS1('%s'); addpath('%s'); more off" % (PROMPT.decode(), modules))

    def read_until(self, pattern, timeout):
        """The output until PATTERN shows at its end, and the seconds it took; at the timeout,
        None and what came."""
        start, seen = time.monotonic(), len(self.out)
        while time.monotonic() - start < timeout:
            ready, _, _ = select.select([self.fd], [], [], 0.02)
            if ready:
                try:
                    self.out += os.read(self.fd, 65536)
                except OSError:
                    break
                if pattern.search(self.out[seen:]):
                    return self.out[seen:].decode(errors="replace"), time.monotonic() - start
        self.came = self.out[seen:].decode(errors="replace")
        return None, time.monotonic() - start

    def command(self, line, timeout=60):
        """Types LINE and waits for the prompt: what it printed, and the seconds it took."""
        os.write(self.fd, (line + "\n").encode())
        return self.read_until(re.compile(re.escape(PROMPT) + b"$"), timeout)

    def interrupted(self, line, after, timeout=30):
        """Types LINE, presses Ctrl-C AFTER seconds on: what it printed before the Ctrl-C and
        after it, and the seconds from the Ctrl-C to the prompt. A line done sooner is not
        interrupted: the Ctrl-C would fall on the next one."""
        os.write(self.fd, (line + "\n").encode())
        done, took = self.read_until(re.compile(re.escape(PROMPT) + b"$"), after)
        if done is not None:
            return done, "", 0.0
        before = self.came
        # As a terminal's Ctrl-C: SIGINT to the foreground process group, Octave's helpers too.
        os.killpg(os.getpgid(self.pid), signal.SIGINT)
        printed, took = self.read_until(re.compile(re.escape(PROMPT) + b"$"), timeout)
        return before, printed, took

    def close(self):
        os.write(self.fd, b"exit\n")
        self.read_until(re.compile(b"(?!)"), 2)
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)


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

    # The case: 60 one-second records, Ctrl-C after 2.5 s, asked for an output.
    session.command("x = 7; clear ans")
    before, printed, took = session.interrupted(
        "x = scopeseries(1e3, 1000, 4, 4, 60); disp('rest of the line')", 2.5)
    expect("the long-call warning is on the screen before the wait",
           "warning: scopeseries: this call takes about 60 s (60 records of 1000 samples at "
           "1000 Hz); Ctrl-C stops it after the record in progress, with no output" in before,
           "before the Ctrl-C: %r" % before)
    expect("a series stops within about one record of the Ctrl-C (%.2f s)" % (took or 0),
           printed is not None and took < 1.5, "after the Ctrl-C: %r in %.1f s" % (printed, took))
    expect("asked for an output, the error says after which record",
           printed is not None and re.search(r"error: scopeseries: ERROR : interrupted after "
                                             r"record [23] of 60\n", printed.replace("\r", ""))
           and "rest of the line" not in printed, "printed %r" % printed)
    printed, _ = session.command("disp(x); disp(exist('ans', 'var')); e = lasterror(); disp(e.identifier)")
    expect("nothing was assigned, and the error is qv5:interrupted",
           printed is not None and re.search(r"^7\s+0\s+qv5:interrupted\s", printed.replace("\r", ""),
                                             re.M), "printed %r" % printed)

    # Asked for no output: Octave's own interrupt, which drops the rest of the line.
    before, printed, took = session.interrupted(
        "scopeseries(1e3, 1000, 4, 4, 60); disp('rest of the line')", 1.5)
    expect("asked for none, Octave's own interrupt within about one record (%.2f s)" % (took or 0),
           printed is not None and took < 1.5 and "error" not in printed
           and "rest of the line" not in printed, "after the Ctrl-C: %r in %.1f s" % (printed, took))
    printed, _ = session.command("disp(exist('ans', 'var'))")
    expect("and no ans", printed is not None and re.search(r"^0\s", printed.replace("\r", ""), re.M),
           "printed %r" % printed)

    # The next call captures: the instrument was closed and the driver released.
    printed, _ = session.command("y = scopeseries(1e6, 500, 4, 4, 3); disp(size(y))")
    expect("the next call captures", printed is not None and re.search(r"500\s+6", printed)
           and "this call takes" not in printed and "error" not in printed, "printed %r" % printed)

    # Silenced by its identifier.
    before, printed, took = session.interrupted(
        "warning('off', 'qv5:longCall'); z = scopeseries(1e3, 1000, 4, 4, 60)", 1.5)
    expect("warning('off', 'qv5:longCall') silences it",
           "this call takes" not in before + (printed or "") and printed is not None,
           "printed %r then %r" % (before, printed))
    session.command("warning('on', 'qv5:longCall')")

    # At most 10 s of records says nothing; a little more warns (records at once here).
    printed, _ = session.command("setenv('QV5_SIM_UNPACED', '1'); "
                                 "a = scopeseries(1e3, 250, 4, 4, 40); b = scopegrab(1e3, 10000, 4, 4);"
                                 " disp('short done')")
    expect("10 s of records or less does not warn",
           printed is not None and "short done" in printed and "this call takes" not in printed,
           "printed %r" % printed)
    printed, _ = session.command("c = scopeseries(1e3, 250, 4, 4, 41); disp('long done')")
    expect("a little more than 10 s warns", printed is not None and "about 10 s (41 records of 250 "
           "samples at 1000 Hz)" in printed and "long done" in printed, "printed %r" % printed)

    # With a file, Ctrl-C leaves the records taken in it, and an error that reports the
    # interrupt says so, naming the file.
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
           printed is not None and took < 1.5 and kept and int(kept.group(1)) >= 2 and
           (said is not None and int(said.group(1)) == int(kept.group(1)) or "error" not in clean),
           "after the Ctrl-C: %r; then %r" % (printed, loaded))
    session.close()
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
