#!/usr/bin/env python3
"""The faults of the bridge path, through the 64-bit minimal host under Wine: a bridge that is
missing or cannot start, the start's checks (an old bridge or module, a layout changed without
a new version, a bridge that cannot read the call, a program that never answers or ends at
once), bridges that die before, between or during calls (just started, idle, after Sizes,
while the mapping grows, a driver that crashes, bridges killed at random), answers that arrive
broken, a module and a bridge of different versions, a command the bridge does not know, two
hosts calling at once, a host that cannot make an array while another host calls, a host
killed in a long opening, a process that makes every name the bridge once used, bridges killed
0 to 150 ms after they appear, warnings given at any moment of a call, the handles the host
keeps inheritable, folders and a
PATH of other characters and lengths, a large environment, the driver's standard error,
clearing the module, and memory given back after a large call. Each fault gives its fixed
text, the host lives on, the next call captures as a call before the fault did, and once the
host has ended no bridge process is left."""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

from qv5test.bridge import (BUSY, CAPTURE, ENDED, FAULTS, NOT_STARTED, OTHER_VERSION,
                            OUT_OF_MEMORY, UNKNOWN_COMMAND, Host, bridges, captured,
                            end_processes_with_setting, fresh,
                            lay_out, none_left, processes_with, wait_for)
from qv5test.host import windows_path

# Windows' crash debugger setting, which the 32-bit bridge reads from the 32-bit registry view.
CRASH_DEBUGGER = ["reg", "add", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug",
                  "/v", "Debugger", "/f", "/reg:32", "/d"]
WINE_DEBUGGER = "winedbg --auto %ld %ld"
QUICK_S = 10  # a fault is reported at once, far within the time a crash report holds a process


def set_crash_debugger(command):
    subprocess.run(["wine"] + CRASH_DEBUGGER + [command], capture_output=True, check=True)


def check_fault(args, name, bridge, settings, text, line=CAPTURE):
    problems = []
    folder = os.path.join(args.work, "fault-%d" % abs(hash(name)))
    lay_out(args, folder, bridge)
    host = Host(args, folder)
    # A working call first where there is a bridge, to compare the one after the fault with.
    reference = host.call(line=line) if bridge != "none" and bridge != "not-a-program" else None
    started = time.time()
    got = host.call(settings, line)
    if time.time() - started > QUICK_S:
        problems.append("the fault took %.0f s to report: something held the bridge" %
                        (time.time() - started))
    if got is None or got.get("error") != text or set(got["outputs"]) != {"none"}:
        problems.append("the faulty call gave %r, expected the error %r and no output" %
                        (got and (got.get("error"), got["outputs"][0][:20]), text))
    if bridge != "bridge":
        lay_out(args, folder, "bridge")
    after = host.call({n: None for n in settings}, line)
    if not captured(after) or (reference and after["outputs"] != reference["outputs"]):
        problems.append("the next call gave %r" % (after and after.get("error")))
    status = host.close()
    if status != 0:
        problems.append("the host ended with %d" % status)
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


# The start's checks: each case's name, what stands in qv5_bridge.exe's place beside the modules
# (the "old" one: the version before; "stand-in": tests/bridge/stand_in.cpp), the host's
# settings from its start, the text of its first call (None: it captures), whether what was
# started is ended then, the modules' folder in build-win/mex64 (the module of another
# version's for an old module), and whether the host's current folder is one over 260 (which
# Wine does not start a host in: no case yet).
START_CHECKS = [
    ("an old bridge", "old", {}, OTHER_VERSION, True, None, False),
    ("an old module", "bridge", {}, OTHER_VERSION, True, "other-version", False),
    ("a layout changed without a new version", "spoiling", {"QV5_BRIDGE_SPOIL": "hello-layout"},
     OTHER_VERSION, True, None, False),
    ("a bridge that cannot read the call", "spoiling", {"QV5_BRIDGE_SPOIL": "call-unread"},
     OTHER_VERSION, False, None, False),
    ("a program that never answers", "stand-in", {"QV5_STAND_IN": "silent"}, NOT_STARTED, True,
     None, False),
    ("a program that ends at once", "stand-in", {}, NOT_STARTED, True, None, False),
]


def check_start(args, name, bridge, settings, text, ends, modules, cwd):
    """A start that is checked: the first call gives its text (None: it captures) within 10 s,
    nothing is left of what was started, and once the real bridge is there a new start
    captures (an old module goes on saying so)."""
    problems = []
    folder = os.path.join(args.work, "start-%d" % abs(hash(name)))
    lay_out(args, folder, bridge, modules and os.path.join(args.modules, modules))
    cwd = long_folder(args.work, "start-folder") if cwd else None
    if cwd:
        os.makedirs(cwd, exist_ok=True)
    host = Host(args, folder, settings, cwd=cwd)
    started = time.time()
    got = host.call()
    took = time.time() - started
    if got is None or got.get("error") != text or (text and set(got["outputs"]) != {"none"}) or \
            (not text and not captured(got)) or took > QUICK_S:
        problems.append("the first call gave %r after %.1f s, expected %r" %
                        (got and got.get("error"), took, text))
    if ends and not none_left(folder):
        problems.append("what stood in the bridge's place was left running")
    lay_out(args, folder, "bridge", modules and os.path.join(args.modules, modules))
    host.say("clear")
    after = host.call({n: None for n in settings})
    if modules and (after is None or after.get("error") != text):
        problems.append("the next call gave %r" % (after and after.get("error")))
    elif not modules and not captured(after):
        problems.append("the next call gave %r" % (after and after.get("error")))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


# Bridges that die before, between or during calls: each case's name, how (a spoiling
# bridge's QV5_BRIDGE_SPOIL, or "idle": killed between calls), the module and its call, whether
# a call goes first (so that the bridge is up and its mapping holds the call), the settings of
# the call that meets the death, and its text: None (it captures from a new bridge) where
# nothing of it had run. Whatever the text, the next call captures from a bridge other than
# the one that died.
BIG_ENVIRONMENT = {"QV5_TEST_BIG_%02d" % i: "x" * 32000 for i in range(40)}  # over 1 MiB
DEATHS = [
    ("just started", "die-start", "scopegrab", CAPTURE, False, {}, None),
    ("idle", "idle", "scopegrab", CAPTURE, True, {}, None),
    ("idle, the next call's environment outgrowing the mapping", "idle", "scopegrab", CAPTURE,
     True, BIG_ENVIRONMENT, None),
    ("after Sizes", "die-sizes", "scopegrab", CAPTURE, True, {}, ENDED),
    ("while the mapping grows", "die-sizes", "scopeseries", "call 1 1e6 500 4 4 150", False, {},
     ENDED),
]


def check_death(args, name, how, module, line, first, call_settings, text):
    """A dead bridge closes the module's link: the call that meets it says it ended only if the
    bridge had begun it, never "Out of memory"; the next call always starts afresh."""
    problems = []
    folder = os.path.join(args.work, "death-%d" % abs(hash(name)))
    lay_out(args, folder, "spoiling")
    mark = fresh(os.path.join(args.work, "death-mark-%d" % abs(hash(name))))
    host = Host(args, folder, {"QV5_BRIDGE_SPOIL_MARK": windows_path(mark)}, module=module)
    works = lambda got: got is not None and got.get("error") is None and \
        got["outputs"][0].startswith("500x")
    if first and not works(host.call(line=line)):
        problems.append("the first call did not capture")
    died = bridges(folder)
    settings = dict(call_settings)
    if how != "idle":
        settings["QV5_BRIDGE_SPOIL"] = how
    else:
        for pid in died:
            os.kill(pid, signal.SIGKILL)
        while set(bridges(folder)) & set(died):
            time.sleep(0.05)
    got = host.call(settings, line)
    if (text is None and not works(got)) or \
            (text is not None and (got is None or got.get("error") != text)):
        problems.append("the call gave %r, expected %r" % (got and got.get("error"), text))
    after = host.call({"QV5_BRIDGE_SPOIL": None}, line)
    if not works(after) or set(bridges(folder)) & set(died):
        problems.append("the next call gave %r" % (after and after.get("error")))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_module_of_other_version(args):
    """Last year's module beside this bridge: the call ends with the text that says to build
    the modules again, and nothing is left."""
    problems = []
    folder = os.path.join(args.work, "other-version")
    lay_out(args, folder, "bridge", os.path.join(args.modules, "other-version"))
    host = Host(args, folder)
    for _ in range(2):
        got = host.call()
        if got is None or got.get("error") != OTHER_VERSION:
            problems.append("a call gave %r, expected %r" % (got and got.get("error"), OTHER_VERSION))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_unknown_command(args):
    """A module of a command the bridge does not know (built with QV5_COMMAND=scopenone): its
    call prints nothing and ends with the unknown-command text and its identifier, and the
    bridge serves the next call alike."""
    problems = []
    folder = os.path.join(args.work, "unknown-command")
    lay_out(args, folder, "bridge", os.path.join(args.modules, "unknown-command"))
    host = Host(args, folder, module="scopenone")
    for _ in range(2):
        got = host.call()
        if got is None or got.get("error") != UNKNOWN_COMMAND or got.get("printed") or \
                got.get("identifier") != "qv5:bridgeUnknownCommand":
            problems.append("a call gave %r" % (got and (got.get("printed"), got.get("error"),
                                                         got.get("identifier"))))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_two_hosts(args):
    """A call while another host's call has the instrument open is refused, before it touches
    the driver; both hosts capture afterwards."""
    problems = []
    folder = os.path.join(args.work, "two-hosts")
    lay_out(args, folder, "bridge")
    trace = fresh(os.path.join(args.work, "two-hosts-trace"))
    first = Host(args, folder)
    first.say("set QV5_SIM_OPEN_MS 3000")
    first.say("set QV5_SIM_TRACE " + windows_path(trace))
    first.say(CAPTURE)
    second = Host(args, folder)
    wait_for(trace)
    refused = second.call()
    if refused is None or refused.get("error") != BUSY:
        problems.append("a call during another host's call gave %r" % refused)
    slow = first.answer()
    if not captured(slow):
        problems.append("the call that held the instrument gave %r" % slow)
    next_one = first.call({"QV5_SIM_OPEN_MS": None})
    if not captured(next_one):
        problems.append("the next call of the host that held it gave %r" % next_one)
    with open(trace) as f:
        opened = sum(1 for line in f if line.startswith("InitInstrument"))
    if opened != 2:
        problems.append("the driver was opened %d times by the first host's two calls" % opened)
    again = second.call()
    if not captured(again):
        problems.append("the refused host's next call gave %r" % (again and again.get("error")))
    for host in (first, second):
        if host.close() != 0:
            problems.append("a host ended with an error")
    if not none_left(folder):
        problems.append("a bridge process is left after the hosts ended")
    return problems


def check_failed_array(args, nth):
    """A host that cannot make the NTH array of a call holds nothing: another host captures
    while the first lives on, and the first one's next call captures too."""
    problems = []
    folder = os.path.join(args.work, "failed-array-%d" % nth)
    lay_out(args, folder, "bridge")
    trace = fresh(os.path.join(args.work, "failed-array-trace-%d" % nth))
    first = Host(args, folder, {"QV5_SIM_TRACE": windows_path(trace)}, module="scopeseries")
    got = first.call({"MEXHOST_FAIL_CREATE": nth}, "call 3 1e6 500 4 4 2")
    if got is None or got.get("error") != OUT_OF_MEMORY:
        problems.append("the call gave %r, expected %r" % (got and got.get("error"), OUT_OF_MEMORY))
    if os.path.exists(trace):
        problems.append("the driver was loaded for a call whose arrays were not made")
    second = Host(args, folder)
    other = second.call()
    if not captured(other):
        problems.append("another host's call gave %r" % (other and other.get("error")))
    again = first.call({"MEXHOST_FAIL_CREATE": None}, "call 3 1e6 500 4 4 2")
    if again is None or again.get("error") is not None or len(again["outputs"]) != 3:
        problems.append("the host's next call gave %r" % (again and again.get("error")))
    for host in (first, second):
        host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the hosts ended")
    return problems


def check_killed_host(args):
    """A host killed while the instrument takes 30 s to open: its bridge ends with it, and
    another host captures within 3 s."""
    problems = []
    folder = os.path.join(args.work, "killed-host")
    lay_out(args, folder, "bridge")
    trace = fresh(os.path.join(args.work, "killed-host-trace"))
    first = Host(args, folder, {"QV5_SIM_OPEN_MS": "30000", "QV5_SIM_TRACE": windows_path(trace)})
    first.say(CAPTURE)
    if not wait_for(trace):
        problems.append("the first host's call did not reach the driver")
    first.run.send_signal(signal.SIGKILL)
    first.run.wait()
    started = time.time()
    second = Host(args, folder)
    got = second.call()
    took = time.time() - started
    if not captured(got) or took > 3:
        problems.append("another host's call gave %r after %.1f s" % (got and got.get("error"), took))
    second.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the hosts ended")
    return problems


def check_squatter(args):
    """A process of the same user that first makes every name the bridge once used (the
    mappings of the samples, with 42.0 in them, and the instrument's mutex with an empty
    DACL) and the instrument's lock file: calls capture the driver's samples, and a second
    host is still refused."""
    problems = []
    folder = os.path.join(args.work, "squatter")
    lay_out(args, folder, "bridge")
    host = Host(args, folder)
    reference = host.call()
    host.close()
    squatter = subprocess.Popen(["wine", args.squatter], stdout=subprocess.PIPE, text=True)
    try:
        problems += squat_beside(args, folder, squatter, reference)
    finally:
        squatter.kill()
        squatter.wait()
    if not none_left(folder):
        problems.append("a bridge process is left after the hosts ended")
    return problems


def squat_beside(args, folder, squatter, reference):
    problems = []
    if squatter.stdout.readline().strip() != "ready":
        return ["the squatter did not get ready"]
    first = Host(args, folder)
    got = first.call()
    if not captured(got, reference):
        problems.append("a call beside the squatter gave %r" %
                        ((got and (got.get("error"), got["outputs"][0][:40])),))
    first.say("set QV5_SIM_OPEN_MS 3000")
    trace = fresh(os.path.join(args.work, "squatter-trace"))
    first.say("set QV5_SIM_TRACE " + windows_path(trace))
    first.say(CAPTURE)
    wait_for(trace)
    second = Host(args, folder)
    refused = second.call()
    if refused is None or refused.get("error") != BUSY:
        problems.append("a second host beside the squatter gave %r" %
                        (refused and refused.get("error"),))
    if not captured(first.answer(), reference):
        problems.append("the first host's slow call beside the squatter failed")
    for host in (first, second):
        host.close()
    return problems


# Folders of other characters: Cyrillic and CJK, deep enough that the whole path passes 260.
OTHER_CHARACTERS = "Измерения_計測データ_Осциллограф_示波器"


def long_folder(root, name):
    folder = os.path.join(root, name)
    while len(windows_path(folder)) <= 300:
        folder = os.path.join(folder, OTHER_CHARACTERS)
    return folder


def check_other_characters(args):
    """Modules and bridge in a folder of Cyrillic and CJK characters over 260 long, and the
    driver in another such folder on the PATH, capture."""
    problems = []
    modules = long_folder(args.work, "characters-modules")
    driver = long_folder(args.work, "characters-driver")
    shutil.rmtree(os.path.join(args.work, "characters-modules"), ignore_errors=True)
    shutil.rmtree(os.path.join(args.work, "characters-driver"), ignore_errors=True)
    lay_out(args, modules, "bridge")
    os.makedirs(driver)
    shutil.copy(os.path.join(args.sim, "qv5_m.dll"), driver)
    host = Host(args, modules)
    got = host.call()
    if not captured(got):
        problems.append("from the modules' folder: %r" % (got and got.get("error")))
    host.close()
    host = Host(args, modules, {"WINEPATH": windows_path(driver)})
    got = host.call()
    if not captured(got):
        problems.append("with the driver on such a PATH entry: %r" % (got and got.get("error")))
    host.close()
    if not none_left(modules):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_large_environment(args):
    """A PATH of the most characters Windows allows, with the driver's folder last, and an
    environment of over 1 MiB: the call runs in it and captures."""
    problems = []
    folder = os.path.join(args.work, "environment")
    lay_out(args, folder, "bridge")
    host = Host(args, folder)
    sim = windows_path(args.sim)
    junk = "".join("C:\\no_such_folder_%05d;" % i for i in range(1500))
    path = junk[:32766 - len(sim) - 1] + ";" + sim  # 32766: the most a variable holds
    got = host.call({"PATH": path})
    if not captured(got):
        problems.append("with a PATH of %d characters: %r" % (len(path), got and got.get("error")))
    big = {"QV5_TEST_BIG_%02d" % i: "x" * 32000 for i in range(40)}
    got = host.call(big)
    if not captured(got):
        problems.append("in an environment of %d characters: %r" %
                        (32000 * 40, got and got.get("error")))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_killed_bridges(args, kills=60):
    """Bridges killed at random moments of their calls: each such call says the bridge ended
    during the call (or, killed as it started, could not be started), never that it gave a
    broken answer, and the next call captures."""
    problems = []
    folder = os.path.join(args.work, "killed-bridges")
    lay_out(args, folder, "bridge")
    # The shapes alone, so that reading the answers leaves the killer its turns.
    host = Host(args, folder, {"MEXHOST_SHAPES_ONLY": "1"}, module="scopeseries")
    line = "call 1 1e6 500 4 4 200"
    done = threading.Event()

    killed = []

    def kill():
        rng = random.Random(5)
        while len(killed) < kills and time.time() < give_up:
            time.sleep(rng.uniform(0.05, 0.4))
            for pid in bridges(folder):
                try:
                    os.kill(pid, signal.SIGKILL)
                    killed.append(pid)
                except OSError:
                    pass
        done.set()

    give_up = time.time() + 120
    killer = threading.Thread(target=kill)
    killer.start()
    texts = {}
    while not done.is_set():
        got = host.call(line=line)
        if got is None:
            problems.append("the host gave no answer")
            break
        texts[got.get("error")] = texts.get(got.get("error"), 0) + 1
    killer.join()
    # A bridge killed as it starts could not be started: that call says so.
    if set(texts) - {None, ENDED, NOT_STARTED} or not texts.get(ENDED) or len(killed) < kills:
        problems.append("the calls gave %r, %d bridges killed" % (texts, len(killed)))
    if host.call(line=line) is None or host.close() != 0:
        problems.append("the host did not live on")
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def timed_warnings(answer):
    """ANSWER's warnings, each with the seconds before the call's end at which it came."""
    if not answer:
        return []
    return [(line[len("warning: "):], answer["end"] - at)
            for line, at in zip(answer["lines"], answer["times"]) if line.startswith("warning: ")]


# Bridges killed once, this many ms after their process appears, while the first one answers
# its Hello late (slow-start): before it has taken the call, also while Windows starts it.
KILL_DELAYS_MS = [0, 0, 1, 2, 3, 5, 7, 9, 12, 15, 20, 30, 40, 50, 60, 75, 90, 100, 125, 150]


def check_killed_as_started(args):
    """A bridge killed 0 to 150 ms after its process appears, before it has taken the call:
    each call captures from a second bridge, never "could not be started"."""
    problems = []
    folder = os.path.join(args.work, "killed-as-started")
    lay_out(args, folder, "spoiling")
    results = []
    for delay in KILL_DELAYS_MS:
        mark = fresh(os.path.join(args.work, "killed-as-started-mark"))
        host = Host(args, folder, {"QV5_BRIDGE_SPOIL": "slow-start",
                                   "QV5_BRIDGE_SPOIL_MARK": windows_path(mark)})
        killed = []

        def kill():
            give_up = time.time() + 10
            while not killed and time.time() < give_up:
                for pid in bridges(folder):
                    time.sleep(delay / 1000.0)
                    try:
                        os.kill(pid, signal.SIGKILL)
                        killed.append(pid)
                    except OSError:
                        pass
                    break
                time.sleep(0.0005)

        killer = threading.Thread(target=kill)
        killer.start()
        got = host.call()
        killer.join()
        results.append((delay, got and got.get("error")))
        if not killed or not captured(got):
            problems.append("killed %d ms after it appeared (%s): the call gave %r" %
                            (delay, "killed" if killed else "not killed",
                             got and got.get("error")))
        host.close()
    end_processes_with_setting("QV5_BRIDGE_SPOIL_MARK", windows_path(mark))
    if not none_left(folder):
        problems.append("a bridge process is left after the hosts ended")
    return problems


def check_late_warnings(args):
    """Warnings given at any moment of a call reach the host as they are given: after each
    record while the driver is at work, and just before the Answer, also in a call that made
    no array; a call that gives none shows none."""
    problems = []
    folder = os.path.join(args.work, "late-warnings")
    lay_out(args, folder, "spoiling")
    host = Host(args, folder, module="scopeseries")
    paced = host.call({"QV5_BRIDGE_SPOIL": "warn-records", "QV5_SIM_UNPACED": None,
                       "MEXHOST_SHAPES_ONLY": "1"}, "call 1 1e3 100 4 4 4")
    texts = [w for w, _ in timed_warnings(paced)]
    want = ["qv5:testLate record %d taken" % k for k in (1, 2, 3)]
    if not paced or paced.get("error") or texts != want or timed_warnings(paced)[0][1] < 0.15:
        problems.append("during the records: %r, expected %r, the first well before the end" %
                        (paced and (paced.get("error"), timed_warnings(paced)), want))
    for line, what in (("call 1 1e6 500 4 4 1", "a call that captures"),
                       ("call 1 1e6 500 4 4", "a call that made no array")):
        got = host.call({"QV5_BRIDGE_SPOIL": "warn-answer", "QV5_SIM_UNPACED": "1"}, line)
        if not got or got["warnings"] != ["qv5:testLate given before the answer"]:
            problems.append("%s: %r" % (what, got and got["warnings"]))
    for line in ("call 1 1e6 500 4 4 1", "call 1 1e6 500 4 4"):
        got = host.call({"QV5_BRIDGE_SPOIL": None}, line)
        if not got or got["warnings"]:
            problems.append("%s gave no warning, yet the host showed %r" %
                            (line, got and got["warnings"]))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def inheritable(args, name, pid):
    """How many of process PID's handles (its executable NAME) a child would inherit."""
    out = subprocess.run(["wine", args.handle_count, "--inheritable", name],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        words = line.split()
        if len(words) == 3 and int(words[1]) == pid:
            return int(words[2])
    return None


def windows_pids(args, name):
    out = subprocess.run(["wine", args.handle_count, "--inheritable", name],
                         capture_output=True, text=True, check=True).stdout
    return [int(line.split()[1]) for line in out.splitlines() if len(line.split()) == 3]


def check_inherited_handles(args):
    """Which handle is whose: once the bridge has started, the host holds no more handles a
    child of its own would inherit than before; the channel's are the bridge's alone."""
    problems = []
    folder = os.path.join(args.work, "inherited")
    lay_out(args, folder, "bridge")
    # Other tests' hosts may run beside: this one is the one that was not.
    others = set(windows_pids(args, "matlab.exe"))
    host = Host(args, folder)
    time.sleep(1.5)  # the host up, its module loaded, no bridge yet
    hosts = [p for p in windows_pids(args, "matlab.exe") if p not in others]
    before = inheritable(args, "matlab.exe", hosts[0]) if len(hosts) == 1 else None
    got = host.call()
    after = inheritable(args, "matlab.exe", hosts[0]) if len(hosts) == 1 else None
    if not captured(got) or before is None or before != after:
        problems.append("the host had %r inheritable handles before the bridge started, %r "
                        "after (the call: %r)" % (before, after, got and got.get("error")))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_driver_stderr(args):
    """What the driver writes to its standard error reaches the host's, as in a 32-bit host."""
    problems = []
    folder = os.path.join(args.work, "stderr")
    lay_out(args, folder, "bridge")
    host = Host(args, folder, keep_stderr=True)
    got = host.call({"QV5_SIM_FAIL": "SetTriggerSource:0"})
    if got is None or got.get("error") != "ERROR : Device QV5 not found!!\n":
        problems.append("a malformed driver setting gave %r" % (got and got.get("error")))
    host.close()
    said = host.run.stderr.read()
    if "qv5_m.dll (simulated): QV5_SIM_FAIL:" not in said:
        problems.append("the host's standard error holds %r" % said[-200:])
    return problems


def check_outgrown(args):
    """A first call whose samples outgrow the module's first mapping (1 MiB) gets the same
    samples as the same call once the mapping has grown."""
    problems = []
    folder = os.path.join(args.work, "outgrown")
    lay_out(args, folder, "bridge")
    host = Host(args, folder, module="scopeseries")
    line = "call 1 1e6 500 4 4 150"
    first, again = host.call(line=line), host.call(line=line)
    if first is None or again is None or first.get("error") or \
            first["outputs"] != again["outputs"] or \
            not first["outputs"][0].startswith("500x300 ") or " 0.09375 " not in first["outputs"][0]:
        problems.append("the first call gave %r" %
                        ((first and (first.get("error"), first["outputs"][0][:60])),))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def shared_mib(pid):
    """The MiB of the largest view of a shared mapping in the process: Wine keeps a mapping's
    pages in a file of its server folder, which the process maps."""
    most = 0
    try:
        with open("/proc/%d/maps" % pid) as f:
            for line in f:
                words = line.split()
                if len(words) >= 6 and "/server-" in words[5]:
                    start, end = (int(x, 16) for x in words[0].split("-"))
                    most = max(most, (end - start) >> 20)
    except OSError:
        pass
    return most


def check_memory_given_back(args):
    """After one series of 256 MiB, a small call leaves neither the host nor the bridge a
    mapping of that size (the module makes it anew at the small call's size), as a 32-bit host
    keeps no array of the call before."""
    problems = []
    folder = os.path.join(args.work, "memory")
    lay_out(args, folder, "bridge")
    host = Host(args, folder, {"MEXHOST_SHAPES_ONLY": "1"}, module="scopeseries")
    processes = lambda: bridges(folder) + processes_with(
        windows_path(os.path.join(folder, "scopeseries.mexw64")))
    big = host.call(line="call 1 1e6 65535 4 4 256")
    held = [shared_mib(pid) for pid in processes()]
    small = host.call(line="call 1 1e6 500 4 4 1")
    kept = [shared_mib(pid) for pid in processes()]
    if big is None or big.get("error") or small is None or small.get("error"):
        problems.append("the calls gave %r and %r" % (big and big.get("error"),
                                                      small and small.get("error")))
    if len(held) != 2 or min(held) < 256:
        problems.append("the big call's mapping is not seen: %r MiB" % held)
    if not kept or max(kept) >= 64:
        problems.append("after the small call the processes keep %r MiB" % kept)
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_clear(args):
    """The bridge lives as long as its module: clearing the module ends it, the next call
    starts one again, and the host's exit ends that one."""
    problems = []
    folder = os.path.join(args.work, "clear")
    lay_out(args, folder, "bridge")
    host = Host(args, folder)
    first = host.call()
    if len(bridges(folder)) != 1:
        problems.append("%d bridges after a call, expected 1" % len(bridges(folder)))
    host.say("clear")
    if not none_left(folder):
        problems.append("the bridge stayed after the module was cleared")
    again = host.call()
    if not captured(again, first) or len(bridges(folder)) != 1:
        problems.append("the call after clearing gave %r" % (again and again.get("error")))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True, help="the 64-bit minimal host")
    parser.add_argument("--modules", required=True, help="the 64-bit modules and qv5_bridge.exe")
    parser.add_argument("--spoiling", required=True, help="the bridge whose answers break")
    parser.add_argument("--old-bridge", required=True, help="a bridge of the version before")
    parser.add_argument("--stand-in", required=True, help="a program that is no bridge")
    parser.add_argument("--squatter", required=True, help="the process that makes names first")
    parser.add_argument("--handle-count", required=True,
                        help="the helper that counts a process's handles")
    parser.add_argument("--sim", required=True, help="the folder of the simulated driver")
    parser.add_argument("--crash-report", required=True,
                        help="a crash debugger that holds a crashed process, as Windows' "
                             "error report does")
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", help="run only the checks whose name holds this")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    # A crashed bridge is held by a crash report, as Windows' own holds it until dismissed.
    set_crash_debugger(windows_path(args.crash_report) + " %ld %ld")
    checks = [(fault[0], lambda f=fault: check_fault(args, *f)) for fault in FAULTS]
    checks += [("start: " + case[0], lambda c=case: check_start(args, *c)) for case in START_CHECKS]
    checks += [("a bridge that dies " + case[0], lambda c=case: check_death(args, *c))
               for case in DEATHS]
    checks += [("a module of another version", lambda: check_module_of_other_version(args)),
               ("a command the bridge does not know", lambda: check_unknown_command(args)),
               ("two hosts at once", lambda: check_two_hosts(args))]
    checks += [("a host that cannot make array %d, another host calling" % n,
                lambda n=n: check_failed_array(args, n)) for n in (1, 2, 3)]
    checks += [("a host killed in a 30 s opening", lambda: check_killed_host(args)),
               ("a squatter of every name", lambda: check_squatter(args)),
               ("folders of Cyrillic and CJK over 260", lambda: check_other_characters(args)),
               ("the longest PATH and a large environment", lambda: check_large_environment(args)),
               ("bridges killed at random", lambda: check_killed_bridges(args)),
               ("bridges killed 0 to 150 ms after they appear",
                lambda: check_killed_as_started(args)),
               ("warnings at any moment of a call", lambda: check_late_warnings(args)),
               ("the channel's handles the bridge's alone", lambda: check_inherited_handles(args)),
               ("the driver's standard error", lambda: check_driver_stderr(args)),
               ("a first call that outgrows the mapping", lambda: check_outgrown(args)),
               ("clearing the module", lambda: check_clear(args)),
               ("memory given back after a large call", lambda: check_memory_given_back(args))]
    if args.only:
        checks = [(n, c) for n, c in checks if args.only in n]
    passed = failed = 0
    results = []
    try:
        for name, check in checks:
            results.append((name, check()))
    finally:
        set_crash_debugger(WINE_DEBUGGER)
    for name, problems in results:
        if problems:
            failed += 1
            print("FAIL %s\n  %s" % (name, "\n  ".join(problems)))
        else:
            passed += 1
            print("ok   %s" % name)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
