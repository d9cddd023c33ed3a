#!/usr/bin/env python3
"""Runs the table of end-to-end cases through the minimal host's command line.

The same table runs against the native build and, under Wine, against the Windows build. Cases
that share a command and a driver run in one host process, one after the other, so that each
case also proves that the one before it left nothing held.

The table is read as qv5test.cases says. The commands come from the build (--commands): one
the table does not describe, or that no row names, fails the run.
"""
import argparse
import math
import os
import random
import shutil
import sys
from datetime import datetime, timezone

from qv5test.cases import EXISTING, SETTINGS, expected_identifier, load_table
from qv5test.host import parse_calls, run_host, unquote, windows_path

RANGES = [0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80]


BASE_CLOCK = 100000000
# The simulated instrument's rates: the whole numbers of Hz that divide its clock.
RATES = sorted({f for d in range(1, 10001) if BASE_CLOCK % d == 0 for f in (d, BASE_CLOCK // d)})


def divider(request):
    """The simulated instrument's rate is its clock divided by this whole number: the highest
    rate at or below the request."""
    return BASE_CLOCK // max(r for r in RATES if r <= request)


def known_signal(channel, sensitivity, samples, start=0, request=1000000):
    """The simulated instrument's test signal at the range it selects for SENSITIVITY and the
    rate it makes for REQUEST, from sample START since the instrument was opened: a 10 kHz sine
    of 1.5 V and a 4 kHz square wave of 1 V, high first."""
    full_scale = next(r for r in RANGES if sensitivity <= r)
    clocks = 10000 if channel == 1 else 25000  # a period in clock periods
    d = divider(request)
    length, step = clocks // math.gcd(d, clocks), d // math.gcd(d, clocks)
    values = []
    for i in range(start, start + samples):
        phase = i * step % length
        if channel == 1:
            volts = 1.5 * math.sin(2 * math.pi * phase / length)
        else:
            volts = 1.0 if 2 * phase < length else -1.0
        code = max(-2048, min(2047, round_half_away(volts / full_scale * 2048)))
        values.append(code * full_scale / 2048)
    return values


def round_half_away(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def first(arg):
    return float(arg.split(":")[-1].split(",")[0])


def g17(x):
    return "%.17g" % x


def records(case):
    return int(first(case["args"][4])) if case["counts"] else 1


def capture_trace(case):
    args = case["args"]
    request, samples = int(first(args[0])), int(first(args[1]))
    return ["InitInstrument 0", "SetRecordLength %d" % samples,
            "SetSampleFrequency %d" % case.get("request", request), "SetPostSamples %d" % samples,
            "SetCoupling 1 " + case["coupling"],
            "SetCoupling 2 " + case["coupling"],
            "SetMeasureMode %d" % case.get("mode", 3), "SetAutoRanging 1 0", "SetAutoRanging 2 0",
            "SetTriggerSource 5", "SetSensitivity 1 " + g17(first(args[2])),
            "SetSensitivity 2 " + g17(first(args[3]))] + \
        ["StartMeasurement", "GetMeasurement"] * records(case) + ["ExitInstrument"]


def expected_trace(case):
    """What the driver must have seen: 'complete'; 'opened', opened and closed again;
    'refused', not opened; 'none', not reached; 'stop:CALL', the sequence up to the failing CALL
    (a prefix of the call as traced; CALL@N its Nth such call), then closed; 'before:NAME', up
    to just before NAME. A ':code' after CALL is left out."""
    kind = case.get("trace", "complete")
    fixed = {"none": [], "refused": ["InitInstrument 0"], "opened": ["InitInstrument 0", "ExitInstrument"]}
    if kind in fixed:
        return fixed[kind]
    full = capture_trace(case)
    if kind == "complete":
        return full
    how, _, call = kind.partition(":")
    call, _, nth = call.split(":")[0].partition("@")
    stop = [i for i, line in enumerate(full) if line.startswith(call)][int(nth or 1) - 1]
    return full[:stop + (1 if how == "stop" else 0)] + ["ExitInstrument"]


def ms_of_day():
    now = datetime.now(timezone.utc)
    return ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.microsecond // 1000


def check(case, call, trace, window, identifiers=True, plain_host=False, driver_file="",
          encoding="utf-8"):
    """IDENTIFIERS False: the host has no mexErrMsgIdAndTxt, as R11, and no error has one.
    PLAIN_HOST: the host lacks the operations looked up at run time, so a text output comes as
    a double row of its bytes and a logical as a double. DRIVER_FILE: the driver's full path,
    as the host sees it, and ENCODING the host's text (R11 on Windows: the code page, under
    Wine 1252 with a '?' for what it lacks)."""
    problems = []
    if call.get("printed") != case.get("printed", ""):
        problems.append("printed %r, expected %r" % (call.get("printed"), case.get("printed", "")))
    if call.get("error") != case.get("error"):
        problems.append("error %r, expected %r" % (call.get("error"), case.get("error")))
    want_id = expected_identifier(case.get("error")) if identifiers else None
    if call.get("identifier") != want_id:
        problems.append("identifier %r, expected %r" % (call.get("identifier"), want_id))
    if call.get("driver") != "released":
        problems.append("driver library still loaded")
    if call.get("slots") != "kept":
        problems.append("the module wrote past the output slots it was given")
    if call.get("fpu") != "kept":
        problems.append("the call left the host's floating-point control or flags changed")
    want_trace = expected_trace(case)
    if trace != want_trace:
        problems.append("trace %r, expected %r" % (trace, want_trace))
    outputs = call.get("outputs", [])
    slots = max(case["nlhs"], 1)
    if len(outputs) != slots:
        problems.append("%d output slots, expected %d" % (len(outputs), slots))
    expect = case.get("outputs", ["samples"] if case.get("error") is None else ["none"])
    expect = expect + ["none"] * (slots - len(expect))
    for i, (got, want) in enumerate(zip(outputs, expect)):
        words = got.split()
        if want == "none":
            if got != "none":
                problems.append("out%d is %s, expected none" % (i + 1, words[0]))
        elif want == "samples":
            # Record k in columns 2k-1 and 2k, the signals running on from record to record.
            samples, count = int(first(case["args"][1])), records(case)
            request = int(first(case["args"][0]))
            values = []
            for k in range(count):
                values += known_signal(1, first(case["args"][2]), samples, k * samples, request) + \
                    known_signal(2, first(case["args"][3]), samples, k * samples, request)
            if words[0] != "%dx%d" % (samples, 2 * count):
                problems.append("out%d is %s, expected %dx%d" % (i + 1, words[0], samples, 2 * count))
            elif [float(w) for w in words[1:]] != values:
                problems.append("out%d does not hold the known signals" % (i + 1))
        elif want == "stamp":
            # One stamp a record, each a whole ms within the call, none before the one before.
            before, after = window
            count = records(case)
            stamps = [float(w) for w in words[1:]]
            unwrapped = [t + 86400000 if before > after and t <= after else t for t in stamps]
            end = after + 86400000 if before > after else after
            if words[0] != "1x%d" % count or len(stamps) != count or \
                    any(t != int(t) or not before <= t <= end for t in unwrapped) or \
                    unwrapped != sorted(unwrapped):
                problems.append("out%d %s is no row of stamps within %s" % (i + 1, got[:60], window))
        elif want == "path":
            # The driver's full path: "char" and its bytes quoted, or in a plain host its bytes.
            path = driver_file.encode(encoding, "replace")
            if plain_host:
                right = words[0] == "1x%d" % len(path) and [int(float(w)) for w in words[1:]] == list(path)
            else:
                parts = got.split(" ", 2)
                right = parts[:2] == ["1x%d" % len(path), "char"] and len(parts) == 3 and \
                    unquote(parts[2]).encode("latin-1") == path
            if not right:
                problems.append("out%d is %s, expected the path %s" % (i + 1, got[:200], driver_file))
        elif want in ("simulated", "not simulated"):
            value = "1" if want == "simulated" else "0"
            expected = "1x1 " + value if plain_host else "1x1 logical " + value
            if got != expected:
                problems.append("out%d is %s, expected %s" % (i + 1, got, expected))
        elif want == "settings":
            # The rate and the two ranges as the driver left them.
            if words[0] != "1x3" or [float(w) for w in words[1:]] != case["settings"]:
                problems.append("out%d is %s, expected 1x3 %s" % (i + 1, got, case["settings"]))
    return problems


# What a case that does not name a setting runs with: records at once, as no case here
# measures time.
DEFAULT_SETTINGS = {"QV5_SIM_UNPACED": "1"}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cases", required=True)
    parser.add_argument("--host", required=True, help="the minimal host executable")
    parser.add_argument("--emulator", default="", help="runs the host, e.g. wine")
    parser.add_argument("--modules", required=True, help="folder of the command modules")
    parser.add_argument("--suffix", required=True, help="file ending of a module")
    parser.add_argument("--driver", action="append", default=[], help="NAME=FOLDER")
    parser.add_argument("--work", required=True, help="a scratch folder")
    parser.add_argument("--commands", required=True, help="the build's commands, separated by ;")
    parser.add_argument("--rounds", type=int, default=1,
                        help="a soak: every case this many times, shuffled, each failure "
                             "followed by a capture that must succeed")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--host-without-checks", action="store_true",
                        help="the host lacks the operations looked up at run time: leave out "
                             "the cases of refused input classes, and take a text output as "
                             "its bytes in doubles and a logical as a double")
    parser.add_argument("--tz", help="the local time zone of the host process")
    parser.add_argument("--other-bitness", help="a library of the other bitness (Windows), "
                        "copied as the driver \"other-bitness\"; elsewhere one is written")
    parser.add_argument("--through-bridge", action="store_true",
                        help="the modules call the bridge, which gives a text output in "
                             "UTF-8")
    parser.add_argument("--without-identifiers", action="store_true",
                        help="the errors reach the host without their identifiers: the host "
                             "lacks mexErrMsgIdAndTxt, as R11 does")
    args = parser.parse_args()
    windows = bool(args.emulator)
    args.host, args.modules = os.path.abspath(args.host), os.path.abspath(args.modules)
    drivers = dict(d.split("=", 1) for d in args.driver)
    drivers["none"] = os.path.join(args.work, "no-driver")
    os.makedirs(drivers["none"], exist_ok=True)
    # A qv5_m.dll the loader refuses as of the other bitness: a 64-bit library on Windows, the
    # header of a 32-bit ELF object here.
    drivers["other-bitness"] = os.path.join(args.work, "other-bitness")
    os.makedirs(drivers["other-bitness"], exist_ok=True)
    with open(os.path.join(drivers["other-bitness"], "qv5_m.dll"), "wb") as f:
        if args.other_bitness:
            f.write(open(args.other_bitness, "rb").read())
        else:
            f.write(b"\x7fELF\x01\x01\x01" + bytes(57))
    # The simulated driver in a folder whose name is not ASCII.
    drivers["named"] = os.path.join(args.work, "Ger\u00e4t \u9a71\u52a8")
    os.makedirs(drivers["named"], exist_ok=True)
    shutil.copy(os.path.join(drivers["sim"], "qv5_m.dll"), drivers["named"])
    cases = load_table(args.cases, args.commands.split(";"))
    for case in cases:
        if "errors" in case:  # the system's own reason, which differs between systems
            case["error"] = case.pop("errors")["windows" if windows else "posix"]
    if args.host_without_checks:
        cases = [c for c in cases if "must be a real double" not in (c.get("error") or "")]
    if args.host_without_checks:
        cases = [c for c in cases if not c.get("text")]
    if args.rounds > 1:  # a file a call made is there in the next round
        cases = [c for c in cases if "file" not in c]

    groups = {}
    for case in cases:
        groups.setdefault((case["command"], case.get("driver", "sim")), []).append(case)

    if args.rounds > 1:
        shuffle = random.Random(args.seed).shuffle
        for (command, driver), group in groups.items():
            soak = group * args.rounds
            shuffle(soak)
            if driver == "sim":
                count = ["3"] if group[0]["counts"] else []
                capture = {"name": "%s: a capture after a failure" % command, "command": command,
                           "nlhs": 1, "args": ["1e6", "100", "4", "4"] + count,
                           "coupling": group[0]["coupling"], "counts": group[0]["counts"]}
                if group[0]["lookup"]:
                    capture.update(name="%s: a lookup after a failure" % command, args=[],
                                   nlhs=2, outputs=["path", "simulated"], trace="none")
                soak = [c for case in soak for c in ([case, capture] if case.get("error") else [case])]
            groups[(command, driver)] = soak

    passed = failed = 0
    for (command, driver), group in sorted(groups.items()):
        script, traces = [], []
        for n, case in enumerate(group):
            trace = os.path.join(args.work, "trace-%s-%s-%d" % (command, driver, n))
            if os.path.exists(trace):
                os.remove(trace)
            traces.append(trace)
            for name in SETTINGS:
                value = case.get("env", {}).get(name, DEFAULT_SETTINGS.get(name))
                script.append("set %s %s" % (name, value) if value else "unset %s" % name)
            script.append("set QV5_SIM_TRACE %s" % (windows_path(trace) if windows else trace))
            script.append("call %d %s" % (case["nlhs"], " ".join(case["args"])))
            for name in [case.get("file"), case.get("existing")]:
                if name and os.path.exists(os.path.join(args.work, name)):
                    os.remove(os.path.join(args.work, name))
            if case.get("existing"):
                with open(os.path.join(args.work, case["existing"]), "wb") as f:
                    f.write(EXISTING)
        module = os.path.join(args.modules, command + args.suffix)
        before = ms_of_day()
        run = run_host(args.host, module, drivers[driver], script,
                       {"TZ": args.tz} if args.tz else None, args.emulator, args.work, 600)
        window = (before, ms_of_day())
        calls = parse_calls(run.stdout)
        if run.returncode != 0 or len(calls) != len(group):
            print("FAIL %s with driver %s: host exited %d after %d of %d calls\n%s" %
                  (command, driver, run.returncode, len(calls), len(group), run.stderr[-4000:]))
        for case, call, trace in zip(group, calls + [{}] * len(group), traces):
            lines = open(trace).read().splitlines() if os.path.exists(trace) else []
            driver_file = os.path.join(drivers[driver], "qv5_m.dll")
            driver_file = windows_path(driver_file) if windows else os.path.realpath(driver_file)
            problems = check(case, call, lines, window, not args.without_identifiers,
                             args.host_without_checks, driver_file,
                             "cp1252" if windows and not args.through_bridge else "utf-8") \
                if call else ["no answer from the host"]
            if case.get("file") and not os.path.isfile(os.path.join(args.work, case["file"])):
                problems.append("no file %s" % case["file"])
            if case.get("existing"):
                with open(os.path.join(args.work, case["existing"]), "rb") as f:
                    if f.read() != EXISTING:
                        problems.append("the existing file %s was changed" % case["existing"])
            if problems:
                failed += 1
                print("FAIL %s\n  %s" % (case["name"], "\n  ".join(problems)))
            else:
                passed += 1
                if args.rounds == 1:
                    print("ok   %s" % case["name"])
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
