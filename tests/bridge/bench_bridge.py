#!/usr/bin/env python3
"""The cost of the bridge path under Wine, in one run: per call of a 500-sample scopegrab
through the 32-bit module in the 32-bit minimal host, through the 64-bit module and a bridge
that stays, and through one started for every call; and records per second of scopeseries the
first two ways. Each figure is the difference of two runs of one host process with many and
with few calls, so that starting the host does not count."""
import argparse
import os
import subprocess
import time

GRAB = "call 1 1e6 500 4 4"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(args, host, module, lines, idle=None):
    env = dict(os.environ, WINEPATH=windows_path(args.sim), MEXHOST_SHAPES_ONLY="1")
    if idle is not None:
        env["QV5_BRIDGE_IDLE_MS"] = idle
    script = "\n".join(lines) + "\n"
    start = time.perf_counter()
    done = subprocess.run(["wine", host, windows_path(module), "--script", "-"], input=script,
                          env=env, capture_output=True, text=True, check=True)
    took = time.perf_counter() - start
    if done.stdout.count("error: none") != len(lines):
        raise SystemExit("a call failed:\n" + done.stdout[-2000:])
    return took


def per_call(args, host, module, few, many, idle=None):
    best = None
    for _ in range(args.repeat):
        cost = (run(args, host, module, [GRAB] * many, idle) -
                run(args, host, module, [GRAB] * few, idle)) / (many - few)
        best = cost if best is None else min(best, cost)
    return best


def records_per_second(args, host, module, idle=None):
    best = None
    for _ in range(args.repeat):
        series = lambda count: run(args, host, module, ["call 1 1e6 500 4 4 %d" % count], idle)
        rate = (args.records - 100) / (series(args.records) - series(100))
        best = rate if best is None else max(best, rate)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host32", required=True)
    parser.add_argument("--modules32", required=True)
    parser.add_argument("--host64", required=True)
    parser.add_argument("--modules64", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--records", type=int, default=20000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    grab32 = os.path.join(args.modules32, "scopegrab.dll")
    grab64 = os.path.join(args.modules64, "scopegrab.mexw64")
    module32 = per_call(args, args.host32, grab32, 100, 100 + args.calls)
    stays = per_call(args, args.host64, grab64, 100, 100 + args.calls)
    starts = per_call(args, args.host64, grab64, 5, 5 + args.calls // 20, idle="0")
    print("scopegrab(1e6, 500, 4, 4), per call, under Wine:")
    print("  32-bit module, 32-bit host:           %8.3f ms" % (module32 * 1e3))
    print("  bridge that stays, 64-bit host:       %8.3f ms  (+%.3f ms, %.2f times)" %
          (stays * 1e3, (stays - module32) * 1e3, stays / module32))
    print("  bridge started per call, 64-bit host: %8.3f ms  (+%.3f ms, %.2f times)" %
          (starts * 1e3, (starts - module32) * 1e3, starts / module32))
    series32 = records_per_second(args, args.host32, os.path.join(args.modules32, "scopeseries.dll"))
    series64 = records_per_second(args, args.host64, os.path.join(args.modules64, "scopeseries.mexw64"))
    print("scopeseries(1e6, 500, 4, 4, count), records per second, under Wine:")
    print("  32-bit module, 32-bit host:     %10.0f" % series32)
    print("  bridge that stays, 64-bit host: %10.0f  (%.2f times)" % (series64, series64 / series32))


if __name__ == "__main__":
    main()
