#!/usr/bin/env python3
"""Unpacks the Windows archive into an empty folder, checks what it holds and that every text
file in it has CRLF line endings, and under Wine runs a capture, a stamped capture and a
series through matlab.exe from the unpacked files alone: the modules from the archive's top
folder, the driver from its simulator folder; and the same through the 64-bit matlab.exe and
qv5_bridge.exe of its win64 folder, with the 64-bit modules of our test host put there as a
user's build_bridge_modules puts the user's own (the archive holds none: they would load in
no real host). Then it follows the README's quick starts for Windows and the code of
INSTALL.txt as a user types them, with the archive unpacked where they say (C:\\qv5): each
call through matlab.exe, each folder, help text and example looked up where the text says
it is."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "docs"))
from run_cases import parse_calls, windows_path  # noqa: E402
from doc_texts import readme_block  # noqa: E402

UNPACKED_AT = "C:\\qv5\\"   # where the README and INSTALL.txt unpack the archive

# What the archive holds besides each command's module and help texts.
COMMON_CONTENTS = ["INSTALL.txt", "LICENSE", "examples/capture_demo.m", "examples/plot_capture.m",
                   "examples/private/keep_plot.m", "examples/private/plot_figure.m",
                   "examples/private/session_guard.m",
                   "examples/series_average.m", "examples/stamp_loop.m", "simulator/README.txt",
                   "simulator/qv5_m.dll", "win64/README.txt", "win64/qv5_bridge.exe",
                   "win64/source/build_bridge_modules.m", "win64/source/channel.h",
                   "win64/source/client.cpp", "win64/source/host_interface.h", "win64/source/protocol.cpp",
                   "win64/source/protocol.h"]


def contents(commands):
    """Every file the archive holds, for the build's list of commands."""
    per_command = [name % command for command in commands
                   for name in ("%s.dll", "%s.m", "win64/%s.m")]
    return sorted(COMMON_CONTENTS + per_command)


BINARY = (".dll", ".exe", ".mexw64")
# A module's file ending says which host loads it: the 32-bit or the 64-bit matlab.exe.
MODULE_ENDINGS = (".dll", ".mexw64")
CALLS = [  # folder, module, nlhs, arguments, the shapes of the outputs
    (folder, module, nlhs, call_args, shapes) for folder in ("", "win64")
    for module, nlhs, call_args, shapes in [
        ("scopegrab", 1, "1e6 500 4 4", ["500x2"]),
        ("scopestamp", 2, "1e6 500 4 4", ["500x2", "1x1"]),
        ("scopeseries", 2, "1e6 100 4 4 3", ["100x6", "1x3"])]]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--host", required=True, help="matlab.exe, the minimal host")
    parser.add_argument("--host64", required=True, help="the 64-bit minimal host")
    parser.add_argument("--mex64", required=True,
                        help="the folder of the 64-bit modules built for the test host")
    parser.add_argument("--work", required=True, help="a scratch folder, emptied first")
    parser.add_argument("--readme", required=True)
    parser.add_argument("--commands", required=True, help="the build's commands, separated by ;")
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
    for folder, module, nlhs, call_args, shapes in CALLS:
        checks += 1
        if folder == "win64":
            build_bridge_modules(args, os.path.join(top, folder))
        got, problem = capture(args, os.path.join(top, folder), module, nlhs, call_args)
        name = "/".join(p for p in (folder, module) if p)
        if problem or got != shapes:
            problems.append("%s %s: %s, outputs %s" % (name, call_args, problem, got))
        else:
            print("ok   %s(%s) from the unpacked archive: %s" % (name, call_args, " ".join(got)))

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


def build_bridge_modules(args, win64):
    """What build_bridge_modules does for a user, with our test host's modules: the three
    64-bit modules into WIN64, beside qv5_bridge.exe."""
    for name in os.listdir(args.mex64):
        if name.endswith(".mexw64"):
            shutil.copy(os.path.join(args.mex64, name), win64)


def remove_built_modules(win64):
    for name in os.listdir(win64):
        if name.endswith(".mexw64"):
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
    env = dict(os.environ, WINEPATH=windows_path(os.path.join(top, "simulator")))
    script = "call %d %s\n" % (nlhs, call_args)
    path = module_file(folder, module)
    host = args.host64 if path.endswith(".mexw64") else args.host
    run = subprocess.run(["wine", host, windows_path(path),
                          "--script", "-"], input=script, env=env, cwd=args.work,
                         capture_output=True, text=True, timeout=300)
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
                # A mex command line: the sources it names are in the current folder.
                missing = [w for w in statement.split() if w.endswith(".cpp") and
                           not os.path.isfile(os.path.join(here, w))]
                if missing:
                    return "no %s in the current folder" % " ".join(missing)
            elif statement == "build_bridge_modules" and here:
                if not os.path.isfile(os.path.join(here, statement + ".m")):
                    return "no %s.m in the current folder" % statement
                build_bridge_modules(args, os.path.dirname(here))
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
