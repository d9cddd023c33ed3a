#!/usr/bin/env python3
"""Runs octave_package_test.m, the README's quick start for the Octave package and more, with a
home and every package list and prefix of its own: as the user who runs the tests, and when
that is root (as in CI) again as an ordinary user, nobody. It reads the package lists and
prefixes of this machine and of that user, as Octave itself names them, before, while the
package is installed (pkg uninstall deletes an emptied list, which would hide that it had been
written) and after, and fails if any of them changed. Run by an ordinary user, the second run is left out (there is no
other user to become) and says so."""
import argparse
import hashlib
import json
import os
import pwd
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
from qv5test.readme import readme_block

OCTAVE_FLAGS = ["--no-gui", "--norc", "--quiet", "--no-history", "--eval"]
# The lists and prefixes pkg uses when nothing redirects them; as root the global ones.
WHERE = ("[p, a] = pkg ('prefix'); printf ('%s\\n', pkg ('global_list'), pkg ('local_list'), "
         "p, a, fullfile (OCTAVE_HOME (), 'share', 'octave', 'packages'))")


def machine_places(octave):
    run = subprocess.run([octave] + OCTAVE_FLAGS + [WHERE], capture_output=True, text=True,
                         check=True)
    return sorted(set(run.stdout.split()))


def state(paths):
    """What each place holds: absent, a file's digest, or a folder's files and their digests."""
    held = {}
    for path in paths:
        if os.path.isfile(path):
            held[path] = hashlib.sha256(open(path, "rb").read()).hexdigest()
        elif os.path.isdir(path):
            held[path] = sorted([os.path.relpath(os.path.join(d, f), path),
                                 os.path.getsize(os.path.join(d, f))]
                                for d, _, files in os.walk(path) for f in files)
        else:
            held[path] = "absent"
    return held


def run_as(octave, tarball, quick_start, scratch, user, places):
    """The package test in SCRATCH, as USER (None: as this process's own user); while the
    package is installed it compares PLACES with what they hold now."""
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    held = os.path.join(scratch, "places.json")
    json.dump(state(places), open(held, "w"))
    shutil.copy(quick_start, os.path.join(scratch, "quick_start.m"))
    command = [octave] + OCTAVE_FLAGS + [
        "addpath('%s'); exit(octave_package_test('%s', '%s', '%s') > 0)" % (
            HERE, tarball, scratch, os.path.join(scratch, "quick_start.m"))]
    # As a user has it: no library path of the build's, a simulated instrument that keeps time.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "QV5_SIM_UNPACED")}
    env.update(HOME=home, TMPDIR=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               QV5_WHILE_INSTALLED="%s %s --compare %s" % (sys.executable, os.path.abspath(__file__),
                                                           held))
    if user:
        entry = pwd.getpwnam(user)
        for d, _, files in os.walk(scratch):
            os.chown(d, entry.pw_uid, entry.pw_gid)
            for f in files:
                os.chown(os.path.join(d, f), entry.pw_uid, entry.pw_gid)
        command = ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid,
                   "--clear-groups", "--"] + command
        env["USER"] = env["LOGNAME"] = user
    print("== the package test as %s" % (user or pwd.getpwuid(os.getuid()).pw_name), flush=True)
    return subprocess.run(command, env=env, cwd=scratch, timeout=600).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--octave")
    parser.add_argument("--tarball")
    parser.add_argument("--readme")
    parser.add_argument("--work", help="a scratch folder, emptied first")
    parser.add_argument("--user", default="nobody", help="the ordinary user, when run as root")
    parser.add_argument("--compare", help="only compare the places in this file with now")
    args = parser.parse_args()
    if args.compare:
        return compare(json.load(open(args.compare)))
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    os.chmod(args.work, 0o755)
    quick_start = os.path.join(args.work, "quick_start.m")
    open(quick_start, "w").write(readme_block(args.readme, "octave-quick-start"))

    runs = [(None, machine_places(args.octave))]
    if os.getuid() == 0:
        runs.append((args.user, run_as_places(args.octave, args.user)))
    else:
        print("not root: the run as a second user is left out")
    places = sorted(set(p for _, user_places in runs for p in user_places))
    before = state(places)
    failed = 0
    for n, (user, user_places) in enumerate(runs):
        scratch = os.path.join(args.work, "run%d" % n)
        os.makedirs(scratch)
        if run_as(args.octave, os.path.abspath(args.tarball), quick_start, scratch, user,
                  user_places) != 0:
            failed += 1
            print("FAIL the package test as %s" % (user or "this user"))
    print("after the runs:")
    return 1 if failed + compare(before) else 0


def compare(before):
    """Prints whether each place still holds what BEFORE says; the number that do not."""
    now = state(before)
    changed = [p for p in before if before[p] != now[p]]
    for place in before:
        if place in changed:
            print("FAIL %s changed: %s, before %s" % (place, now[place], before[place]))
        else:
            print("ok   %s unchanged" % place)
    return len(changed)


def run_as_places(octave, user):
    """The lists and prefixes pkg would use for USER, with that user's real home."""
    if not user:
        return []
    entry = pwd.getpwnam(user)
    env = dict(os.environ, HOME=entry.pw_dir, USER=user)
    run = subprocess.run(["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid,
                          "--clear-groups", "--", octave] + OCTAVE_FLAGS + [WHERE],
                         capture_output=True, text=True, env=env, cwd="/", check=True)
    return sorted(set(run.stdout.split()))


if __name__ == "__main__":
    sys.exit(main())
