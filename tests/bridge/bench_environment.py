#!/usr/bin/env python3
"""What a large environment costs a call under Wine: per call of a 500-sample scopegrab in a
host of 1,000 and of 4,000 variables more, one of which changes before every call (so that
the bridge takes the environment at every call), through the 32-bit module in the 32-bit
minimal host and through the 64-bit module and its bridge. Each figure is the difference of
the best of a few runs of one host process with many calls and the best with few. It
measures; it asserts nothing."""
import argparse
import os
import time

from qv5test.host import parse_calls, run_host

GRAB = "call 1 1e6 500 4 4"


def run(args, host, module, variables, calls):
    env = {"MEXHOST_SHAPES_ONLY": "1"}
    env.update(("QV5_BENCH_%05d" % i, "a value of the bench, number %d" % i)
               for i in range(variables))
    lines = []
    for i in range(calls):
        lines += ["set QV5_BENCH_TICK %d" % i, GRAB]
    start = time.perf_counter()
    done = run_host(host, module, args.sim, lines, env, "wine", check=True)
    took = time.perf_counter() - start
    if sum(1 for call in parse_calls(done.stdout) if call.get("error") is None) != calls:
        raise SystemExit("a call failed:\n" + done.stdout[-2000:])
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host32", required=True)
    parser.add_argument("--modules32", required=True)
    parser.add_argument("--host64", required=True)
    parser.add_argument("--modules64", required=True, help="the 64-bit modules and a bridge")
    parser.add_argument("--sim", required=True)
    parser.add_argument("--calls", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    ways = [("32-bit module, 32-bit host", args.host32,
             os.path.join(args.modules32, "scopegrab.dll")),
            ("64-bit module and bridge  ", args.host64,
             os.path.join(args.modules64, "scopegrab.mexw64"))]
    print("scopegrab(1e6, 500, 4, 4) with one variable changed before each call, per call, "
          "under Wine, best of %d rounds:" % args.rounds)
    for variables in (1000, 4000):
        for name, host, module in ways:
            few = min(run(args, host, module, variables, 5) for _ in range(args.rounds))
            many = min(run(args, host, module, variables, 5 + args.calls)
                       for _ in range(args.rounds))
            best = (many - few) / args.calls
            print("  %5d variables, %s %8.3f ms" % (variables, name, best * 1e3))


if __name__ == "__main__":
    main()
