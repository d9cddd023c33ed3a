#!/usr/bin/env python3
"""Unpacks the Windows archive into an empty folder, checks what it holds for the build's
commands, that every text file in it has CRLF line endings and what its Contents.m files
list, and under Wine calls each command of the build with all its outputs through matlab.exe
from the unpacked files alone: the modules from the archive's top folder, the driver from its
simulator folder; and the same through the 64-bit matlab.exe and qv5_bridge.exe of its win64
folder, with the 64-bit modules that the archive's own build_bridge_modules builds there (the
archive holds none), and there the bridge's search for the driver, its own folder first. That
script runs as a user runs it, from win64\\source, but in this machine's Octave, with a mex
that builds for 64-bit Windows against our test host's mex.h and import libraries
(mingw_mex/mex.m): no 64-bit Windows MATLAB or Octave is here. Then it follows the README's
quick starts for Windows and the code of INSTALL.txt as a user types them, with the archive
unpacked where they say (C:\\qv5): each call through matlab.exe, each mex line and the build
script run, each folder, help text and example looked up where the text says it is."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import zipfile

from qv5test.host import parse_calls, run_host, windows_path
from qv5test.readme import readme_block

HERE = os.path.dirname(os.path.abspath(__file__))

UNPACKED_AT = "C:\\qv5\\"   # where the README and INSTALL.txt unpack the archive

# What the archive holds besides each command's module and help texts.
COMMON_CONTENTS = ["Contents.m", "INSTALL.txt", "LICENSE", "examples/capture_demo.m", "examples/plot_capture.m",
                   "examples/private/keep_plot.m", "examples/private/plot_figure.m",
                   "examples/private/session_guard.m",
                   "examples/log_series.m", "examples/series_average.m", "examples/stamp_loop.m",
                   "simulator/README.txt",
                   "simulator/qv5_m.dll", "win64/Contents.m", "win64/README.txt", "win64/qv5_bridge.exe",
                   "win64/source/build_bridge_modules.m", "win64/source/channel.h",
                   "win64/source/host_interface.h", "win64/source/interrupted.h",
                   "win64/source/matlab_interrupts.h",
                   "win64/source/messages.cpp", "win64/source/messages.h",
                   "win64/source/module.h", "win64/source/module_call.cpp",
                   "win64/source/module_link.cpp", "win64/source/module_texts.h",
                   "win64/source/protocol.cpp", "win64/source/protocol.h"]


def contents(commands):
    """Every file the archive holds, for the build's list of commands."""
    per_command = [name % command for command in commands
                   for name in ("%s.dll", "%s.m", "win64/%s.m")]
    return sorted(COMMON_CONTENTS + per_command)


BINARY = (".dll", ".exe", ".mexw64", ".mex")
# A module's file ending says which host loads it: the 32-bit matlab.exe a .dll, the 64-bit
# one a module built for MATLAB (.mexw64) or Octave (.mex).
MODULE_ENDINGS = (".dll", ".mexw64", ".mex")
MINGW_MEX = os.path.join(HERE, "mingw_mex")
OCTAVE_FLAGS = ["--no-gui", "--norc", "--quiet", "--no-history"]


def calls(commands):
    """Folder, module, nlhs, arguments and the shapes of the outputs of a call of each command
    with all its outputs, as the case table describes the command, from both folders."""
    described = json.load(open(os.path.join(HERE, "..", "e2e", "cases.json")))["commands"]
    made = []
    for command in commands:
        if command not in described:
            sys.exit("the build's command %s is not described in tests/e2e/cases.json" % command)
        facts = described[command]
        count = facts.get("count", False)
        records = 3 if count else 1
        # "path" stands for the full path of the archive's simulated driver, a row of char.
        shape = {"samples": "100x%d" % (2 * records), "stamp": "1x%d" % records, "settings": "1x3",
                 "path": "path", "simulated": "1x1"}
        call_args = "" if "runs" in facts else "1e6 100 4 4" + (" 3" if count else "")
        made += [(folder, command, len(facts["outputs"]), call_args,
                  [shape[o] for o in facts["outputs"]]) for folder in ("", "win64")]
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--host", required=True, help="matlab.exe, the minimal host")
    parser.add_argument("--host64", required=True, help="the 64-bit minimal host")
    parser.add_argument("--octave", required=True, help="the Octave that runs the build script")
    parser.add_argument("--mex64-compile", required=True,
                        help="the 64-bit compiler and its options for the test host, separated by ;")
    parser.add_argument("--mex64-libs", required=True,
                        help="the test host's import libraries, separated by ;")
    parser.add_argument("--work", required=True, help="a scratch folder, emptied first")
    parser.add_argument("--readme", required=True)
    parser.add_argument("--commands", required=True, help="the build's commands, separated by ;")
    parser.add_argument("--other-driver", required=True,
                        help="the folder of a qv5_m.dll that is not the archive's (it lacks "
                             "InitInstrument)")
    args = parser.parse_args()
    expected = contents(args.commands.split(";"))
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    with zipfile.ZipFile(args.archive) as archive:
        archive.extractall(args.work)
    top = os.path.join(args.work, os.path.basename(args.archive)[:-len(".zip")])
    problems = []
    found = sorted(os.path.relpath(os.path.join(d, f), top).replace(os.sep, "/")
                   for d, _, files in os.walk(top) for f in files)
    if found != expected:
        problems.append("the archive holds %s, expected %s" % (found, expected))
    for name in found:
        if not name.endswith(BINARY):
            text = open(os.path.join(top, name), "rb").read()
            if text.count(b"\n") != text.count(b"\r\n") or b"\r\n" not in text:
                problems.append("%s has line endings other than CRLF" % name)
    checks = 2
    checks += 1
    if os.path.basename(args.archive) not in readme_block(args.readme, "package-commands"):
        problems.append("the README's package lines do not name %s" % os.path.basename(args.archive))
    for folder in ("", "win64"):
        checks += 1
        problem = check_contents(top, folder, args.commands.split(";"))
        if problem:
            problems.append(problem)
        else:
            print("ok   %s lists the commands and examples, and the version" %
                  "/".join(p for p in (folder, "Contents.m") if p))
    driver = windows_path(os.path.join(top, "simulator", "qv5_m.dll"))
    for folder, module, nlhs, call_args, shapes in calls(args.commands.split(";")):
        shapes = ["1x%d" % len(driver) if shape == "path" else shape for shape in shapes]
        checks += 1
        if folder == "win64" and not module_file(os.path.join(top, folder), module):
            problem = build_bridge_modules(args, os.path.join(top, "win64", "source"))
            if problem:
                problems.append("build_bridge_modules in win64/source: %s" % problem)
        got, problem = capture(args, os.path.join(top, folder), module, nlhs, call_args)
        name = "/".join(p for p in (folder, module) if p)
        if problem or got != shapes:
            problems.append("%s %s: %s, outputs %s" % (name, call_args, problem, got))
        else:
            print("ok   %s(%s) from the unpacked archive: %s" % (name, call_args, " ".join(got)))

    checks += 1
    problem = check_bridge_search_order(args, top)
    if problem:
        problems.append(problem)
    else:
        print("ok   the bridge loads the driver beside it before the current folder's and PATH's")

    install = open(os.path.join(top, "INSTALL.txt"), newline="").read().replace("\r\n", "\n")
    texts = [("the README's 64-bit quick start",
              readme_block(args.readme, "windows-64-quick-start")),
             ("the README's 32-bit quick start", readme_block(args.readme, "windows-quick-start")),
             ("INSTALL.txt's code, in order",
              "\n".join(l[7:] for l in install.splitlines() if re.match(r" {7}\S", l)))]
    for what, code in texts:
        checks += 1
        remove_built_modules(os.path.join(top, "win64"))   # each text builds them itself
        problem = follow(args, top, code)
        if problem:
            problems.append("%s: %s" % (what, problem))
        else:
            print("ok   %s, as it stands:\n%s" % (what, code.rstrip()))
    for problem in problems:
        print("FAIL " + problem)
    print("%d passed, %d failed" % (checks - len(problems), len(problems)))
    return 1 if problems else 0


def first_help_line(path):
    """The first line of a help text, without its upper-case name."""
    line = next(l for l in open(path, newline="").read().splitlines() if re.match(r"%[A-Z]", l))
    return re.sub(r"^%[A-Z0-9_]+ +", "", line)


def check_contents(top, folder, commands):
    """FOLDER's Contents.m, as MATLAB's help shows it for the folder and ver reads it: comment
    lines only, a title, then "% Version VERSION DD-Mon-YYYY" with the archive's version, then
    each command and each example of the archive, with the first line of its help. What is
    wrong, or None."""
    path = os.path.join(top, folder, "Contents.m")
    lines = open(path, newline="").read().replace("\r\n", "\n").splitlines()
    version = re.search(r"qv5-capture-(.+)-windows$", top).group(1)
    if not lines or any(not l.startswith("%") for l in lines):
        return "%s: help shows only its comment lines up to the first other" % path
    if len(lines) < 2 or not re.fullmatch(r"%% Version %s \d\d-[A-Z][a-z]{2}-\d{4}" %
                                          re.escape(version), lines[1]):
        return "%s: the second line, which ver shows, is %r" % (path, lines[1:2])
    examples = sorted(f[:-2] for f in os.listdir(os.path.join(top, "examples")) if f.endswith(".m"))
    listed = [re.fullmatch(r"%   (\w+) +- (.*)", l) for l in lines]
    listed = {m.group(1): m.group(2) for m in listed if m}
    for name in commands + examples:
        help_file = os.path.join(top, folder, name + ".m") if name in commands else \
            os.path.join(top, "examples", name + ".m")
        if listed.get(name) != first_help_line(help_file):
            return "%s lists %s as %r, its help says %r" % (path, name, listed.get(name),
                                                            first_help_line(help_file))
    if sorted(listed) != sorted(commands + examples):
        return "%s lists %s, expected %s" % (path, sorted(listed), sorted(commands + examples))
    return None


def check_bridge_search_order(args, top):
    """The 64-bit search order the README and INSTALL.txt give: qv5_bridge.exe finds the driver
    in its own folder first, before another qv5_m.dll in the host's current folder and on its
    PATH. What is wrong, or None."""
    win64 = os.path.join(top, "win64")
    if not module_file(win64, "scopegrab"):
        problem = build_bridge_modules(args, os.path.join(win64, "source"))
        if problem:
            return "build_bridge_modules in win64/source: %s" % problem
    beside = os.path.join(win64, "qv5_m.dll")
    shutil.copy(os.path.join(top, "simulator", "qv5_m.dll"), beside)
    other = os.path.join(args.work, "other-driver")
    shutil.rmtree(other, ignore_errors=True)
    shutil.copytree(args.other_driver, other)
    try:
        run = run_host(args.host64, module_file(win64, "scopegrab"), other,
                       ["call 1 1e6 500 4 4"], emulator="wine", cwd=other, timeout=300)
    finally:
        os.remove(beside)
        remove_built_modules(win64)
    calls = parse_calls(run.stdout)
    if len(calls) != 1 or calls[0].get("error") is not None or \
            not (calls[0]["outputs"] or [""])[0].startswith("500x2 "):
        return "with a driver beside the bridge and another in the current folder and on PATH: " \
               "%s" % (calls[0].get("error") if calls else run.stderr[-2000:])
    return None


def run_in_octave(args, folder, code):
    """Runs CODE, MATLAB lines, in Octave in FOLDER, with the mex of mingw_mex/ first on the
    path; what went wrong, or None."""
    env = dict(os.environ, QV5_MEX64_COMPILE="\t".join(args.mex64_compile.split(";")),
               QV5_MEX64_LIBS="\t".join(args.mex64_libs.split(";")))
    run = subprocess.run([args.octave] + OCTAVE_FLAGS + [
        "--eval", "addpath('%s'); %s" % (MINGW_MEX, code)], env=env, cwd=folder,
        capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        return "%s: exit %d\n%s%s" % (code, run.returncode, run.stdout[-2000:], run.stderr[-2000:])
    return None


def build_bridge_modules(args, source):
    """What a user does in win64/source: runs build_bridge_modules there; what went wrong, or
    None."""
    return run_in_octave(args, source, "build_bridge_modules")


def remove_built_modules(win64):
    for name in os.listdir(win64):
        if name.endswith((".mexw64", ".mex")):
            os.remove(os.path.join(win64, name))


def module_file(folder, module):
    """The module's file in FOLDER, or None."""
    found = [os.path.join(folder, module + e) for e in MODULE_ENDINGS
             if os.path.isfile(os.path.join(folder, module + e))]
    return found[0] if found else None


def capture(args, folder, module, nlhs, call_args):
    """Calls a module in FOLDER of the unpacked archive through matlab.exe, with the archive's
    simulated driver: the shapes of the outputs and what went wrong, if anything."""
    top = os.path.join(args.work, os.path.basename(args.archive)[:-len(".zip")])
    path = module_file(folder, module)
    host = args.host if path.endswith(".dll") else args.host64
    run = run_host(host, path, os.path.join(top, "simulator"), ["call %d %s" % (nlhs, call_args)],
                   emulator="wine", cwd=args.work, timeout=300)
    calls = parse_calls(run.stdout)
    got = [o.split()[0] for o in calls[0].get("outputs", [])] if calls else []
    if run.returncode != 0 or len(calls) != 1 or calls[0].get("error") is not None or \
            calls[0].get("printed") or len(got) != nlhs or calls[0].get("driver") != "released":
        return got, "exit %d, %s, printed %r\n%s" % (
            run.returncode, calls[0].get("error") if calls else "no answer",
            calls[0].get("printed") if calls else "", run.stderr[-2000:])
    return got, None


def follow(args, top, code):
    """Does what CODE, MATLAB lines as a user types them, says; what went wrong, or None."""
    def local(path):
        if not path.startswith(UNPACKED_AT):
            raise ValueError("%s is not where the archive was unpacked" % path)
        return os.path.join(args.work, *path[len(UNPACKED_AT):].split("\\"))
    on_path, here, shapes = [], None, {}
    for line in code.splitlines():
        statement, _, comment = line.partition("%") if not line.startswith("set ") else (line, "", "")
        statement = statement.strip().rstrip(";").strip()
        try:
            call = re.fullmatch(r"(\w+|\[[\w, ]+\]) = (\w+)\(([-+\w., ]*)\)", statement)
            if not statement:
                continue
            elif re.fullmatch(r"addpath\('[^']+'\)", statement):
                on_path.insert(0, local(statement[9:-2]))  # addpath puts it first
                if on_path[0] not in (top, os.path.join(top, "win64")):
                    return "%s is not a folder of modules in the archive" % statement
            elif re.fullmatch(r"help \w+", statement):
                name = statement.split()[1]
                text = [open(os.path.join(d, name + ".m")).readline() for d in on_path
                        if os.path.isfile(os.path.join(d, name + ".m"))]
                if not text or not text[0].startswith("%" + name.upper() + " "):
                    return "no help text for %s on the path" % name
            elif call:
                outputs = call.group(1).strip("[]").replace(" ", "").split(",")
                module = [d for d in on_path if module_file(d, call.group(2))]
                if not module:
                    return "%s is not on the path" % call.group(2)
                got, problem = capture(args, module[0], call.group(2), len(outputs),
                                       " ".join(a.strip() for a in call.group(3).split(",")))
                if problem:
                    return "%s: %s" % (statement, problem)
                shapes.update(zip(outputs, got))
            elif re.fullmatch(r"size\(\w+\)", statement):
                want = "x".join(comment.split())
                if shapes.get(statement[5:-1]) != want:
                    return "%s is %s, not %s" % (statement, shapes.get(statement[5:-1]), want)
            elif statement.startswith("cd "):
                here = local(statement[3:].strip())
                if not os.path.isdir(here):
                    return "no folder %s" % statement[3:]
            elif statement.startswith("set PATH=") and statement.endswith(";%PATH%"):
                if not os.path.isfile(os.path.join(local(statement[9:-7]), "qv5_m.dll")):
                    return "no qv5_m.dll in %s" % statement[9:-7]
            elif statement == "matlab":
                continue
            elif statement.startswith("mex ") and here:
                # A mex command line, run in the current folder.
                problem = run_in_octave(args, here, statement)
                if problem:
                    return problem
            elif statement == "build_bridge_modules" and here:
                if not os.path.isfile(os.path.join(here, statement + ".m")):
                    return "no %s.m in the current folder" % statement
                problem = build_bridge_modules(args, here)
                if problem:
                    return problem
            elif re.fullmatch(r"\w+", statement) and here:
                if not os.path.isfile(os.path.join(here, statement + ".m")):
                    return "no %s.m in the current folder" % statement
            else:
                return "cannot follow %r" % line
        except ValueError as e:
            return str(e)
    return None


if __name__ == "__main__":
    sys.exit(main())
