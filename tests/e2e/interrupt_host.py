#!/usr/bin/env python3
"""Ctrl-C and the long-call warning through the minimal host, as MATLAB's would have them: the
host's script raises the interrupt flag of the stand-in libut.dll beside it partway into a call
("interrupt MS"), with the simulated instrument keeping time (records of 0.1 s). Shows that a
series stops within about one record, with no output and nothing held, the error qv5:interrupted
saying after which record, and the flag cleared so that the next call captures; that a flag
already up ends the call before the instrument is opened; that a host without libut.dll gets the
whole series; that one record runs to its end in a host that runs the driver itself, while
through the bridge (--bridge) the call returns at once, the next call waits for the bridge to
end it (a second Ctrl-C ending that wait and that bridge, the next call starting a new one)
and captures, Octave's flag read as well as MATLAB's, and the instrument is held while the
bridge finishes the record and free once it has closed it. And that the
long-call warning reaches the screen before the wait although the host holds an extension's
output back until it is asked to draw, with its identifier where the host has one, without
where it has only the plain warning, and not at all where it has none (--plain-host,
--four-host).

usage: interrupt_host.py --host HOST --modules DIR --suffix .so|.dll|.mexw64 --sim DIR
                         --work DIR [--emulator wine] [--plain-host HOST] [--four-host HOST]
                         [--bridge]
"""
import argparse
import os
import re
import subprocess
import sys
import time

RECORD = "1e3 100 4 4"  # 100 samples at 1 kHz: 0.1 s a record


class Runner:
    def __init__(self, args):
        self.args = args
        self.windows = bool(args.emulator)

    def path(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\") if self.windows else path

    def start(self, command, host=None, env=None):
        """A host with COMMAND's module, its script to come on its standard input."""
        environment = dict(os.environ, **(env or {}))
        if self.windows:
            environment["WINEPATH"] = self.path(self.args.sim)
        else:
            environment["LD_LIBRARY_PATH"] = self.args.sim
        module = self.path(os.path.join(self.args.modules, command + self.args.suffix))
        line = ([self.args.emulator] if self.args.emulator else []) + [
            host or self.args.host, module, "--script", "-"]
        return subprocess.Popen(line, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                env=environment, cwd=self.args.work, text=True)

    def run(self, command, lines, host=None, env=None):
        """Runs the script LINES against COMMAND's module; for each call, its lines and the
        seconds from the start at which its first line and its end came."""
        start = time.monotonic()
        process = self.start(command, host, env)
        process.stdin.write("\n".join(lines) + "\n")
        process.stdin.close()
        calls, call = [], {"lines": [], "first": None}
        for out in process.stdout:
            now = time.monotonic() - start
            if call["first"] is None:
                call["first"] = now
            call["lines"].append(out.rstrip("\n"))
            if out == "end\n":
                call["end"] = now
                calls.append(call)
                call = {"lines": [], "first": None}
        process.wait(timeout=120)
        return calls


def field(call, name):
    for line in call["lines"]:
        if line.startswith(name + ": "):
            return line[len(name) + 2:]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--suffix", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--plain-host")
    parser.add_argument("--four-host")
    parser.add_argument("--bridge", action="store_true")
    args = parser.parse_args()
    for name in ("host", "modules", "sim", "work", "plain_host", "four_host"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    os.makedirs(args.work, exist_ok=True)
    runner = Runner(args)
    failures = []

    def expect(name, condition, calls):
        print("%s %s" % ("ok  " if condition else "FAIL", name))
        if not condition:
            failures.append(name)
            for call in calls:
                print("    " + "\n    ".join(call["lines"]))

    paced = ["unset QV5_SIM_UNPACED", "set MEXHOST_SHAPES_ONLY 1"]
    capture = "call 1 1e6 500 4 4 3"

    # 30 records of 0.1 s, the flag raised 0.5 s into the call, then a call that must capture.
    calls = runner.run("scopeseries", paced + [capture, "interrupt 500", "call 2 %s 30" % RECORD,
                                               capture])
    stopped = calls[1] if len(calls) == 3 else {"lines": [], "end": 0, "first": 0}
    error = re.match(r'"ERROR : interrupted after record (\d+) of 30\\n"$', field(stopped, "error") or "")
    expect("a series stops within about one record of the flag (after record %s of 30, %.2f s)" %
           (error.group(1) if error else "?", stopped["end"] - calls[0]["end"] if calls else 0),
           error and 3 <= int(error.group(1)) <= 7, calls)
    expect("with no output, the driver released, the error qv5:interrupted",
           field(stopped, "identifier") == "qv5:interrupted" and field(stopped, "out1") == "none"
           and field(stopped, "out2") == "none" and field(stopped, "driver") == "released", calls)
    expect("the flag is cleared, and the next call captures",
           field(stopped, "interrupt") == "none" and len(calls) == 3
           and field(calls[2], "error") == "none" and field(calls[2], "out1") == "500x6", calls)

    # A flag already up: the call ends before the instrument is opened.
    trace = os.path.join(args.work, "trace-before-open")
    if os.path.exists(trace):
        os.remove(trace)
    calls = runner.run("scopeseries", paced + ["set QV5_SIM_TRACE %s" % runner.path(trace),
                                               "interrupt 0", "call 1 %s 30" % RECORD,
                                               "unset QV5_SIM_TRACE", capture])
    opened = os.path.exists(trace) and "InitInstrument" in open(trace).read()
    expect("a flag already up ends the call before the instrument is opened",
           len(calls) == 2 and field(calls[0], "error") == '"ERROR : interrupted after record 0 of 30\\n"'
           and not opened and field(calls[1], "out1") == "500x6", calls)

    # Without libut.dll the flag is never seen: the whole series.
    calls = runner.run("scopeseries", paced + ["interrupt 500", "call 1 %s 30" % RECORD],
                       env={"MEXHOST_WITHOUT_LIBUT": "1"})
    expect("a host without libut.dll gets the whole series",
           len(calls) == 1 and field(calls[0], "error") == "none"
           and field(calls[0], "out1") == "100x60", calls)

    # One record of 2 s, the flag raised 0.5 s into it.
    grab = "call 1 1e6 500 4 4"
    calls = runner.run("scopegrab", paced + [grab, "interrupt 500", "call 1 1e3 2000 4 4", grab])
    if args.bridge:
        took = calls[1]["end"] - calls[0]["end"] if len(calls) == 3 else 0
        expect("through the bridge one record returns at once (%.2f s), and the next call captures"
               % took, len(calls) == 3 and took < 0.8
               and field(calls[1], "error") == '"ERROR : interrupted after record 0 of 1\\n"'
               and field(calls[1], "identifier") == "qv5:interrupted"
               and field(calls[2], "error") == "none" and field(calls[2], "out1") == "500x2", calls)
        # The next call waits for the bridge to end the abandoned one, and a Ctrl-C ends the wait.
        calls = runner.run("scopegrab", paced + [grab, "interrupt 500", "call 1 1e3 2000 4 4",
                                                 "interrupt 300", grab, grab])
        took = calls[2]["end"] - calls[1]["end"] if len(calls) == 4 else 0
        then = calls[3]["end"] - calls[2]["end"] if len(calls) == 4 else 0
        expect("a Ctrl-C while the bridge ends the abandoned call ends the wait (%.2f s) and that "
               "bridge, and the next call captures from a new one at once (%.2f s)" % (took, then),
               len(calls) == 4 and took < 0.6 and then < 0.8
               and field(calls[2], "error")
               == '"ERROR : interrupted while qv5_bridge.exe ended the call before\\n"'
               and field(calls[2], "identifier") == "qv5:interrupted"
               and field(calls[3], "error") == "none" and field(calls[3], "out1") == "500x2", calls)
        # Octave's flag, in whichever module exports it, as well as MATLAB's.
        calls = runner.run("scopegrab", paced + [grab, "octave-interrupt 500",
                                                 "call 1 1e3 2000 4 4", grab],
                           env={"MEXHOST_WITHOUT_LIBUT": "1", "MEXHOST_OCTAVE_FLAG": "1"})
        took = calls[1]["end"] - calls[0]["end"] if len(calls) == 3 else 0
        expect("through the bridge Octave's flag returns one record at once too (%.2f s)" % took,
               len(calls) == 3 and took < 0.8
               and field(calls[1], "error") == '"ERROR : interrupted after record 0 of 1\\n"'
               and field(calls[2], "error") == "none" and field(calls[2], "out1") == "500x2", calls)
    else:
        expect("one record runs to its end, the flag left to the host",
               len(calls) >= 2 and field(calls[1], "error") == "none"
               and field(calls[1], "out1") == "2000x2" and field(calls[1], "interrupt") == "pending",
               calls)

    if args.bridge:
        # The bridge holds the instrument while it finishes an abandoned record, and no longer:
        # another host's call is refused during the record and captures after it, while the
        # first host and its bridge live on.
        first = runner.start("scopegrab")
        first.stdin.write("\n".join(paced + ["interrupt 300", "call 1 1e3 2000 4 4"]) + "\n")
        first.stdin.flush()
        time.sleep(1.2)
        during = runner.run("scopegrab", [grab])
        time.sleep(1.8)
        after = runner.run("scopegrab", [grab])
        first.stdin.close()
        first.wait(timeout=60)
        expect("the instrument is held while the bridge finishes an abandoned record, and free "
               "once it has closed it", len(during) == 1 and len(after) == 1
               and field(during[0], "error") == '"ERROR : QV5 is in use by another host\\n"'
               and field(after[0], "error") == "none", during + after)

    # The warning, before a wait of 2 s (the opening; the records come at once).
    long_call = ["set QV5_SIM_UNPACED 1", "set QV5_SIM_OPEN_MS 2000", "set MEXHOST_SHAPES_ONLY 1",
                 "call 1 1e3 65535 4 4"]
    text = ("this call takes about 66 s (1 record of 65535 samples at 1000 Hz); Ctrl-C stops it "
            "after the record in progress, with no output")
    hosts = [("a host with the identified warning", args.host, "qv5:longCall")]
    if args.plain_host:
        hosts.append(("a host with the plain warning alone", args.plain_host, "none"))
    for name, host, identifier in hosts:
        calls = runner.run("scopegrab", long_call, host=host)
        warned = [l for l in calls[0]["lines"] if l.startswith("warning: ")] if calls else []
        expect("%s shows the warning before the wait (%.1f s before the end)" %
               (name, calls[0]["end"] - calls[0]["first"] if calls else 0),
               warned == ["warning: %s %s" % (identifier, text)]
               and calls[0]["lines"][0] == warned[0] and calls[0]["end"] - calls[0]["first"] > 1.5,
               calls)
    if args.four_host:
        calls = runner.run("scopegrab", long_call, host=args.four_host)
        expect("a host without a warning shows none",
               len(calls) == 1 and field(calls[0], "error") == "none"
               and not [l for l in calls[0]["lines"] if l.startswith("warning")], calls)
    calls = runner.run("scopegrab", ["set QV5_SIM_UNPACED 1", "call 1 1e3 10000 4 4"])
    expect("a call of 10 s does not warn",
           len(calls) == 1 and not [l for l in calls[0]["lines"] if l.startswith("warning")], calls)

    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
