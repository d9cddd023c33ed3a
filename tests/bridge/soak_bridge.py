#!/usr/bin/env python3
"""A soak of the bridge path: many calls in one 64-bit host under Wine, captures among
failures of every kind the bridge sees (a failing driver step, the usage text, too many
outputs, the host's allocation failing, a driver that crashes), each followed by a capture.

The host is measured from a warm-up to the end of all of it: the bridge processes, its
handles and resident memory may not grow. The bridge is measured in a stretch of its own that
follows, in which no call crashes: one bridge process serves every call of it (the same one
at both counts), so that what grows in it by the call shows. The same stretch then runs
through the 32-bit module in a 32-bit host, which loads the driver in its own process as the
bridge does in its. Over the stretch (300 rounds by default: 1,500 calls, 1,200 driver loads)
neither the bridge nor the 32-bit host may grow by more than a couple of handles or 1 MiB: a
driver that leaves one handle or a page at each load (QV5_SIM_LEAK=1) fails both by hundreds. Each figure is printed:
handles (and semaphores among them) and resident memory at the two counts, and per driver
load."""
import argparse
import os
import subprocess
import sys
import time

from qv5test.bridge import Host, bridges, lay_out, none_left, processes_with, resident_kib
from qv5test.host import Host as AnyHost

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
LOADS_PER_ROUND = 4  # the driver loads of a round: both captures, the failing step, the usage text


def measure(args, module_name, bridge_folder=None):
    """Handles (and semaphores) of matlab.exe and qv5_bridge.exe, resident memory of the host
    (found by its module's name) and of the bridge processes of BRIDGE_FOLDER."""
    counts = subprocess.run(["wine", args.handle_count, "matlab.exe", "qv5_bridge.exe"],
                            capture_output=True, text=True, check=True).stdout.split("\n")
    handles, semaphores = {}, {}
    for line in counts:
        words = line.split()
        if len(words) == 4:
            name = words[0].lower()
            handles[name] = handles.get(name, 0) + int(words[2])
            semaphores[name] = semaphores.get(name, 0) + int(words[3])
    host = processes_with(module_name)
    bridge = bridges(bridge_folder) if bridge_folder else []
    return {"bridges": bridge,
            "host handles": handles.get("matlab.exe", 0),
            "host semaphores": semaphores.get("matlab.exe", 0),
            "bridge handles": handles.get("qv5_bridge.exe", 0),
            "bridge semaphores": semaphores.get("qv5_bridge.exe", 0),
            "host KiB": sum(resident_kib(p) for p in host),
            "bridge KiB": sum(resident_kib(p) for p in bridge)}


def rounds(host, reference, count, rare, problems):
    """COUNT rounds of calls, the rare ones every RARE rounds (none for 0); the calls made."""
    calls = 0
    for round_number in range(count):
        steps = ROUND + (RARE if rare and round_number % rare == rare - 1 else [])
        for settings, line in steps:
            got = host.call(settings, line)
            calls += 1
            if got is None:
                problems.append("the host gave no answer to call %d" % calls)
                return calls
            if line == CAPTURE and not got.get("error") and \
                    got["outputs"][0] != reference["outputs"][0]:
                problems.append("call %d captured other samples" % calls)
        if problems:
            break
    return calls


def grown(problems, what, before, after, allowed):
    if after[what] > before[what] + allowed:
        problems.append("%s grew from %d to %d (allowed %d)" %
                        (what, before[what], after[what], allowed))


def rename(measures):
    """The 32-bit host's measures, named as such."""
    return {k.replace("host", "32-bit host"): v for k, v in measures.items()}


def soak_32(args, count):
    """The long stretch through the 32-bit module in a 32-bit host: its measures at the two
    counts, after a warm-up and COUNT rounds later."""
    module = os.path.join(args.modules32, "scopegrab.dll")
    host = AnyHost(args.host32, module, args.sim, emulator="wine")
    reference = host.call()
    problems = []
    rounds(host, reference, args.rare, 0, problems)
    warm = measure(args, module.replace("/", "\\"))
    rounds(host, reference, count, 0, problems)
    end = measure(args, module.replace("/", "\\"))
    host.close()
    return warm, end, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--host32", required=True, help="the 32-bit minimal host")
    parser.add_argument("--modules32", required=True, help="the 32-bit modules")
    parser.add_argument("--sim", required=True)
    parser.add_argument("--handle-count", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=400)
    parser.add_argument("--rare", type=int, default=25, help="the rare calls every N rounds")
    parser.add_argument("--stretch", type=int, default=300,
                        help="rounds of the stretch without a crash, after its warm-up")
    args = parser.parse_args()
    folder = os.path.join(args.work, "soak")
    lay_out(args, folder, "bridge")
    module_name = os.path.join(folder, "scopegrab.mexw64").replace("/", "\\")
    host = Host(args, folder)
    reference = host.call()
    problems, started = [], time.time()
    calls = rounds(host, reference, args.rare + 1, args.rare, problems)
    host_warm = measure(args, module_name, folder)
    calls += rounds(host, reference, args.rounds - args.rare - 1, args.rare, problems)
    # The stretch: a warm-up of its own in the bridge the last crash left, then the count.
    calls += rounds(host, reference, args.rare, 0, problems)
    warm = measure(args, module_name, folder)
    calls += rounds(host, reference, args.stretch, 0, problems)
    end = measure(args, module_name, folder)
    status = host.close()
    took = time.time() - started
    print("%d calls in %.1f s" % (calls, took))
    print("64-bit host from its warm-up to the end: %s -> %s" %
          ({k: v for k, v in host_warm.items() if k.startswith("host")},
           {k: v for k, v in end.items() if k.startswith("host")}))
    print("bridge over %d rounds without a crash (%d driver loads): %s -> %s" %
          (args.stretch, args.stretch * LOADS_PER_ROUND,
           {k: v for k, v in warm.items() if not k.startswith("host")},
           {k: v for k, v in end.items() if not k.startswith("host")}))
    if status != 0:
        problems.append("the host ended with %d" % status)
    if len(end["bridges"]) != 1 or end["bridges"] != warm["bridges"]:
        problems.append("bridge processes %r at the stretch's start, %r at its end" %
                        (warm["bridges"], end["bridges"]))
    for what in ("host handles", "host semaphores"):
        grown(problems, what, host_warm, end, SLACK_HANDLES)
    grown(problems, "host KiB", host_warm, end, SLACK_MEMORY_KIB)
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")

    # What the same stretch leaves in a 32-bit host, which loads the driver itself.
    warm32, end32, more = soak_32(args, args.stretch)
    problems += more
    loads = args.stretch * LOADS_PER_ROUND
    print("32-bit host over the same %d rounds (%d driver loads): %s -> %s" %
          (args.stretch, loads, {k: v for k, v in warm32.items() if k.startswith("host")},
           {k: v for k, v in end32.items() if k.startswith("host")}))
    for kind in ("handles", "semaphores", "KiB"):
        per_load = lambda before, after, key: (after[key] - before[key]) / loads
        print("  per driver load, %s: bridge %+.3f, 32-bit host %+.3f" %
              (kind, per_load(warm, end, "bridge " + kind),
               per_load(warm32, end32, "host " + kind)))
    for kind, slack in (("handles", SLACK_HANDLES), ("semaphores", SLACK_HANDLES),
                        ("KiB", SLACK_MEMORY_KIB)):
        grown(problems, "bridge " + kind, warm, end, slack)
        grown(problems, "32-bit host " + kind, rename(warm32), rename(end32), slack)
    for problem in problems:
        print("FAIL " + problem)
    print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
