#!/usr/bin/env python3
"""Runs every example in Octave as a second user of the machine, after another user made files
of the names a plot once went to (qv5_capture.png, qv5_series.png) in the temporary folder,
and checks that each example runs and that a plot goes to a file of its own, which it names.

The temporary folder is a scratch folder made like /tmp (everyone may write, the sticky bit).
Run as root (as in CI), root makes the files and the examples run as nobody. Run by an
ordinary user, who cannot become another, the files are made read-only instead, which this
user cannot write either, and the examples run as this user.
"""
import argparse
import os
import pwd
import re
import shutil
import subprocess
import sys

OLD_NAMES = ["qv5_capture.png", "qv5_series.png"]
EXAMPLES = {  # example, how it is called, whether it makes a plot
    "capture_demo": ("capture_demo", False),
    "stamp_loop": ("stamp_loop(3)", False),
    "plot_capture": ("plot_capture", True),
    "series_average": ("series_average(4)", True),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--octave", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--sim", required=True, help="the folder of the simulated qv5_m.dll")
    parser.add_argument("--examples", required=True)
    parser.add_argument("--work", required=True, help="a scratch folder, emptied first")
    parser.add_argument("--user", default="nobody", help="the second user, when run as root")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    shared = os.path.join(args.work, "tmp")
    os.makedirs(shared)
    os.chmod(shared, 0o1777)
    for name in OLD_NAMES:
        path = os.path.join(shared, name)
        open(path, "wb").close()
        os.chmod(path, 0o644 if os.getuid() == 0 else 0o444)

    run_as, uid = [], os.getuid()
    home = os.path.join(args.work, "home")
    os.makedirs(home)
    if os.getuid() == 0:
        entry = pwd.getpwnam(args.user)
        uid = entry.pw_uid
        os.chown(home, entry.pw_uid, entry.pw_gid)
        run_as = ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid,
                  "--clear-groups", "--"]
        print("as %s, after root made %s" % (args.user, ", ".join(OLD_NAMES)))
    else:
        print("not root: as this user, after making %s read-only" % ", ".join(OLD_NAMES))
    env = dict(os.environ, LD_LIBRARY_PATH=args.sim, TMPDIR=shared, HOME=home)

    failed = 0
    for example, (call, plots) in EXAMPLES.items():
        code = "addpath('%s', '%s'); %s;" % (args.modules, args.examples, call)
        run = subprocess.run(run_as + [args.octave, "--no-gui", "--norc", "--quiet",
                                       "--no-history", "--eval", code],
                             env=env, cwd=home, capture_output=True, text=True, timeout=300)
        problems = []
        if run.returncode != 0:
            problems.append("exit %d: %s" % (run.returncode, run.stderr.strip()[-500:]))
        if plots:
            picture = re.search(r"picture: (\S+)\n", run.stdout)
            if not picture:
                problems.append("says nothing of where its plot went: %r" % run.stdout)
            elif not os.path.isfile(picture.group(1)):
                problems.append("no plot in %s" % picture.group(1))
            else:
                path = picture.group(1)
                if os.path.basename(path) in OLD_NAMES or os.stat(path).st_uid != uid:
                    problems.append("the plot %s is not a file of its own" % path)
                os.remove(path)
        if problems:
            failed += 1
            print("FAIL %s: %s" % (example, "; ".join(problems)))
        else:
            print("ok   %s: %s" % (example, run.stdout.strip().splitlines()[-1]))
    print("%d passed, %d failed" % (len(EXAMPLES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
