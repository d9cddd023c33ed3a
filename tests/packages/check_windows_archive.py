#!/usr/bin/env python3
"""Unpacks the Windows archive into an empty folder, checks what it holds, and under Wine runs
a capture, a stamped capture and a series through matlab.exe from the unpacked files alone:
the modules from the archive's top folder, the driver from its simulator folder."""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from run_cases import parse_calls, windows_path  # noqa: E402

CONTENTS = ["INSTALL.txt", "LICENSE", "examples/capture_demo.m", "examples/plot_capture.m",
            "examples/series_average.m", "examples/stamp_loop.m", "scopegrab.dll", "scopegrab.m",
            "scopeseries.dll", "scopeseries.m", "scopestamp.dll", "scopestamp.m",
            "simulator/README.txt", "simulator/qv5_m.dll"]
CALLS = [  # module, nlhs, arguments, the shapes of the outputs
    ("scopegrab", 1, "1e6 500 4 4", ["500x2"]),
    ("scopestamp", 2, "1e6 500 4 4", ["500x2", "1x1"]),
    ("scopeseries", 2, "1e6 100 4 4 3", ["100x6", "1x3"]),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--host", required=True, help="matlab.exe, the minimal host")
    parser.add_argument("--work", required=True, help="a scratch folder, emptied first")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    with zipfile.ZipFile(args.archive) as archive:
        archive.extractall(args.work)
    top = os.path.join(args.work, os.path.basename(args.archive)[:-len(".zip")])
    problems = []
    found = sorted(os.path.relpath(os.path.join(d, f), top).replace(os.sep, "/")
                   for d, _, files in os.walk(top) for f in files)
    if found != CONTENTS:
        problems.append("the archive holds %s, expected %s" % (found, CONTENTS))
    env = dict(os.environ, WINEPATH=windows_path(os.path.join(top, "simulator")))
    for module, nlhs, call_args, shapes in CALLS:
        script = "call %d %s\n" % (nlhs, call_args)
        run = subprocess.run(["wine", args.host, windows_path(os.path.join(top, module + ".dll")),
                              "--script", "-"], input=script, env=env, cwd=args.work,
                             capture_output=True, text=True, timeout=300)
        calls = parse_calls(run.stdout)
        got = [o.split()[0] for o in calls[0].get("outputs", [])] if calls else []
        if run.returncode != 0 or len(calls) != 1 or calls[0].get("error") is not None or \
                got != shapes or calls[0].get("driver") != "released":
            problems.append("%s %s: exit %d, %s, outputs %s\n%s" % (
                module, call_args, run.returncode, calls[0].get("error") if calls else "no answer",
                got, run.stderr[-2000:]))
        else:
            print("ok   %s(%s) from the unpacked archive: %s" % (module, call_args, " ".join(got)))
    for problem in problems:
        print("FAIL " + problem)
    print("%d passed, %d failed" % (len(CALLS) + 1 - len(problems), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
