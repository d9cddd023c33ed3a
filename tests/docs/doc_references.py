#!/usr/bin/env python3
"""Checks what the developer documents point to, so that a file moved or a setting added does
not leave them behind.

usage: doc_references.py paths CHECKOUT DOC...
           every repository path a document names exists in CHECKOUT: a word in backticks or in
           a fenced block that is a file at the top of the checkout, or holds a "/" and starts
           with a folder there or ends in a source file's extension (the build trees, build*,
           aside; NAME stands for any name, * and {a,b} are expanded); and every relative link
       doc_references.py settings TABLE SOURCE...
           the table of settings in TABLE has a row for each setting the SOURCE files read (a
           string "QV5_SIM_..."), and no row of a setting they do not read
"""
import glob
import os
import re
import sys

# The extensions of the files a document may name by a path whose top folder is not there.
SOURCE_EXTENSIONS = (".h", ".cpp", ".m", ".py", ".cmake", ".json", ".md", ".txt", ".in", ".rc",
                     ".def", ".sh")
# A document that names fewer paths than this has changed its layout, not lost its map.
FEWEST_PATHS = 3


def words(text):
    """The words of the document's code: its spans in backticks and its fenced blocks."""
    found = []
    fenced = False
    for line in text.splitlines():
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        spans = [line] if fenced else re.findall(r"`([^`]+)`", line)
        for span in spans:
            found += span.split()
    return found


def expanded(word):
    """The word with {a,b} written out: one path per choice."""
    braces = re.search(r"\{([^{}]*)\}", word)
    if not braces:
        return [word]
    return [p for choice in braces.group(1).split(",")
            for p in expanded(word[:braces.start()] + choice + word[braces.end():])]


def repository_paths(text, top, top_files):
    """The paths of the checkout a document names, as written."""
    paths = []
    for word in words(text):
        word = word.strip("'\"(),;.:")
        if (not word or "/" not in word and word not in top_files
                or word.startswith(("/", "-", "~"))
                or re.search(r"[=$%\\<>|]", word) or word.startswith("build")):
            continue
        first = word.split("/")[0]
        if first in top or word.rstrip("/").endswith(SOURCE_EXTENSIONS):
            paths.append(word)
    links = re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text)
    return paths, [link for link in links if not re.match(r"\w+:", link)]


def exists(checkout, path):
    for choice in expanded(path):
        pattern = re.sub(r"\bNAME\b", "*", choice)
        matches = glob.glob(os.path.join(checkout, pattern.rstrip("/")))
        if not matches or (choice.endswith("/") and not any(map(os.path.isdir, matches))):
            return False
    return True


def check_paths(checkout, documents):
    top = {name for name in os.listdir(checkout) if not name.startswith((".", "build"))}
    top_files = {name for name in top if os.path.isfile(os.path.join(checkout, name))}
    failed = 0
    for document in documents:
        text = open(document, encoding="utf-8").read()
        paths, links = repository_paths(text, top, top_files)
        name = os.path.relpath(document, checkout)
        for path in sorted(set(paths)):
            if exists(checkout, path):
                print("ok   %s: %s" % (name, path))
            else:
                failed += 1
                print("FAIL %s names %s, which is not in the checkout" % (name, path))
        for link in sorted(set(links)):
            target = os.path.normpath(os.path.join(os.path.dirname(document), link))
            if os.path.exists(target):
                print("ok   %s: link %s" % (name, link))
            else:
                failed += 1
                print("FAIL %s links to %s, which is not in the checkout" % (name, link))
        if len(set(paths)) < FEWEST_PATHS:
            failed += 1
            print("FAIL %s names only %d paths: has its layout changed?" % (name, len(set(paths))))
    print("%d failed" % failed)
    return 1 if failed else 0


def table_settings(path):
    """The settings of the table's rows: the name in the first cell's backticks."""
    rows = {}
    for line in open(path, encoding="utf-8").read().splitlines():
        cell = re.match(r"\|\s*`(QV5_SIM_[A-Z0-9_]+)[^`]*`\s*\|", line)
        if cell:
            rows.setdefault(cell.group(1), []).append(line)
    return rows


def read_settings(sources):
    """The settings the sources read: every "QV5_SIM_..." string in them."""
    names = set()
    for source in sources:
        names.update(re.findall(r'"(QV5_SIM_[A-Z0-9_]+)"', open(source, encoding="utf-8").read()))
    return names


def check_settings(table, sources):
    rows = table_settings(table)
    read = read_settings(sources)
    problems = ["%s is read but has no row in %s" % (n, table) for n in sorted(read - set(rows))]
    problems += ["%s has a row but is not read by %s" % (
        n, " ".join(os.path.basename(s) for s in sources)) for n in sorted(set(rows) - read)]
    if not read:
        problems.append("no setting found in %s: have they moved?" % " ".join(sources))
    for name in sorted(read & set(rows)):
        print("ok   %s: %d row%s" % (name, len(rows[name]), "" if len(rows[name]) == 1 else "s"))
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "paths" and len(sys.argv) >= 4:
        return check_paths(sys.argv[2], sys.argv[3:])
    if what == "settings" and len(sys.argv) >= 4:
        return check_settings(sys.argv[2], sys.argv[3:])
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
