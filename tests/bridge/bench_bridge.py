#!/usr/bin/env python3
"""The cost of the bridge path under Wine, in one run: per call of a 500-sample scopegrab
through the 32-bit module in the 32-bit minimal host and through the 64-bit module and its
bridge, and records per second of a 2000 x 500 scopeseries both ways; then, once, per call of
a bridge started for every call (the module cleared after each). Each figure is the
difference of two runs of one host process with many and with few calls, so that starting the
host does not count; the two ways alternate round by round, and each way's best round counts,
so that a busy moment of the machine weighs on neither. Last, the processor time per call of
each process (the host, the bridge and Wine's server, from /proc, which holds what
GetProcessTimes reports), over many calls in one host after a warm-up: at once and with the
records taking their time, where the side that waits for the other has nothing to do. And the
resident memory of the host and the bridge after small calls, then after one series of 256 MiB
and small calls again."""
import argparse
import os
import time

from qv5test.bridge import processes_with, resident_kib
from qv5test.host import Host, parse_calls, run_host, windows_path

GRAB = "call 1 1e6 500 4 4"
SHAPES_ONLY = {"MEXHOST_SHAPES_ONLY": "1"}


def run(args, host, module, lines):
    start = time.perf_counter()
    done = run_host(host, module, args.sim, lines, SHAPES_ONLY, "wine", check=True)
    took = time.perf_counter() - start
    calls = sum(1 for line in lines if line.startswith("call"))
    if sum(1 for call in parse_calls(done.stdout) if call.get("error") is None) != calls:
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


def processor_seconds(pid):
    """User and system time of the process so far."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rpartition(")")[2].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wine_server():
    """The wineserver of this prefix: it works in the folder Wine names by the prefix's device
    and inode."""
    prefix = os.stat(os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine")))
    folder = "server-%x-%x" % (prefix.st_dev, prefix.st_ino)
    for pid in os.listdir("/proc"):
        try:
            if pid.isdigit() and open("/proc/%s/comm" % pid).read().startswith("wineserver") and \
                    os.readlink("/proc/%s/cwd" % pid).endswith(folder):
                return int(pid)
        except OSError:
            continue
    return None


def start_host(args, host, module):
    """A host of MODULE, and a function that gives it lines and waits for their calls' ends."""
    running = Host(host, module, args.sim, SHAPES_ONLY, "wine")
    run = running.run

    def batch(lines):
        run.stdin.write("".join(item + "\n" for item in lines))
        run.stdin.flush()
        for _ in range(sum(1 for item in lines if item.startswith("call"))):
            answer = running.answer()
            if answer is None:
                raise SystemExit("the host ended")
            if answer.get("error") is not None:
                raise SystemExit("a call failed: %r" % answer["error"])
    return run, batch


def processes_of(module):
    key = windows_path(module).lower()
    return {"host": processes_with(key),
            "bridge": processes_with(os.path.join(os.path.dirname(key), "qv5_bridge.exe"))}


def print_memory(args, ways, module):
    small, big = "call 1 1e6 500 4 4 1", "call 1 1e6 65535 4 4 256"
    print("resident memory (KiB): after 20 small series calls / after one of 256 MiB and 20 "
          "small ones:")
    for way in ("32", "64"):
        path = module(way, "scopeseries")
        run, batch = start_host(args, ways[way][0], path)
        batch([small] * 20)
        before = {k: sum(resident_kib(p) for p in v) for k, v in processes_of(path).items()}
        batch([big] + [small] * 20)
        after = {k: sum(resident_kib(p) for p in v) for k, v in processes_of(path).items()}
        run.stdin.close()
        run.wait()
        print("  %s-bit: %s" % (way, ", ".join("%s %d / %d" % (k, before[k], after[k])
                                              for k in before if way == "64" or k != "bridge")))


def processor_per_call(args, host, module, line, settings, calls):
    """Processor seconds per call of the host, the bridge and Wine's server: CALLS calls in
    one host after as many to warm up, the calls of each batch given at once."""
    run, batch = start_host(args, host, module)
    batch(["set %s %s" % item if item[1] is not None else "unset %s" % item[0]
           for item in settings.items()] + [line] * min(calls, 50))
    processes = dict(processes_of(module), wineserver=[wine_server()] if wine_server() else [])
    before = {k: sum(processor_seconds(p) for p in v) for k, v in processes.items()}
    started = time.perf_counter()
    batch([line] * calls)
    took = time.perf_counter() - started
    after = {k: sum(processor_seconds(p) for p in v) for k, v in processes.items()}
    run.stdin.close()
    run.wait()
    return took / calls, {k: (after[k] - before[k]) / calls for k in processes}


def print_processor(args, ways, module):
    cases = [("scopegrab(1e6, 500, 4, 4), at once", "call 1 1e6 500 4 4", {}, args.calls),
             ("scopegrab(1e5, 2000, 4, 4), 20 ms paced", "call 1 1e5 2000 4 4",
              {"QV5_SIM_UNPACED": None}, args.calls // 10)]
    print("processor time per call, under Wine (ms; 'elapsed' is the wall clock per call):")
    for title, line, settings, calls in cases:
        for way in ("32", "64"):
            took, seconds = processor_per_call(args, ways[way][0], module(way, "scopegrab"), line,
                                               settings, calls)
            print("  %-40s %s-bit: elapsed %7.3f, %s" %
                  (title, way, took * 1e3,
                   ", ".join("%s %.3f" % (k, v * 1e3) for k, v in seconds.items() if
                             way == "64" or k != "bridge")))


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
    parser.add_argument("--processor-only", action="store_true",
                        help="measure only the processor time per call and the memory")
    args = parser.parse_args()
    ways = {"32": (args.host32, args.modules32, ".dll"), "64": (args.host64, args.modules64, ".mexw64")}
    module = lambda way, name: os.path.join(ways[way][1], name + ways[way][2])
    if args.processor_only:
        print_processor(args, ways, module)
        print_memory(args, ways, module)
        return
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
    print_processor(args, ways, module)
    print_memory(args, ways, module)


if __name__ == "__main__":
    main()
