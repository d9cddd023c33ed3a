#!/usr/bin/env python3
"""What the driver sees of its process through the bridge, against what it sees through the
32-bit module in the 32-bit minimal host, under Wine; and where the bridges lock the
instrument.

The world: the simulated driver writes out at each opening (QV5_SIM_WORLD) its current folder,
whether a file there opens by its relative name, what a name relative to each drive resolves
to, and its environment. One table of steps runs in one host of each kind, and each step's
world must be the same in both: the host's variables as it started (the bridge keeping the
ones Windows gives a 32-bit process: PROCESSOR_ARCHITECTURE=x86, ProgramFiles with "(x86)",
PROCESSOR_ARCHITEW6432), variables set and removed since, bitness variables the host changed
(which are then the host's), a drive's folder set after the bridge started, another folder. A
folder removed since the host entered it (from Linux's side: Windows' own sharing rules keep a
host's folder) is the one step where the two cannot be alike: the 32-bit host keeps a folder
that no longer exists, in which relative names fail, and which no other process can enter.
The bridge's driver then runs in the bridge's own folder, never in the folder of the call
before, and finds no file of the user's by a relative name.
Between calls the bridge holds no folder of the user's: the user renames the folder of the
call before, from Windows' side, as in a 32-bit host (a second after the call: the bridge
leaves it 50 ms after a call), also after a call that the host ended while making its arrays
(which leaves the bridge waiting for the next call).

The lock: for each place a host may make LOCALAPPDATA point to (unset, empty, a missing
folder, a file, a path over 260 characters, another folder in each of two hosts), and a lock
file that a user's program deletes (from Windows' side) while a bridge holds it, a second
host's call during the first one's 3 s opening is refused with the in-use text. Where the lock's name is
a folder's, so that no lock can be had, the call goes on as the 32-bit module's does, and the
instrument itself (QV5_SIM_DEVICE: held by the one process that opened it) refuses the second
host, as the README says."""
import argparse
import os
import shutil
import subprocess
import sys
import time

from qv5test import host as host_driver
from qv5test.bridge import BUSY, CAPTURE, OUT_OF_MEMORY, captured, fresh, lay_out, none_left
from qv5test.bridge import wait_for
from qv5test.host import windows_path

NOT_FOUND = "ERROR : Device QV5 not found!!\n"
PROBE = "qv5_world.probe"  # the file the driver opens by its relative name


def Host(host, module, sim, settings=None):
    """A minimal host of either kind under Wine with the module at MODULE, driven line by line."""
    return host_driver.Host(host, module, sim, settings, "wine")


def said(got):
    """An answer as a message tells it."""
    if got is None:
        return "no answer"
    return repr(got["error"]) if got.get("error") else "a capture"


def read_world(path):
    """The driver's world: folder, relative, drives, and the environment by upper-case name."""
    world = {"drives": [], "env": {}}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            what, _, text = line.rstrip("\n").partition(" ")
            if what == "env":
                name, _, value = text[1:].partition("=")
                world["env"][(text[0] + name).upper()] = value
            elif what == "drive":
                world["drives"].append(text)
            else:
                world[what] = text
    return world


def tool(args, *words):
    return subprocess.run(["wine", args.tool] + list(words), capture_output=True, text=True,
                          check=True).stdout.strip()


def differences(first, second):
    unlike = []
    for key in ("folder", "relative", "drives"):
        if first.get(key) != second.get(key):
            unlike.append("%s: %r against %r" % (key, first.get(key), second.get(key)))
    for name in sorted(set(first["env"]) | set(second["env"])):
        if first["env"].get(name) != second["env"].get(name):
            unlike.append("%s: %r against %r" % (name, first["env"].get(name),
                                                 second["env"].get(name)))
    return unlike


def folders(args):
    """The folders of the steps, made afresh for each host: F, G (with the probe file), H and
    I (removed after the host enters them), R and S (renamed between calls)."""
    root = os.path.join(args.work, "world")
    shutil.rmtree(root, ignore_errors=True)
    made = {}
    for name in ("F", "G", "H", "I", "R", "S"):
        made[name] = os.path.join(root, name)
        os.makedirs(made[name])
    with open(os.path.join(made["G"], PROBE), "w") as f:
        f.write("probe\n")
    return made


# The steps: a name, the host's lines before its call (FOLDER-NAME in braces becomes that
# folder's Windows path), and what happens to the folders before the call.
STEPS = [("the host's folder and variables as it started", ["cd {F}"], None),
         ("variables set and removed since", ["set QV5_WORLD_NEW a value", "unset TEMP",
                                              "set QV5_WORLD_LONG " + "x" * 5000], None),
         ("bitness variables the host changed", ["set ProgramFiles C:\\Mine",
                                                 "unset CommonProgramFiles"], None),
         ("a drive's folder set since the bridge started", ["set =C: C:\\windows\\system32"],
          None),
         ("another folder, whose file opens by its relative name", ["cd {G}"], None),
         ("a folder removed since the host entered it", ["cd {H}"], "remove H"),
         ("the removed folder again", [], None),
         ("another folder again", ["cd {G}"], None),
         ("a folder removed at once after a call in another", ["cd {I}"], "remove I at once"),
         ("a folder the call before ran in, renamed by the user since", ["cd {R}"], "rename R"),
         ("the renamed folder", ["cd {R}-renamed"], None),
         ("a folder whose call the host ended while making its arrays, renamed since",
          ["cd {S}"], "fail arrays in S")]


def walk(args, kind, host_path, module):
    """Each step's world in one host, and the problems met on the way."""
    made = folders(args)
    world_file = fresh(os.path.join(args.work, "world.txt"))
    host = Host(host_path, module, args.sim)
    host.say("set QV5_SIM_WORLD " + windows_path(world_file))
    worlds, problems = [], []
    for name, lines, action in STEPS:
        for line in lines:
            host.say(line.format(**{k: windows_path(v) for k, v in made.items()}))
        if action == "remove H":
            time.sleep(1)  # the host has entered it
            shutil.rmtree(made["H"])
        elif action == "remove I at once":
            # Within the 50 ms in which the bridge may still be in the folder of the call before.
            time.sleep(0.01)
            shutil.rmtree(made["I"])
        elif action == "rename R":
            # The call before ran in R; the host leaves it, and the user renames it.
            got = host.call()
            host.say("cd " + windows_path(made["F"]))
            time.sleep(1)
            done = tool(args, "move", windows_path(made["R"]), windows_path(made["R"]) + "-renamed")
            if done != "done":
                problems.append("%s: renaming the folder of the call before gave %s" %
                                (kind, done))
            if not captured(got):
                problems.append("%s: the call in R gave %s" % (kind, said(got)))
        elif action == "fail arrays in S":
            # The host cannot make the call's array: it ends the call before the driver.
            got = host.call({"MEXHOST_FAIL_CREATE": "1"})
            host.say("unset MEXHOST_FAIL_CREATE")
            host.say("cd " + windows_path(made["F"]))
            time.sleep(1)
            done = tool(args, "move", windows_path(made["S"]), windows_path(made["S"]) + "-renamed")
            if done != "done" or got is None or got.get("error") != OUT_OF_MEMORY:
                problems.append("%s: a call whose array the host could not make gave %s, then "
                                "renaming its folder %s" % (kind, said(got), done))
        fresh(world_file)
        got = host.call()
        if not captured(got):
            problems.append("%s, %s: the call gave %s" % (kind, name, said(got)))
        worlds.append(read_world(world_file) if os.path.exists(world_file) else None)
    host.close()
    return worlds, made, problems


def check_world(args):
    module32 = os.path.join(args.modules32, "scopegrab.dll")
    ours, _, problems = walk(args, "32-bit", args.host32, module32)
    folder = os.path.join(args.work, "world-modules")
    lay_out(args, folder, "bridge")
    theirs, made, more = walk(args, "bridge", args.host, os.path.join(folder, "scopegrab.mexw64"))
    problems += more
    for (name, _, _), mine, bridged in zip(STEPS, ours, theirs):
        if mine is None or bridged is None:
            problems.append("%s: the driver wrote no world" % name)
            continue
        if "removed" in name:
            previous = windows_path(made["G"])
            if bridged["folder"].lower() == previous.lower() or bridged["relative"] == "found":
                problems.append("%s: the driver ran in the folder of the call before (%s, %s)" %
                                (name, bridged["folder"], bridged["relative"]))
            if mine["relative"] == "found":
                problems.append("%s: the 32-bit host found the probe" % name)
            # Nor can a name relative to the current folder's drive resolve alike.
            here = lambda world: [d for d in world["drives"] if not d.startswith("Z:")]
            mine = dict(mine, folder=None, relative=None, drives=here(mine))
            bridged = dict(bridged, folder=None, relative=None, drives=here(bridged))
        unlike = differences(mine, bridged)
        if unlike:
            problems.append("%s: the 32-bit host against the bridge:\n    %s" %
                            (name, "\n    ".join(unlike[:12])))
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def lock_path(args):
    return subprocess.run(["winepath", "-u", tool(args, "lock")], capture_output=True,
                          text=True, check=True).stdout.strip()


def two_hosts(args, folder, name, first_lines, second_lines, between=None, device=None):
    """The second host's call during the first one's 3 s opening, the first one's answer, and
    what BETWEEN (run once the first host is in its opening) said."""
    trace = fresh(os.path.join(args.work, "lock-trace"))
    settings = {"QV5_SIM_DEVICE": windows_path(device)} if device else {}
    module = os.path.join(folder, "scopegrab.mexw64")
    first = Host(args.host, module, args.sim, settings)
    for line in first_lines:
        first.say(line)
    first.say("set QV5_SIM_OPEN_MS 3000")
    first.say("set QV5_SIM_TRACE " + windows_path(trace))
    first.say(CAPTURE)
    wait_for(trace)
    done = between() if between else None
    second = Host(args.host, module, args.sim, settings)
    for line in second_lines:
        second.say(line)
    refused = second.call()
    slow = first.answer()
    for host in (first, second):
        host.close()
    return refused, slow, done


def check_locks(args):
    problems = []
    folder = os.path.join(args.work, "lock-modules")
    lay_out(args, folder, "bridge")
    somewhere = os.path.join(args.work, "lock-places")
    shutil.rmtree(somewhere, ignore_errors=True)
    for sub in ("a", "b"):
        os.makedirs(os.path.join(somewhere, sub))
    a_file = os.path.join(somewhere, "a-file")
    with open(a_file, "w") as f:
        f.write("not a folder\n")
    long_place = windows_path(somewhere) + "\\" + "\\".join(["long" * 20] * 4)
    places = [("LOCALAPPDATA unset", ["unset LOCALAPPDATA"], ["unset LOCALAPPDATA"]),
              ("LOCALAPPDATA empty", ["set LOCALAPPDATA "], ["set LOCALAPPDATA "]),
              ("LOCALAPPDATA a missing folder", ["set LOCALAPPDATA C:\\no\\such\\folder"],
               ["set LOCALAPPDATA C:\\no\\such\\folder"]),
              ("LOCALAPPDATA a file", ["set LOCALAPPDATA " + windows_path(a_file)],
               ["set LOCALAPPDATA " + windows_path(a_file)]),
              ("LOCALAPPDATA over 260 characters", ["set LOCALAPPDATA " + long_place],
               ["set LOCALAPPDATA " + long_place]),
              ("LOCALAPPDATA another folder in each host",
               ["set LOCALAPPDATA " + windows_path(os.path.join(somewhere, "a"))],
               ["set LOCALAPPDATA " + windows_path(os.path.join(somewhere, "b"))])]
    for name, first_lines, second_lines in places:
        refused, slow, _ = two_hosts(args, folder, name, first_lines, second_lines)
        if refused is None or refused.get("error") != BUSY:
            problems.append("%s: the second host's call gave %s" % (name, said(refused)))
        if not captured(slow):
            problems.append("%s: the first host's call gave %s" % (name, said(slow)))

    # Wine refuses to move a file over one that is open, delete sharing or not, so that only
    # the deletion can tell here whether the lock is held without it.
    lock = lock_path(args)
    windows_lock = tool(args, "lock")
    refused, slow, done = two_hosts(args, folder, "deleted", [], [],
                                    lambda: tool(args, "delete", windows_lock))
    if done == "done" or refused is None or refused.get("error") != BUSY:
        problems.append("the lock file deleted while held: %s, the second host's call gave %s" %
                        (done, said(refused)))
    if not captured(slow):
        problems.append("the lock file deleted while held: the first host's call gave %s" %
                        said(slow))

    # No lock to be had: the instrument refuses, as for two 32-bit hosts.
    os.remove(lock)
    os.makedirs(lock)
    try:
        device = fresh(os.path.join(args.work, "device"))
        refused, slow, _ = two_hosts(args, folder, "folder", [], [], device=device)
        if refused is None or refused.get("error") != NOT_FOUND or not captured(slow):
            problems.append("the lock's name a folder's: the second host's call gave %s, the "
                            "first one's %s" % (said(refused), said(slow)))
        host = Host(args.host, os.path.join(folder, "scopegrab.mexw64"), args.sim)
        if not captured(host.call()):
            problems.append("the lock's name a folder's: a call alone does not capture")
        host.close()
    finally:
        os.rmdir(lock)
    if not none_left(folder):
        problems.append("a bridge process is left after the hosts ended")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host32", required=True, help="the 32-bit minimal host")
    parser.add_argument("--modules32", required=True, help="the 32-bit modules")
    parser.add_argument("--host", required=True, help="the 64-bit minimal host")
    parser.add_argument("--modules", required=True, help="the 64-bit modules and qv5_bridge.exe")
    parser.add_argument("--sim", required=True, help="the folder of the simulated driver")
    parser.add_argument("--tool", required=True, help="world_tool.exe")
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", help="run only the checks whose name holds this")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    checks = [("what the driver sees, in both paths", lambda: check_world(args)),
              ("the instrument's lock", lambda: check_locks(args))]
    if args.only:
        checks = [(n, c) for n, c in checks if args.only in n]
    failed = 0
    for name, check in checks:
        problems = check()
        failed += bool(problems)
        print(("FAIL %s\n  %s" % (name, "\n  ".join(problems))) if problems else "ok   " + name)
    print("%d passed, %d failed" % (len(checks) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
