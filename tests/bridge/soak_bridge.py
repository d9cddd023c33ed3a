#!/usr/bin/env python3
"""A soak of the bridge path: many calls in one 64-bit host under Wine, captures among
failures of every kind the bridge sees (a failing driver step, the usage text, too many
outputs, the host's allocation failing, a driver that crashes), each followed by a capture.
After a warm-up and at the end it counts the bridge processes, the handles of the host and of
the bridge, and their resident memory: none of them may grow."""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_bridge_faults import Host, bridges, lay_out, none_left, processes_with  # noqa: E402

CAPTURE = "call 2 1e6 500 4 4"
# Each round: the calls, with the settings each one needs (None unsets).
ROUND = [({}, CAPTURE),
         ({"QV5_SIM_FAIL": "SetTriggerSource"}, CAPTURE),
         ({"QV5_SIM_FAIL": None}, "call 1"),
         ({}, "call 3 1e6 500 4 4"),
         ({}, CAPTURE)]
# Every so many rounds one more: the host's allocation failing (the bridge then takes the next
# call in place of the arrays made), and a driver that crashes (the next call starts a bridge).
RARE = [({"MEXHOST_FAIL_CREATE": "1"}, CAPTURE), ({"MEXHOST_FAIL_CREATE": None}, CAPTURE),
        ({"QV5_SIM_CRASH": "GetMeasurement"}, CAPTURE), ({"QV5_SIM_CRASH": None}, CAPTURE)]
SLACK_HANDLES = 2        # a handle Wine opens for itself now and then
SLACK_MEMORY_KIB = 1024  # the allocator settling


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def measure(args, folder):
    """Bridge processes, handles of matlab.exe and qv5_bridge.exe, resident memory of both."""
    counts = subprocess.run(["wine", args.handle_count, "matlab.exe", "qv5_bridge.exe"],
                            capture_output=True, text=True, check=True).stdout.split("\n")
    handles = {}
    for line in counts:
        words = line.split()
        if len(words) == 3:
            handles[words[0].lower()] = handles.get(words[0].lower(), 0) + int(words[2])
    host = processes_with(os.path.join(folder, "scopegrab.mexw64").replace("/", "\\"))
    bridge = bridges(folder)
    return {"bridges": len(bridge),
            "host handles": handles.get("matlab.exe", 0),
            "bridge handles": handles.get("qv5_bridge.exe", 0),
            "host KiB": sum(resident_kib(p) for p in host),
            "bridge KiB": sum(resident_kib(p) for p in bridge)}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--handle-count", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=400)
    parser.add_argument("--rare", type=int, default=25, help="the rare calls every N rounds")
    args = parser.parse_args()
    folder = os.path.join(args.work, "soak")
    lay_out(args, folder, "bridge")
    host = Host(args, folder)
    reference = host.call()
    problems, calls, started = [], 0, time.time()
    warm = None
    for round_number in range(args.rounds):
        steps = ROUND + (RARE if round_number % args.rare == args.rare - 1 else [])
        for settings, line in steps:
            got = host.call(settings, line)
            calls += 1
            if got is None:
                problems.append("the host gave no answer to call %d" % calls)
                break
            if line == CAPTURE and not got.get("error") and got["outputs"][0] != reference["outputs"][0]:
                problems.append("call %d captured other samples" % calls)
        if problems:
            break
        if round_number == args.rare:
            warm = measure(args, folder)
    end = measure(args, folder)
    status = host.close()
    took = time.time() - started
    print("%d calls in %.1f s; after warm-up %s; at the end %s" % (calls, took, warm, end))
    if status != 0:
        problems.append("the host ended with %d" % status)
    if warm and end["bridges"] > 1:
        problems.append("%d bridge processes at the end" % end["bridges"])
    for what in ("host handles", "bridge handles"):
        if warm and end[what] > warm[what] + SLACK_HANDLES:
            problems.append("%s grew from %d to %d" % (what, warm[what], end[what]))
    for what in ("host KiB", "bridge KiB"):
        if warm and end[what] > warm[what] + SLACK_MEMORY_KIB:
            problems.append("%s grew from %d to %d" % (what, warm[what], end[what]))
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    for problem in problems:
        print("FAIL " + problem)
    print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
