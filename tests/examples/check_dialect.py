#!/usr/bin/env python3
"""Reports Octave-only syntax in the examples and in the examples of the help texts, which
our users run in MATLAB (back to R11): double-quoted strings, printf, ! and !=, # comments,
endif and its kin, rows and columns, ++ and the assignment operators.

usage: check_dialect.py FILE...   (a help text is a file whose code is all comments; its
example is the comment block after its "Example:" line)
"""
import re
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
]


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


def check(path):
    lines = list(enumerate(open(path).read().splitlines(), 1))
    is_help = all(not l.strip() or l.lstrip().startswith("%") for _, l in lines)
    problems = []
    for number, line in (example_lines(lines) if is_help else lines):
        code = code_part(line)
        for pattern, what in RULES:
            if pattern.search(code):
                problems.append("%s:%d: %s: %s" % (path, number, what, line.strip()))
    return problems


def main():
    failed = 0
    for path in sys.argv[1:]:
        problems = check(path)
        failed += bool(problems)
        print("\n".join("FAIL " + p for p in problems) if problems else "ok   " + path)
    print("%d passed, %d failed" % (len(sys.argv) - 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
