#!/usr/bin/env python3
"""The faults of the bridge path, through the 64-bit minimal host under Wine: a bridge that is
missing or cannot start, one that dies in mid-call (a driver that crashes), answers that
arrive broken, two hosts calling at once, and a bridge that has gone after its idle time.
Each fault gives its fixed text, the host lives on, the next call captures as a call before
the fault did, and once the host has ended no bridge process is left."""
import argparse
import os
import shutil
import subprocess
import sys
import time

NOT_STARTED = "ERROR : qv5_bridge.exe could not be started\n"
ENDED = "ERROR : qv5_bridge.exe ended during the call\n"
BROKEN = "ERROR : qv5_bridge.exe gave a broken answer\n"
BUSY = "ERROR : QV5 is in use by another host\n"
FAULT_TEXTS = (NOT_STARTED, ENDED, BROKEN, BUSY)  # the documentation check takes them from here
CAPTURE = "call 1 1e6 500 4 4"

# Each fault: its name, the bridge beside the modules ("none", "not-a-program", the real
# "bridge" or the "spoiling" one), the settings of the faulty call, and the text it gives.
FAULTS = [("a missing bridge", "none", {}, NOT_STARTED),
          ("a bridge that is no program", "not-a-program", {}, NOT_STARTED),
          ("a driver that crashes in InitInstrument", "bridge",
           {"QV5_SIM_CRASH": "InitInstrument"}, ENDED),
          ("a driver that crashes in GetMeasurement", "bridge",
           {"QV5_SIM_CRASH": "GetMeasurement"}, ENDED)] + \
    [("a broken answer: " + how, "spoiling", {"QV5_BRIDGE_SPOIL": how}, BROKEN)
     for how in ("taken-kind", "create-name", "create-rows", "answer-magic", "answer-length",
                 "answer-short", "answer-kind", "answer-slot", "answer-text")]


def unquote(text):
    return text[1:-1].encode("latin-1").decode("unicode_escape") if text != "none" else None


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Host:
    """A 64-bit minimal host with one module, driven line by line through its script input."""

    def __init__(self, args, folder, settings=None):
        env = dict(os.environ, WINEPATH=windows_path(args.sim), **(settings or {}))
        module = windows_path(os.path.join(folder, "scopegrab.mexw64"))
        self.run = subprocess.Popen(["wine", args.host, module, "--script", "-"], env=env,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def say(self, line):
        try:
            self.run.stdin.write(line + "\n")
            self.run.stdin.flush()
        except OSError:
            pass  # the host has died: the answer that does not come says so

    def call(self, settings=None, line=CAPTURE):
        """The call's answer: error text (None for none) and its output lines."""
        for name, value in (settings or {}).items():
            self.say("set %s %s" % (name, value) if value is not None else "unset %s" % name)
        self.say(line)
        return self.answer()

    def answer(self):
        answer = {"outputs": []}
        for text in self.run.stdout:
            key, _, value = text.rstrip("\n").partition(": ")
            if key == "end":
                return answer
            if key in ("printed", "error"):
                answer[key] = unquote(value)
            elif key.startswith("out"):
                answer["outputs"].append(value)
        return None

    def close(self):
        try:
            self.run.stdin.close()
        except OSError:
            pass
        return self.run.wait(timeout=60)


def processes_with(text):
    """The processes whose command line holds TEXT, in any case; Wine's start.exe left out."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("latin-1").lower()
        except OSError:
            continue
        if pid.isdigit() and text.lower() in line and "start.exe" not in line:
            found.append(int(pid))
    return found


def bridges(folder):
    """The bridge processes started from FOLDER."""
    return processes_with(windows_path(os.path.join(folder, "qv5_bridge.exe")))


def none_left(folder):
    for _ in range(100):
        if not bridges(folder):
            return True
        time.sleep(0.1)
    return False


def lay_out(args, folder, bridge):
    """A folder with the 64-bit modules and the given bridge beside them."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in os.listdir(args.modules):
        if name.endswith(".mexw64"):
            shutil.copy(os.path.join(args.modules, name), folder)
    target = os.path.join(folder, "qv5_bridge.exe")
    if bridge == "bridge":
        shutil.copy(os.path.join(args.modules, "qv5_bridge.exe"), target)
    elif bridge == "spoiling":
        shutil.copy(args.spoiling, target)
    elif bridge == "not-a-program":
        with open(target, "w") as f:
            f.write("not a program\n")


# Windows' crash debugger setting, which the 32-bit bridge reads from the 32-bit registry view.
CRASH_DEBUGGER = ["reg", "add", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug",
                  "/v", "Debugger", "/f", "/reg:32", "/d"]
WINE_DEBUGGER = "winedbg --auto %ld %ld"
QUICK_S = 10  # a fault is reported at once, far within the time a crash report holds a process


def set_crash_debugger(command):
    subprocess.run(["wine"] + CRASH_DEBUGGER + [command], capture_output=True, check=True)


def check_fault(args, name, bridge, settings, text, idle):
    problems = []
    folder = os.path.join(args.work, "fault-%d" % abs(hash((name, idle))))
    lay_out(args, folder, bridge)
    host = Host(args, folder, {"QV5_BRIDGE_IDLE_MS": idle})
    # A working call first where there is a bridge, to compare the one after the fault with.
    reference = host.call() if bridge != "none" and bridge != "not-a-program" else None
    started = time.time()
    got = host.call(settings)
    if time.time() - started > QUICK_S:
        problems.append("the fault took %.0f s to report: something held the bridge" %
                        (time.time() - started))
    if got is None or got.get("error") != text or got["outputs"] != ["none"]:
        problems.append("the faulty call gave %r, expected the error %r and no output" %
                        (got and (got.get("error"), got["outputs"][0][:20]), text))
    if bridge != "bridge":
        lay_out(args, folder, "bridge")
    after = host.call({n: None for n in settings})
    if after is None or after.get("error") is not None or \
            (reference and after["outputs"] != reference["outputs"]) or \
            not after["outputs"][0].startswith("500x2 "):
        problems.append("the next call gave %r" % (after and after.get("error")))
    status = host.close()
    if status != 0:
        problems.append("the host ended with %d" % status)
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_two_hosts(args, idle):
    """A call while another host's call has the instrument open is refused, before it touches
    the driver; both hosts capture afterwards."""
    problems = []
    folder = os.path.join(args.work, "two-hosts-" + idle)
    lay_out(args, folder, "bridge")
    trace = os.path.join(args.work, "two-hosts-trace-" + idle)
    if os.path.exists(trace):
        os.remove(trace)
    first = Host(args, folder, {"QV5_BRIDGE_IDLE_MS": idle})
    first.say("set QV5_SIM_OPEN_MS 3000")
    first.say("set QV5_SIM_TRACE " + windows_path(trace))
    first.say(CAPTURE)
    second = Host(args, folder, {"QV5_BRIDGE_IDLE_MS": idle})
    for _ in range(300):
        if os.path.exists(trace):
            break
        time.sleep(0.05)
    refused = second.call()
    if refused is None or refused.get("error") != BUSY:
        problems.append("a call during another host's call gave %r" % refused)
    slow = first.answer()
    if slow is None or slow.get("error") is not None:
        problems.append("the call that held the instrument gave %r" % slow)
    next_one = first.call({"QV5_SIM_OPEN_MS": None})
    if next_one is None or next_one.get("error") is not None:
        problems.append("the next call of the host that held it gave %r" % next_one)
    with open(trace) as f:
        opened = sum(1 for line in f if line.startswith("InitInstrument"))
    if opened != 2:
        problems.append("the driver was opened %d times by the first host's two calls" % opened)
    again = second.call()
    if again is None or again.get("error") is not None:
        problems.append("the refused host's next call gave %r" % (again and again.get("error")))
    for host in (first, second):
        if host.close() != 0:
            problems.append("a host ended with an error")
    if not none_left(folder):
        problems.append("a bridge process is left after the hosts ended")
    return problems


def check_idle(args):
    """A bridge goes after its idle time, holding nothing; the next call starts a new one."""
    problems = []
    folder = os.path.join(args.work, "idle")
    lay_out(args, folder, "bridge")
    host = Host(args, folder, {"QV5_BRIDGE_IDLE_MS": "300"})
    first = host.call()
    running = len(bridges(folder))
    if running != 1:
        problems.append("%d bridges after a call, expected 1" % running)
    time.sleep(1.5)
    if bridges(folder):
        problems.append("the bridge stayed past its idle time")
    again = host.call()
    if again is None or again.get("error") is not None or again["outputs"] != first["outputs"]:
        problems.append("the call after the bridge had gone gave %r" % (again and again.get("error")))
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def check_idle_race(args):
    """A bridge whose idle time ends as the next call arrives: the call it never took goes to a
    new bridge, and every call captures."""
    problems = []
    folder = os.path.join(args.work, "idle-race")
    lay_out(args, folder, "bridge")
    host = Host(args, folder, {"QV5_BRIDGE_IDLE_MS": "1"})
    first = host.call()
    for n in range(100):
        got = host.call()
        if got is None or got.get("error") is not None or got["outputs"] != first["outputs"]:
            problems.append("call %d gave %r" % (n + 2, got and got.get("error")))
            break
    host.close()
    if not none_left(folder):
        problems.append("a bridge process is left after the host ended")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True, help="the 64-bit minimal host")
    parser.add_argument("--modules", required=True, help="the 64-bit modules and qv5_bridge.exe")
    parser.add_argument("--spoiling", required=True, help="the bridge whose answers break")
    parser.add_argument("--sim", required=True, help="the folder of the simulated driver")
    parser.add_argument("--crash-report", required=True,
                        help="a crash debugger that holds a crashed process, as Windows' "
                             "error report does")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    # A crashed bridge is held by a crash report, as Windows' own holds it until dismissed.
    set_crash_debugger(windows_path(args.crash_report) + " %ld %ld")
    checks = []
    # Both lifecycles: a bridge that stays (the default) and one for every call.
    for idle in ("60000", "0"):
        for name, bridge, settings, text in FAULTS:
            checks.append(("%s (idle %s)" % (name, idle),
                           lambda n=name, b=bridge, s=settings, t=text, i=idle:
                           check_fault(args, n, b, s, t, i)))
        checks.append(("two hosts at once (idle %s)" % idle, lambda i=idle: check_two_hosts(args, i)))
    checks.append(("a bridge gone after its idle time", lambda: check_idle(args)))
    checks.append(("a bridge that ends as each call arrives", lambda: check_idle_race(args)))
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
