#!/usr/bin/env python3
"""Reports Octave-only syntax in the examples and in the examples of the help texts, which
our users run in MATLAB (back to R11): double-quoted strings, printf, ! and !=, # comments,
endif and its kin, rows and columns, ++ and the assignment operators, and && and ||, which
came after R11; function handles and onCleanup, which R11 cannot parse, but in a file that says
only hosts with onCleanup call it. Also reports a variable, argument or output named as a
function of either host, which it would hide: of Octave as the given Octave says, of MATLAB
from a list.

usage: check_dialect.py [--octave OCTAVE] FILE...   (a help text is a file whose code is all
comments; its example is the comment block after its "Example:" line)
"""
import re
import subprocess
import sys

RULES = [
    (re.compile(r'"'), "a double-quoted string"),
    (re.compile(r"(?<![\w.])printf\s*\("), "printf (use fprintf)"),
    (re.compile(r"!"), "! or != (use ~ or ~=)"),
    (re.compile(r"#"), "a # comment (use %)"),
    (re.compile(r"\bend(if|for|while|function|switch|_try_catch|_unwind_protect)\b"),
     "an Octave end keyword (use end)"),
    (re.compile(r"(?<![\w.])(rows|columns)\s*\("), "rows or columns (use size)"),
    (re.compile(r"\+\+|--(?!-)"), "++ or --"),
    (re.compile(r"[-+*/^|&]="), "an assignment operator like +="),
    (re.compile(r"\b(unwind_protect|do|until)\b"), "an Octave-only statement"),
    (re.compile(r"&&|\|\|"), "&& or || (use & or | on scalars)"),
]
# R11 parses neither a function handle nor onCleanup: only a file that says it is read by newer
# hosts alone (one that only they call) may hold them.
NEWER_HOSTS_ONLY = "Only hosts with onCleanup call it"
NEWER_RULES = [(re.compile(r"@|\bonCleanup\s*\("), "a function handle or onCleanup, which R11 "
                "cannot parse (put it in a function only newer hosts call)")]
# Functions of MATLAB that a variable is apt to be named as; Octave's own are asked of Octave.
MATLAB_FUNCTIONS = set("""
    seconds minutes hours days years milliseconds duration datetime time count table timetable
    string strings height width range mode line text title image values keys data input length
    size max min mean sum path dir clock date now tic toc figure plot legend grid hold axis
    hidden filter signal print disp error warning display type info version pi eps class char
    double single cell struct who what which exist format rem mod abs sign round fix floor ceil
    diff std var median sort find any all zeros ones rand eye linspace step angle real imag
    """.split())
ASSIGNED = re.compile(r"^\s*(?:\[([^\]=]+)\]|(\w+))\s*(?:\([^)]*\))?\s*=(?!=)")
FUNCTION = re.compile(r"^\s*function\s+(?:(?:\[([\w\s,]+)\]|(\w+))\s*=\s*)?\w+\s*(?:\(([^)]*)\))?")


def code_part(line):
    """The line up to its comment, with the contents of single-quoted strings blanked."""
    out, i, in_string = [], 0, False
    while i < len(line):
        c = line[i]
        if in_string:
            if c == "'" and line[i + 1:i + 2] == "'":
                i += 2
                continue
            if c == "'":
                in_string = False
                out.append(c)
            i += 1
            continue
        if c == "%":
            break
        if c == "'":
            before = "".join(out).rstrip()
            # A quote after a value is the transpose operator, elsewhere it opens a string.
            if not before or not re.search(r"[\w)\]}'.]$", before):
                in_string = True
        out.append(c)
        i += 1
    return "".join(out)


def example_lines(lines):
    """The code of a help text's example: the comment lines after its "Example:" line."""
    taken, inside = [], False
    for number, line in lines:
        text = line.lstrip()
        if not text.startswith("%"):
            break
        body = text[1:]
        if re.match(r"\s*Examples?:", body):
            inside = True
        elif inside and (not body.strip() or re.match(r"\s*See also", body)):
            inside = False
        elif inside:
            taken.append((number, body))
    return taken


def names_given(code):
    """The names a line of code gives a value: assigned variables, loop variables, a function's
    arguments and outputs."""
    found = FUNCTION.match(code)
    if found:
        return re.findall(r"\w+", " ".join(g or "" for g in found.groups()))
    found = re.match(r"\s*for\s+(\w+)\s*=", code) or ASSIGNED.match(code)
    if not found:
        return []
    # In [a, b(k)] = ..., the names are those before each index.
    return [re.match(r"\s*(\w*)", part).group(1) for part in
            re.sub(r"\([^)]*\)", "", found.group(1) or found.group(2)).split(",")
            if re.match(r"\s*\w", part)]


def check(path):
    """The dialect problems of the file, and the names it gives values, each with its place."""
    lines = list(enumerate(open(path).read().splitlines(), 1))
    is_help = all(not l.strip() or l.lstrip().startswith("%") for _, l in lines)
    problems, names = [], []
    rules = RULES + ([] if any(NEWER_HOSTS_ONLY in l for _, l in lines) else NEWER_RULES)
    for number, line in (example_lines(lines) if is_help else lines):
        code = code_part(line)
        for pattern, what in rules:
            if pattern.search(code):
                problems.append("%s:%d: %s: %s" % (path, number, what, line.strip()))
        names += [(n, "%s:%d" % (path, number)) for n in names_given(code)]
    return problems, names


def octave_functions(octave, names):
    """Those of NAMES that are functions of the given Octave, as a fresh one finds them."""
    query = "".join("printf ('%s %%d\\n', exist ('%s'));" % (n, n) for n in sorted(names))
    run = subprocess.run([octave, "--no-gui", "--norc", "--quiet", "--no-history", "--eval", query],
                         capture_output=True, text=True, check=True)
    return {line.split()[0] for line in run.stdout.splitlines() if line.split()[1] in "2 3 5"}


def main():
    args = sys.argv[1:]
    octave = None
    if args[:1] == ["--octave"]:
        octave, args = args[1], args[2:]
    failed = 0
    given = []
    for path in args:
        problems, names = check(path)
        given += names
        failed += bool(problems)
        print("\n".join("FAIL " + p for p in problems) if problems else "ok   " + path)
    hosts = MATLAB_FUNCTIONS | (octave_functions(octave, {n for n, _ in given}) if octave else set())
    hidden = [(n, where) for n, where in given if n in hosts]
    for name, where in hidden:
        print("FAIL %s: %s is a function of MATLAB or Octave, which the name would hide" % (where, name))
    print("%d names checked against the hosts' functions%s" % (
        len({n for n, _ in given}), "" if octave else " (MATLAB's list only)"))
    failed += bool(hidden)
    print("%d passed, %d failed" % (len(args) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
