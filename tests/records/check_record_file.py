#!/usr/bin/env python3
"""scopeseries' file (a sixth input) through the minimal host, natively or under Wine (with
--bridge: a 64-bit host, its modules and the bridge that writes the file): the file against the
outputs, as scipy.io.loadmat and Octave's load read it; kills of the host (and of the bridge)
at random moments, and just before each write of the file's making and first records (natively, with
die_at_write.c preloaded), each leaving a file that loads and holds a whole prefix of the records, equal to an
unkilled run's (the simulated signals are deterministic); a driver error at record k; Ctrl-C
with a file; a non-Latin name; and, where the test runs as root, a full disk, a folder that may
not be written, and a disk too full for the empty file, each on a small tmpfs of its own. With
--octave, kills of Octave itself too, and Octave's reading of an element's byte count as signed
32-bit (the limit the file keeps to).

usage: check_record_file.py --host HOST --modules DIR --suffix .so|.dll --sim DIR --work DIR
                            [--emulator wine [--bridge]] [--octave OCTAVE --octave-modules DIR]
                            [--kills N] [--die-at-write LIB]
"""
import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import time

import numpy as np
import scipy.io

from qv5test.bridge import ENDED, bridges, processes_with
from qv5test.host import parse_calls
from qv5test.records import FULL_DISK, INTERRUPTED, READ_ONLY, TOO_FULL

SERIES = ["1e6", "100", "4", "0.8"]  # 100 samples a record; the count follows
KILLED_COUNT = 20000  # records of the series killed
NAMES = ["m", "t", "s", "request", "began"]
problems = []


def check(ok, what):
    print("%s %s" % ("ok  " if ok else "FAIL", what))
    if not ok:
        problems.append(what)
    return ok


class Host:
    def __init__(self, args):
        self.args = args
        self.windows = bool(args.emulator)

    def path(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\") if self.windows else path

    def start(self, lines, env=None):
        environment = dict(os.environ, QV5_SIM_UNPACED="1")
        environment.update(env or {})
        environment = {k: v for k, v in environment.items() if v is not None}
        if self.windows:
            environment["WINEPATH"] = self.path(self.args.sim)
        else:
            environment["LD_LIBRARY_PATH"] = self.args.sim
        module = self.path(os.path.join(self.args.modules, "scopeseries" + self.args.suffix))
        line = ([self.args.emulator] if self.windows else []) + [self.args.host, module,
                                                                 "--script", "-"]
        process = subprocess.Popen(line, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=environment, cwd=self.args.work)
        process.stdin.write(("\n".join(lines) + "\n").encode("utf-8"))
        process.stdin.close()
        return process

    def run(self, lines, env=None):
        process = self.start(lines, env)
        out = process.stdout.read().decode("utf-8", "replace")
        process.wait(timeout=600)
        return parse_calls(out)


def values(output):
    """An output slot's values as the host printed them: ROWSxCOLUMNS then column after column."""
    words = output.split()
    rows, columns = (int(n) for n in words[0].split("x"))
    return np.array([float(w) for w in words[1:]]).reshape(columns, rows).T


def load(path):
    """The file's variables as scipy reads them, or the reason it refuses."""
    try:
        found = scipy.io.loadmat(path)
    except Exception as e:  # noqa: BLE001 - any refusal is what the test reports
        return None, "scipy refuses %s: %s" % (path, e)
    missing = [n for n in NAMES if n not in found]
    return (None, "%s lacks %s" % (path, missing)) if missing else (found, None)


def prefix_of(path, reference, samples):
    """None if the file holds a whole prefix of REFERENCE's records (m, t, s as outputs would
    hold them), else what is wrong; the records it holds come as the second value."""
    found, why = load(path)
    if why:
        return why, 0
    m, t = found["m"], found["t"]
    if m.shape[0] != samples and m.size == 0 and m.shape[1] == 0:
        m = np.zeros((samples, 0))
    k = m.shape[1] // 2
    if m.shape != (samples, 2 * k) or t.shape[-1] != k or t.size != k:
        return "%s: m %s and t %s are no whole prefix" % (path, m.shape, t.shape), k
    if not np.array_equal(m, reference["m"][:, :2 * k]):
        return "%s: its %d records differ from an unkilled run's" % (path, k), k
    if k and not np.array_equal(found["s"], reference["s"]):
        return "%s: s %s, expected %s" % (path, found["s"], reference["s"]), k
    return None, k


def fresh(args, name):
    path = os.path.join(args.work, name)
    if os.path.exists(path):
        os.remove(path)
    return path


def against_outputs(host, args):
    """The file holds what the outputs hold, as both readers see it."""
    path = fresh(args, "outputs.mat")
    calls = host.run(["call 3 %s 7 char:outputs.mat" % " ".join(SERIES)])
    if not check(len(calls) == 1 and calls[0].get("error") is None, "a series with a file ends"):
        return None
    out = calls[0]["outputs"]
    found, why = load(path)
    if not check(why is None, why or "scipy reads the file"):
        return None
    check(np.array_equal(found["m"], values(out[0])), "m in the file is the first output")
    check(np.array_equal(found["t"], values(out[1])), "t in the file is the second output")
    check(np.array_equal(found["s"], values(out[2])), "s in the file is the third output")
    check(found["request"].tolist() == [[1e6, 100, 4, 0.8, 7]], "request holds the five inputs")
    check(len(found["began"][0]) == 23 and found["began"][0][4] == "-", "began is a UTC date")
    quiet = fresh(args, "quiet.mat")
    host.run(["call 0 %s 7 char:quiet.mat" % " ".join(SERIES)])
    again, why = load(quiet)
    check(why is None and np.array_equal(again["m"], found["m"]),
          "with no outputs the file holds the same records")
    return found


def wait_for(path, process, limit=60):
    """Seconds until PATH exists (or the process ends)."""
    start = time.monotonic()
    while not os.path.exists(path) and process.poll() is None and \
            time.monotonic() - start < limit:
        time.sleep(0.001)
    return time.monotonic() - start


def hosts_in(host, args):
    """Wine's processes of this test's hosts: those with its module, in its folder."""
    module = host.path(os.path.join(args.modules, "scopeseries" + args.suffix))
    found = []
    for pid in processes_with(module) if host.windows else []:
        try:
            if os.readlink("/proc/%d/cwd" % pid) == args.work:
                found.append(pid)
        except OSError:
            pass
    return found


def started(pid):
    """When process PID started, in the system's clock ticks since boot."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except OSError:
        return -1


def bridges_of(args, process):
    """The bridges started since PROCESS, the host: that host's."""
    return [pid for pid in bridges(args.modules) if started(pid) >= started(process.pid)]


def kill(host, args, victim, process):
    """SIGKILL of the host, or of the bridge once it runs; what the host then said, if anything.
    Killed as Wine starts it, the host may be a child of the process started: it goes too."""
    if victim == "host":
        process.send_signal(signal.SIGKILL)
        process.wait()
        for pid in hosts_in(host, args):
            os.kill(pid, signal.SIGKILL)
        return []
    for pid in bridges_of(args, process):
        os.kill(pid, signal.SIGKILL)
    calls = parse_calls(process.stdout.read().decode("utf-8", "replace"))
    process.wait()
    return calls


def kills(host, args, reference):
    """SIGKILL of the host at random moments of a long unpaced series, and with --bridge of the
    bridge too (the host then says it ended): one kill in four of each while the file is being
    made, the others while the records come."""
    count = KILLED_COUNT
    whole = fresh(args, "whole.mat")
    process = host.start(["call 0 %s %d char:whole.mat" % (" ".join(SERIES), count)])
    appear = wait_for(whole, process)
    start = time.monotonic()
    process.stdout.read()
    process.wait()
    span = time.monotonic() - start
    full, why = load(whole)
    if not check(why is None and full["m"].shape == (100, 2 * count), "an unkilled long series"):
        return None, 0
    check(np.array_equal(full["m"][:, :14], reference["m"]), "its first records are the same")
    rng = random.Random(args.seed)
    taken = []
    victims = ["host"] * args.kills + (["bridge"] * args.kills if args.bridge else [])
    for n, victim in enumerate(victims):
        name = "killed-%d.mat" % n
        path = fresh(args, name)
        process = host.start(["call 0 %s %d char:%s" % (" ".join(SERIES), count, name)])
        while victim == "bridge" and not bridges_of(args, process) and process.poll() is None:
            time.sleep(0.001)
        if n % 4 == 0:
            time.sleep(rng.uniform(0, appear))
        else:
            wait_for(path, process)
            time.sleep(rng.uniform(0, span))
        said = kill(host, args, victim, process)
        if victim == "bridge":
            error = said[0].get("error") if said else "nothing"
            check(error in (ENDED, None), "the bridge killed: the call says it ended (%r)" % error)
        for stray in os.listdir(args.work):
            if stray.startswith(name + "."):
                os.remove(os.path.join(args.work, stray))  # a kill before the name was given
        if not os.path.exists(path):
            taken.append(-1)
            continue
        why, k = prefix_of(path, full, 100)
        taken.append(k)
        check(why is None, why or "the %s killed after %d records: a whole prefix" % (victim, k))
    print("     records at the kills: %s" % taken)
    check(args.kills < 4 or any(0 < k < count for k in taken),
          "some kill came partway into the series")
    return full, span


# The writes that make the empty file (its header, m's head, two slots of four) and those of
# each record (its samples, a slot's s and t's head, its stamps, m's head).
CREATION_WRITES, RECORD_WRITES = 10, 4


def every_write(host, args, reference):
    """The host ended just before each of the writes of the file's making and first records
    (die_at_write.c): the name shows no file until it is whole, then exactly the records whose
    last write, m's head, was made."""
    if not args.die_at_write:
        return
    last = CREATION_WRITES + 5 * RECORD_WRITES
    for n in range(1, last + 2):
        name = "died-%d.mat" % n
        path = fresh(args, name)
        host.run(["call 0 %s 7 char:%s" % (" ".join(SERIES), name)],
                 {"LD_PRELOAD": args.die_at_write, "DIE_AT_WRITE": str(n)})
        made = (n - 1 - CREATION_WRITES) // RECORD_WRITES
        if n <= CREATION_WRITES:
            check(not os.path.exists(path), "ended before write %d: no file of that name" % n)
            continue
        why, k = prefix_of(path, reference, 100)
        check(why is None and k == made,
              why or "ended before write %d: the %d records committed (%d)" % (n, made, k))


def driver_error(host, args, reference):
    path = fresh(args, "failed.mat")
    calls = host.run(["call 1 %s 7 char:failed.mat" % " ".join(SERIES)],
                     {"QV5_SIM_FAIL": "GetMeasurement@5"})
    check(calls and calls[0].get("error") == "ERROR : GetMeasurement(CH1_data, CH2_data)\n",
          "a driver error at record 5 ends the call")
    why, k = prefix_of(path, reference, 100)
    check(why is None and k == 4, why or "the file holds the 4 records before it (%d)" % k)


def interrupt(host, args, reference):
    """Ctrl-C through the stand-in libut.dll, the instrument keeping time. A 32-bit host ends
    the call after the record in progress (10 ms a record), the file holding the records the
    error says. Through the bridge the module returns at once (0.5 s a record, so that the
    Ctrl-C comes within one), and the bridge ends the record in progress and closes the file,
    which then holds that one too; the next call waits for it."""
    path = fresh(args, "stopped.mat")
    if args.bridge:
        lines, more = ["interrupt 1750", "call 1 1e3 500 4 0.8 40 char:stopped.mat",
                       "call 1 1e6 100 4 0.8 1"], 1
    else:
        lines, more = ["interrupt 45", "call 1 1e4 100 4 0.8 40 char:stopped.mat"], 0
    calls = host.run(lines, {"QV5_SIM_UNPACED": None})
    error = calls[0].get("error") if calls else None
    found, why = load(path)
    k = found["m"].shape[1] // 2 - more if found is not None else -1
    check(error == INTERRUPTED % k and 0 < k < 40, "Ctrl-C says the records are in the file: %r" % error)
    check(found is not None and found["t"].size == k + more,
          why or "the file holds those %d and %d more" % (k, more))
    check(not args.bridge or (len(calls) == 2 and calls[1].get("error") is None),
          "the next call waits for the bridge and runs")


def interrupt_before(host, args):
    """A Ctrl-C already pending ends the call before the instrument is opened, and before the
    file is made: no file, and a text that does not claim one."""
    path = fresh(args, "never.mat")
    calls = host.run(["interrupt 0", "call 1 1e4 100 4 0.8 40 char:never.mat"],
                     {"QV5_SIM_OPEN_MS": "200"})
    error = calls[0].get("error") if calls else None
    check(error == "ERROR : interrupted after record 0 of 40\n" and not os.path.exists(path),
          "a Ctrl-C before the opening makes no file: %r" % error)


def non_latin(host, args):
    name = "測定-données-Ωμ-𝄞.mat"  # 3, 2 and 4 bytes in UTF-8; the last a UTF-16 pair
    path = fresh(args, name)
    calls = host.run(["call 2 %s 3 char:%s" % (" ".join(SERIES), name)])
    check(calls and calls[0].get("error") is None, "a non-Latin name is taken: %r" %
          (calls[0].get("error") if calls else None))
    found, why = load(path)
    check(why is None and found["m"].shape == (100, 6), why or "the file has that name")


def mounted(path, options):
    os.makedirs(path, exist_ok=True)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path]).returncode == 0


def disks(host, args, reference):
    """A full disk, a folder that may not be written, a disk too full for the empty file."""
    if os.geteuid() != 0:
        print("skip the full disk and the unwritable folder: they need root, for a small tmpfs")
        return
    full, ro, tiny = (os.path.join(args.work, d) for d in ("full", "ro", "tiny"))
    if not (mounted(full, "size=256k") and mounted(ro, "ro,size=64k") and
            mounted(tiny, "size=4k")):
        print("skip the full disk: no tmpfs could be mounted")
        return
    try:
        with open(os.path.join(tiny, "filler"), "wb") as f:
            f.write(b"x" * 4096)
        calls = host.run(["call 0 %s 400 char:full/x.mat" % " ".join(SERIES),
                          "call 0 %s 4 char:ro/x.mat" % " ".join(SERIES),
                          "call 0 %s 4 char:tiny/x.mat" % " ".join(SERIES)])
        errors = [c.get("error") for c in calls] + [None] * 3
        why, k = prefix_of(os.path.join(full, "x.mat"), reference_of(host, args, 400), 100)
        check(errors[0] == FULL_DISK % (k + 1),
              "a full disk ends the call naming the file: %r" % errors[0])
        check(why is None and k > 0, why or "the %d records before it load" % k)
        check(errors[1] == READ_ONLY,
              "a folder that may not be written: %r" % errors[1])
        check(errors[2] == TOO_FULL and
              os.listdir(tiny) == ["filler"],
              "a disk too full for the empty file, which is not left: %r" % errors[2])
    finally:
        for d in (full, ro, tiny):
            subprocess.run(["umount", d])


def reference_of(host, args, count):
    path = fresh(args, "reference-%d.mat" % count)
    host.run(["call 0 %s %d char:%s" % (" ".join(SERIES), count, os.path.basename(path))])
    return load(path)[0]


OCTAVE_LOADS = """
files = strsplit (getenv ("FILES"), ";");
for i = 1:numel (files)
  try
    x = load (files{i});
    for name = {"m", "t", "s"}
      if (! isfield (x, name{1}))
        x.(name{1}) = [];
      end
    end
    printf ("%s %d %d %d %.17g %.17g\\n", files{i}, columns (x.m), numel (x.t), numel (x.s),
            sum (x.m(:) .* (1:numel (x.m))'), sum (x.t));
  catch e
    printf ("%s refused %s\\n", files{i}, strrep (e.message, " ", "_"));
  end
end
"""


def octave_reads(args, paths):
    """What Octave's load reads of each file: its records, stamps and a sum of its samples."""
    if not args.octave:
        return {}
    run = subprocess.run([args.octave, "-q", "--no-gui", "--eval", OCTAVE_LOADS],
                         env=dict(os.environ, FILES=";".join(paths)), capture_output=True,
                         text=True, timeout=600)
    return {line.split()[0]: line.split()[1:] for line in run.stdout.splitlines() if line}


def octave_agrees(args, paths):
    """Octave's load reads every file as scipy does."""
    read = octave_reads(args, paths)
    for path in paths:
        found, why = load(path)
        got = read.get(path)
        if why or not got:
            check(got is None or got[0] == "refused", "%s: Octave and scipy both refuse" % path)
            continue
        m = found["m"]
        want = [str(m.shape[1]), str(found["t"].size), str(found["s"].size)]
        weighted = float(np.sum(m.flatten(order="F") * np.arange(1, m.size + 1)))
        check(got[:3] == want and abs(float(got[3]) - weighted) <= 1e-9 * max(1, abs(weighted)) and
              float(got[4]) == float(np.sum(found["t"])),
              "Octave's load reads %s as scipy does (%s)" % (os.path.basename(path), got[:3]))


def octave_kills(args, reference, span):
    """SIGKILL of Octave itself while scopeseries writes."""
    paths = []
    rng = random.Random(args.seed + 1)
    env = dict(os.environ, LD_LIBRARY_PATH=args.sim, QV5_SIM_UNPACED="1")
    for n in range(max(1, args.kills // 2)):
        name = "octave-killed-%d.mat" % n
        path = fresh(args, name)
        code = "addpath ('%s'); scopeseries (1e6, 100, 4, 0.8, %d, '%s');" % (
            args.octave_modules, KILLED_COUNT, name)
        process = subprocess.Popen([args.octave, "-q", "--no-gui", "--eval", code], env=env,
                                   cwd=args.work, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.005)
        time.sleep(rng.uniform(0, span))
        process.send_signal(signal.SIGKILL)
        process.wait()
        why, k = prefix_of(path, reference, 100)
        check(why is None, why or "Octave killed after %d records: a whole prefix" % k)
        paths.append(path)
    return paths


def octave_signed_length(args):
    """Octave 7.3 reads an element's byte count as signed 32-bit: an element of 2^31 bytes
    hides the elements after it, one of 2^31 - 8 does not. Hand-made sparse files."""
    def element(name, data, length=None):
        body = struct.pack("<IIII", 6, 8, 6, 0) + struct.pack("<IIii", 5, 8, 1, len(data)) + \
            struct.pack("<I", 1 << 16 | 1) + name + b"\0\0\0" + struct.pack("<II", 9, 8 * len(data)) + \
            struct.pack("<%dd" % len(data), *data)
        return struct.pack("<II", 14, length or len(body)) + body
    paths = []
    for name, length in (("under", 2 ** 31 - 8), ("at", 2 ** 31)):
        path = fresh(args, "signed-%s.mat" % name)
        with open(path, "wb") as f:
            f.write(b"MATLAB 5.0 MAT-file".ljust(116) + bytes(8) + struct.pack("<H", 0x100) + b"IM")
            f.write(element(b"m", [1.5, 2.5], length))
            f.seek(128 + 8 + length)
            f.write(element(b"t", [7.0]))
        paths.append(path)
    read = octave_reads(args, paths)
    under, at = read.get(paths[0], []), read.get(paths[1], [])
    check(under[:2] == ["2", "1"], "Octave reads an element of 2^31 - 8 bytes and the next: %s" % under)
    check(at[:1] != ["2"] or at[1:2] != ["1"], "Octave loses what follows one of 2^31 bytes: %s" % at)
    for path in paths:
        os.remove(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("--host", "--modules", "--suffix", "--sim", "--work"):
        parser.add_argument(name, required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--bridge", action="store_true",
                        help="HOST is 64-bit, MODULES its modules with qv5_bridge.exe beside them")
    parser.add_argument("--octave")
    parser.add_argument("--octave-modules")
    parser.add_argument("--kills", type=int, default=12)
    parser.add_argument("--die-at-write", help="die_at_write.so, natively")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()
    print("seed %d" % args.seed)
    for name in ("host", "modules", "sim", "work", "octave_modules"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    host = Host(args)
    reference = against_outputs(host, args)
    if reference is None:
        return 1
    full, span = kills(host, args, reference)
    every_write(host, args, reference)
    driver_error(host, args, reference)
    interrupt(host, args, reference)
    interrupt_before(host, args)
    non_latin(host, args)
    if not host.windows:
        disks(host, args, reference)
    if args.octave and full is not None:
        paths = [os.path.join(args.work, f) for f in sorted(os.listdir(args.work))
                 if f.endswith(".mat")]
        paths += octave_kills(args, full, span)
        octave_agrees(args, paths)
        octave_signed_length(args)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
