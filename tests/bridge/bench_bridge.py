#!/usr/bin/env python3
"""The cost of the bridge path under Wine, in one run: per call of a 500-sample scopegrab
through the 32-bit module in the 32-bit minimal host and through the 64-bit module and its
bridge, and records per second of a 2000 x 500 scopeseries both ways; then, once, per call of
a bridge started for every call (the module cleared after each). Each figure is the
difference of two runs of one host process with many and with few calls, so that starting the
host does not count; the two ways alternate round by round, and each way's best round counts,
so that a busy moment of the machine weighs on neither."""
import argparse
import os
import subprocess
import time

GRAB = "call 1 1e6 500 4 4"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(args, host, module, lines):
    env = dict(os.environ, WINEPATH=windows_path(args.sim), MEXHOST_SHAPES_ONLY="1")
    script = "\n".join(lines) + "\n"
    start = time.perf_counter()
    done = subprocess.run(["wine", host, windows_path(module), "--script", "-"], input=script,
                          env=env, capture_output=True, text=True, check=True)
    took = time.perf_counter() - start
    calls = sum(1 for line in lines if line.startswith("call"))
    if done.stdout.count("error: none") != calls:
        raise SystemExit("a call failed:\n" + done.stdout[-2000:])
    return took


def per_call(args, host, module, few, many, extra=()):
    """Seconds per call, from runs of FEW and MANY calls (each followed by EXTRA lines)."""
    lines = lambda count: ([GRAB] + list(extra)) * count
    return (run(args, host, module, lines(many)) - run(args, host, module, lines(few))) / (many - few)


def records_per_second(args, host, module, few, many):
    series = "call 1 1e6 500 4 4 %d" % args.records
    took = run(args, host, module, [series] * many) - run(args, host, module, [series] * few)
    return (many - few) * args.records / took


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host32", required=True)
    parser.add_argument("--modules32", required=True)
    parser.add_argument("--host64", required=True)
    parser.add_argument("--modules64", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--calls", type=int, default=500)
    parser.add_argument("--records", type=int, default=2000, help="records of one series call")
    parser.add_argument("--series", type=int, default=20, help="series calls of a run")
    parser.add_argument("--rounds", type=int, default=6)
    args = parser.parse_args()
    ways = {"32": (args.host32, args.modules32, ".dll"), "64": (args.host64, args.modules64, ".mexw64")}
    module = lambda way, name: os.path.join(ways[way][1], name + ways[way][2])
    grab = {"32": [], "64": []}
    series = {"32": [], "64": []}
    for _ in range(args.rounds):
        for way in ("32", "64"):
            grab[way].append(per_call(args, ways[way][0], module(way, "scopegrab"), 50,
                                      50 + args.calls))
            series[way].append(records_per_second(args, ways[way][0], module(way, "scopeseries"),
                                                  2, 2 + args.series))
    starts = per_call(args, args.host64, module("64", "scopegrab"), 5, 5 + args.calls // 20,
                      ["clear"])
    module32, bridge = min(grab["32"]), min(grab["64"])
    print("scopegrab(1e6, 500, 4, 4), per call, under Wine, best of %d rounds:" % args.rounds)
    print("  32-bit module, 32-bit host:           %8.3f ms" % (module32 * 1e3))
    print("  64-bit module and bridge:             %8.3f ms  (+%.3f ms, %.3f times)" %
          (bridge * 1e3, (bridge - module32) * 1e3, bridge / module32))
    print("  a bridge started for every call:      %8.3f ms  (+%.3f ms, %.2f times)" %
          (starts * 1e3, (starts - module32) * 1e3, starts / module32))
    print("  rounds, 64-bit over 32-bit:           %s" %
          " ".join("%.3f" % (b / a) for a, b in zip(grab["32"], grab["64"])))
    rate32, rate64 = max(series["32"]), max(series["64"])
    print("scopeseries(1e6, 500, 4, 4, %d), records per second, under Wine, best of %d rounds:" %
          (args.records, args.rounds))
    print("  32-bit module, 32-bit host:     %10.0f" % rate32)
    print("  64-bit module and bridge:       %10.0f  (%.3f times)" % (rate64, rate64 / rate32))
    print("  rounds, 64-bit over 32-bit:     %s" %
          " ".join("%.3f" % (b / a) for a, b in zip(series["32"], series["64"])))


if __name__ == "__main__":
    main()
