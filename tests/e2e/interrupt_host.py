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
bridge finishes the record and free once it has closed it; that a flag raised while the
instrument opens (QV5_SIM_OPEN_MS) ends the call once it is set up, before its record. And that
the long-call warning comes once the instrument is set up, at the rate it took, and reaches the
screen before the wait although the host holds an extension's output back until it is asked to
draw, with its identifier where the host has one, without where it has only the plain warning,
and not at all where it has none (--plain-host, --four-host); that a paced series of 12 s
(40 records of 0.3 s) tells how far it has come about 10 s in, under the same identifier, so
that the host's "warning off qv5:longCall" silences both.

usage: interrupt_host.py --host HOST --modules DIR --suffix .so|.dll|.mexw64 --sim DIR
                         --work DIR [--emulator wine] [--plain-host HOST] [--four-host HOST]
                         [--bridge]
"""
import argparse
import os
import re
import sys
import time

from qv5test.host import Host, windows_path

RECORD = "1e3 100 4 4"  # 100 samples at 1 kHz: 0.1 s a record


class Runner:
    def __init__(self, args):
        self.args = args
        self.windows = bool(args.emulator)

    def path(self, path):
        return windows_path(path) if self.windows else path

    def start(self, command, host=None, env=None):
        """A host with COMMAND's module, its script to come on its standard input."""
        module = os.path.join(self.args.modules, command + self.args.suffix)
        return Host(host or self.args.host, module, self.args.sim, env, self.args.emulator,
                    cwd=self.args.work)

    def run(self, command, lines, host=None, env=None):
        """Runs the script LINES against COMMAND's module; each call's answer, with the times
        its first line and its end came."""
        process = self.start(command, host, env)
        process.run.stdin.write("\n".join(lines) + "\n")
        process.run.stdin.close()
        calls = []
        call = process.answer()
        while call is not None:
            calls.append(call)
            call = process.answer()
        process.run.wait(timeout=120)
        return calls


def output(call, n):
    """The call's Nth output ("none" when the call made none), or None."""
    outputs = call.get("outputs", [])
    return outputs[n - 1] if len(outputs) >= n else None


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
    stopped = calls[1] if len(calls) == 3 else {"lines": [], "outputs": [], "end": 0, "first": 0}
    error = re.fullmatch(r"ERROR : interrupted after record (\d+) of 30\n", stopped.get("error") or "")
    expect("a series stops within about one record of the flag (after record %s of 30, %.2f s)" %
           (error.group(1) if error else "?", stopped["end"] - calls[0]["end"] if calls else 0),
           error and 3 <= int(error.group(1)) <= 7, calls)
    expect("with no output, the driver released, the error qv5:interrupted",
           stopped.get("identifier") == "qv5:interrupted" and output(stopped, 1) == "none"
           and output(stopped, 2) == "none" and stopped.get("driver") == "released", calls)
    expect("the flag is cleared, and the next call captures",
           stopped.get("interrupt") == "none" and len(calls) == 3
           and calls[2].get("error") is None and output(calls[2], 1) == "500x6", calls)

    # A flag already up: the call ends before the instrument is opened.
    trace = os.path.join(args.work, "trace-before-open")
    if os.path.exists(trace):
        os.remove(trace)
    calls = runner.run("scopeseries", paced + ["set QV5_SIM_TRACE %s" % runner.path(trace),
                                               "interrupt 0", "call 1 %s 30" % RECORD,
                                               "unset QV5_SIM_TRACE", capture])
    opened = os.path.exists(trace) and "InitInstrument" in open(trace).read()
    expect("a flag already up ends the call before the instrument is opened",
           len(calls) == 2 and calls[0].get("error") == "ERROR : interrupted after record 0 of 30\n"
           and not opened and output(calls[1], 1) == "500x6", calls)

    # Without libut.dll the flag is never seen: the whole series.
    calls = runner.run("scopeseries", paced + ["interrupt 500", "call 1 %s 30" % RECORD],
                       env={"MEXHOST_WITHOUT_LIBUT": "1"})
    expect("a host without libut.dll gets the whole series",
           len(calls) == 1 and calls[0].get("error") is None
           and output(calls[0], 1) == "100x60", calls)

    # One record of 2 s, the flag raised 0.5 s into it.
    grab = "call 1 1e6 500 4 4"
    calls = runner.run("scopegrab", paced + [grab, "interrupt 500", "call 1 1e3 2000 4 4", grab])
    if args.bridge:
        took = calls[1]["end"] - calls[0]["end"] if len(calls) == 3 else 0
        expect("through the bridge one record returns at once (%.2f s), and the next call captures"
               % took, len(calls) == 3 and took < 0.8
               and calls[1].get("error") == "ERROR : interrupted after record 0 of 1\n"
               and calls[1].get("identifier") == "qv5:interrupted"
               and calls[2].get("error") is None and output(calls[2], 1) == "500x2", calls)
        # The next call waits for the bridge to end the abandoned one, and a Ctrl-C ends the wait.
        calls = runner.run("scopegrab", paced + [grab, "interrupt 500", "call 1 1e3 2000 4 4",
                                                 "interrupt 300", grab, grab])
        took = calls[2]["end"] - calls[1]["end"] if len(calls) == 4 else 0
        then = calls[3]["end"] - calls[2]["end"] if len(calls) == 4 else 0
        expect("a Ctrl-C while the bridge ends the abandoned call ends the wait (%.2f s) and that "
               "bridge, and the next call captures from a new one at once (%.2f s)" % (took, then),
               len(calls) == 4 and took < 0.6 and then < 0.8
               and calls[2].get("error")
               == "ERROR : interrupted while qv5_bridge.exe ended the call before\n"
               and calls[2].get("identifier") == "qv5:interrupted"
               and calls[3].get("error") is None and output(calls[3], 1) == "500x2", calls)
        # Octave's flag, in whichever module exports it, as well as MATLAB's.
        calls = runner.run("scopegrab", paced + [grab, "octave-interrupt 500",
                                                 "call 1 1e3 2000 4 4", grab],
                           env={"MEXHOST_WITHOUT_LIBUT": "1", "MEXHOST_OCTAVE_FLAG": "1"})
        took = calls[1]["end"] - calls[0]["end"] if len(calls) == 3 else 0
        expect("through the bridge Octave's flag returns one record at once too (%.2f s)" % took,
               len(calls) == 3 and took < 0.8
               and calls[1].get("error") == "ERROR : interrupted after record 0 of 1\n"
               and calls[2].get("error") is None and output(calls[2], 1) == "500x2", calls)
    else:
        expect("one record runs to its end, the flag left to the host",
               len(calls) >= 2 and calls[1].get("error") is None
               and output(calls[1], 1) == "2000x2" and calls[1].get("interrupt") == "pending",
               calls)

    if args.bridge:
        # The bridge holds the instrument while it finishes an abandoned record, and no longer:
        # another host's call is refused during the record and captures after it, while the
        # first host and its bridge live on.
        first = runner.start("scopegrab")
        for line in paced + ["interrupt 300", "call 1 1e3 2000 4 4"]:
            first.say(line)
        time.sleep(1.2)
        during = runner.run("scopegrab", [grab])
        time.sleep(1.8)
        after = runner.run("scopegrab", [grab])
        first.close()
        expect("the instrument is held while the bridge finishes an abandoned record, and free "
               "once it has closed it", len(during) == 1 and len(after) == 1
               and during[0].get("error") == "ERROR : QV5 is in use by another host\n"
               and after[0].get("error") is None, during + after)

    # A flag raised while the instrument opens (2 s): the call ends once it is set up, before
    # its record of 2 s, and the next call captures.
    trace = os.path.join(args.work, "trace-while-open")
    if os.path.exists(trace):
        os.remove(trace)
    calls = runner.run("scopegrab", paced + [grab, "set QV5_SIM_OPEN_MS 2000",
                                             "set QV5_SIM_TRACE %s" % runner.path(trace),
                                             "interrupt 500", "call 1 1e3 2000 4 4",
                                             "unset QV5_SIM_OPEN_MS", "unset QV5_SIM_TRACE", grab])
    driver = open(trace).read().split("\n") if os.path.exists(trace) else []
    expect("a flag raised while the instrument opens ends the call before its record",
           len(calls) == 3 and calls[1].get("error") == "ERROR : interrupted after record 0 "
           "of 1\n" and "SetSensitivity 2 4" in driver and "StartMeasurement" not in driver
           and "ExitInstrument" in driver and output(calls[2], 1) == "500x2",
           calls + [{"lines": driver}])

    def warnings(call):
        return [line for line in call["lines"] if line.startswith("warning: ")]

    # The warning comes once the instrument is open (1.5 s) and set up, before a wait of 2 s:
    # the driver writes back 100 Hz (QV5_SIM_FREQUENCY) for a record it takes at 1 kHz.
    long_call = paced + [grab, "set QV5_SIM_OPEN_MS 1500", "set QV5_SIM_FREQUENCY 100",
                         "call 1 1e3 2000 4 4"]
    text = ("this call takes about 20 s (1 record of 2000 samples at 100 Hz); Ctrl-C stops it "
            "after the record in progress, with no output")
    hosts = [("a host with the identified warning", args.host, "qv5:longCall")]
    if args.plain_host:
        hosts.append(("a host with the plain warning alone", args.plain_host, "none"))
    for name, host, identifier in hosts:
        calls = runner.run("scopegrab", long_call, host=host)
        warned = warnings(calls[1]) if len(calls) == 2 else []
        after_open = calls[1]["first"] - calls[0]["end"] if len(calls) == 2 else 0
        before_end = calls[1]["end"] - calls[1]["first"] if len(calls) == 2 else 0
        expect("%s shows the warning once the instrument is open (%.1f s in) and before the "
               "wait (%.1f s before the end)" % (name, after_open, before_end),
               warned == ["warning: %s %s" % (identifier, text)]
               and calls[1]["lines"][0] == warned[0] and after_open > 1.4 and before_end > 1.5,
               calls)
    if args.four_host:
        calls = runner.run("scopegrab", long_call, host=args.four_host)
        expect("a host without a warning shows none",
               len(calls) == 2 and calls[1].get("error") is None
               and not warnings(calls[1]), calls)

    # The warning's figure is that of the rate the instrument took (3 Hz becomes 2 Hz), and a
    # call whose set-up fails gives none.
    unpaced = ["set QV5_SIM_UNPACED 1", "set MEXHOST_SHAPES_ONLY 1"]
    calls = runner.run("scopegrab", unpaced + ["call 1 1e3 10000 4 4", "call 1 3 30 4 4",
                                               "call 1 3 44 4 4", "set QV5_SIM_FAIL SetTriggerSource",
                                               "call 1 3 44 4 4"])
    said = [warnings(call) for call in calls]
    taken = "warning: qv5:longCall this call takes about %d s (1 record of %d samples at 2 Hz); " \
            "Ctrl-C stops it after the record in progress, with no output"
    expect("a call of 10 s does not warn; the warning says the rate the instrument took; a "
           "set-up that fails warns of nothing", len(calls) == 4
           and said == [[], [taken % (15, 30)], [taken % (22, 44)], []]
           and calls[3].get("error") == "ERROR : SetTriggerSource(5)\n", calls)

    # Progress: 40 records of 0.3 s, one word of how far they have come about 10 s in, under
    # the warning's identifier, which the host can turn off.
    series = paced + ["call 1 1e3 300 4 4 40"]
    calls = runner.run("scopeseries", series)
    said = warnings(calls[0]) if calls else []
    progress = re.match(r"warning: qv5:longCall (\d+) of 40 records taken, about (\d+) s left$",
                        said[-1]) if len(said) == 2 else None
    times = [t for line, t in zip(calls[0]["lines"], calls[0]["times"]) if line in said] if calls else []
    expect("a long series tells how far it has come about 10 s in (%.1f s after the warning)"
           % (times[1] - times[0] if len(times) == 2 else 0),
           progress is not None and said[0].startswith("warning: qv5:longCall this call takes "
                                                       "about 12 s (40 records of 300 samples")
           and 32 <= int(progress.group(1)) <= 35 and 1 <= int(progress.group(2)) <= 3
           and 9.5 < times[1] - times[0] < 11.5 and output(calls[0], 1) == "300x80", calls)
    calls = runner.run("scopeseries", ["warning off qv5:longCall"] + series)
    expect("the host's warning off qv5:longCall silences the warning and the progress",
           len(calls) == 1 and not warnings(calls[0]) and output(calls[0], 1) == "300x80",
           calls)

    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
