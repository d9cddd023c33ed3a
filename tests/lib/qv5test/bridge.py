"""The bridge path as its tests see it: the fixed texts of its faults, a 64-bit host under Wine
with a module of a folder, the bridge processes and their memory, and a folder of modules with
a bridge beside them."""
import os
import shutil
import time

from qv5test import host

NOT_STARTED = "ERROR : qv5_bridge.exe could not be started\n"
ENDED = "ERROR : qv5_bridge.exe ended during the call\n"
BROKEN = "ERROR : qv5_bridge.exe gave a broken answer\n"
OTHER_VERSION = ("ERROR : qv5_bridge.exe and this module are of different versions: "
                 "rebuild the modules from the archive's source folder\n")
BUSY = "ERROR : QV5 is in use by another host\n"
UNKNOWN_COMMAND = "ERROR : qv5_bridge.exe does not know this command\n"
OUT_OF_MEMORY = "Out of memory\n"
FAULT_TEXTS = (NOT_STARTED, ENDED, BROKEN, OTHER_VERSION, BUSY,  # the documentation check's
               UNKNOWN_COMMAND)
CAPTURE = "call 1 1e6 500 4 4"

# Each fault: its name, the bridge beside the modules ("none", "not-a-program", the real
# "bridge" or the "spoiling" one), the settings of the faulty call, the text it gives, and the
# call when it is not CAPTURE.
FAULTS = [("a missing bridge", "none", {}, NOT_STARTED),
          ("a bridge that is no program", "not-a-program", {}, NOT_STARTED),
          ("a driver that crashes in InitInstrument", "bridge",
           {"QV5_SIM_CRASH": "InitInstrument"}, ENDED),
          ("a driver that crashes in GetMeasurement", "bridge",
           {"QV5_SIM_CRASH": "GetMeasurement"}, ENDED),
          ("a bridge of another version", "spoiling", {"QV5_BRIDGE_SPOIL": "answer-version"},
           OTHER_VERSION),
          ("a broken answer: answer-twice", "spoiling", {"QV5_BRIDGE_SPOIL": "answer-twice"},
           BROKEN, "call 2 1e6 500 4 4")] + \
    [("a broken answer: " + how, "spoiling", {"QV5_BRIDGE_SPOIL": how}, BROKEN)
     for how in ("sizes-kind", "sizes-count", "answer-magic", "answer-length", "answer-short",
                 "answer-kind", "answer-slot", "answer-text", "answer-path")]


class Host(host.Host):
    """A 64-bit minimal host under Wine (args.host) with MODULE of FOLDER and the driver of
    args.sim, driven line by line."""

    def __init__(self, args, folder, settings=None, module="scopegrab", keep_stderr=False,
                 cwd=None):
        super().__init__(args.host, os.path.join(folder, module + ".mexw64"), args.sim, settings,
                         "wine", keep_stderr, cwd)


def captured(got, reference=None):
    return got is not None and got.get("error") is None and \
        got["outputs"][0].startswith("500x2 ") and \
        (reference is None or got["outputs"] == reference["outputs"])


def resident_kib(pid):
    """The resident memory of process PID, in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def processes_with(text):
    """The processes whose command line holds TEXT, in any case; Wine's start.exe left out."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").lower()
        except OSError:
            continue
        if pid.isdigit() and text.lower() in line and "start.exe" not in line:
            found.append(int(pid))
    return found


def end_processes_with_setting(name, value):
    """Kills every process whose environment sets NAME to VALUE: what Wine started for a
    process killed while it started (its conhost.exe), which would hold the test's output open."""
    entry = ("%s=%s" % (name, value)).encode()
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if entry in f.read().split(b"\0"):
                    os.kill(int(pid), 9)
        except (OSError, ValueError):
            continue


def bridges(folder=None):
    """The bridge processes (Wine names a process by its Windows path), of FOLDER if given."""
    return processes_with(host.windows_path(os.path.join(folder, "qv5_bridge.exe"))
                          if folder else "qv5_bridge.exe")


def none_left(folder):
    for _ in range(100):
        if not bridges(folder):
            return True
        time.sleep(0.1)
    return False


def lay_out(args, folder, bridge, modules=None):
    """A folder with the 64-bit modules and the given bridge beside them."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    modules = modules or args.modules
    for name in os.listdir(modules):
        if name.endswith(".mexw64"):
            shutil.copy(os.path.join(modules, name), folder)
    target = os.path.join(folder, "qv5_bridge.exe")
    if bridge == "bridge":
        shutil.copy(os.path.join(args.modules, "qv5_bridge.exe"), target)
    elif bridge in ("spoiling", "old", "stand-in"):
        shutil.copy({"spoiling": args.spoiling, "old": args.old_bridge,
                     "stand-in": args.stand_in}[bridge], target)
    elif bridge == "not-a-program":
        with open(target, "w") as f:
            f.write("not a program\n")


def wait_for(path, seconds=15):
    """True once PATH exists."""
    for _ in range(int(seconds / 0.05)):
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def fresh(path):
    if os.path.exists(path):
        os.remove(path)
    return path
