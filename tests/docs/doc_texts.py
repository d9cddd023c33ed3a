#!/usr/bin/env python3
"""Takes what the README and the help texts show a user, so that tests run it as it stands.

usage: doc_texts.py block README TAG OUT   the fenced block after <!-- test: TAG --> to OUT
       doc_texts.py example HELP OUT       a help text's example (the block after "Example:")
       doc_texts.py hosts README           the README opens with its table of hosts, each row
                                            pointing to a quick start that a test runs
       doc_texts.py messages --cases CASES README TEXT...
                                            every message the README's table, the help texts
                                            (TEXT ending in .m) and other texts (in double
                                            quotes) document must be what a case expects,
                                            or one of the bridge's fault texts; and the
                                            identifiers of the README's table are those
                                            the sources raise, each beside its texts
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from run_cases import BRIDGE_PENDING as BRIDGE_NOT_YET, expected_identifier, load_table  # noqa: E402,E501
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bridge"))
from check_bridge_faults import BROKEN, BUSY, ENDED, FAULT_TEXTS, NOT_STARTED, OTHER_VERSION  # noqa: E402,E501
from check_bridge_faults import UNKNOWN_COMMAND  # noqa: E402

# The texts of our own: the failures, the error-code line and the usage texts' first lines.
MESSAGE = re.compile(r"^(ERROR : |ERRORCODE : |Failed to load library |Four input |Five input |No input )")


def readme_block(path, tag):
    """The code of the fenced block that follows the line <!-- test: TAG -->."""
    lines = open(path).read().splitlines()
    marker = "<!-- test: %s -->" % tag
    if marker not in lines:
        raise SystemExit("%s has no %s" % (path, marker))
    at = lines.index(marker) + 1
    if not lines[at].startswith("```"):
        raise SystemExit("%s: no fenced block right after %s" % (path, marker))
    end = lines.index("```", at + 1)
    return "\n".join(lines[at + 1:end]) + "\n"


def help_example(path):
    """The code of a help text's example: the comment lines after "Example:" up to a blank one."""
    code, inside = [], False
    for line in open(path).read().splitlines():
        body = line[1:] if line.startswith("%") else None
        if body is None:
            break
        if re.match(r"\s*Examples?:\s*$", body):
            inside = True
        elif inside and not body.strip():
            break
        elif inside:
            code.append(body[4:] if body.startswith("    ") else body.strip())
    if not code:
        raise SystemExit("%s has no example" % path)
    return "\n".join(code) + "\n"


# The quick starts the tests run as they stand, by the tag of their block: the Windows
# archive's test (tests/packages/check_windows_archive.py) and the Octave package's.
QUICK_STARTS = {"windows-64-quick-start": "64-bit MATLAB or Octave on Windows",
                "windows-quick-start": "MATLAB R11 on 32-bit Windows",
                "octave-quick-start": "GNU Octave on Linux"}


# What a quick start must say besides its code: on Linux, that the package captures from
# its simulated instrument, and where the package file comes from.
QUICK_START_SAYS = {"octave-quick-start": ["Linux", "simulated instrument",
                                          "built from this source tree", "(#from-source)",
                                          "build/packages/qv5-1.0.0.tar.gz"]}


def anchor(heading):
    """The link target a Markdown renderer gives a heading."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def check_hosts(path):
    """The README's table of hosts: before the first section, one row per host, in the order
    of QUICK_STARTS, each linking to the section that holds that host's quick start."""
    lines = open(path).read().splitlines()
    problems = []
    marker = "<!-- test: hosts -->"
    first_section = next(i for i, l in enumerate(lines) if l.startswith("## "))
    if marker not in lines or lines.index(marker) > first_section:
        return ["no table of hosts (%s) before the first section" % marker]
    at = lines.index(marker) + 1
    rows = []
    while at < len(lines) and lines[at].startswith("|"):
        rows.append(lines[at])
        at += 1
    rows = rows[2:]  # the header and its rule
    sections = {}
    for i, line in enumerate(lines):
        if line.startswith("## "):
            end = next((j for j in range(i + 1, len(lines)) if lines[j].startswith("## ")),
                       len(lines))
            sections[anchor(line[3:])] = lines[i + 1:end]
    if len(rows) != len(QUICK_STARTS):
        problems.append("the table has %d hosts, expected %d" % (len(rows), len(QUICK_STARTS)))
    for row, (tag, host) in zip(rows, QUICK_STARTS.items()):
        link = re.search(r"\[([^\]]+)\]\(#([^)]+)\)", row)
        if not link:
            problems.append("%r links to no quick start" % row)
        elif link.group(2) not in sections:
            problems.append("%r links to #%s, which is no section" % (row, link.group(2)))
        elif "<!-- test: %s -->" % tag not in sections[link.group(2)]:
            problems.append("#%s holds no quick start tagged %s, which a test runs" % (
                link.group(2), tag))
        elif host not in row or not link.group(2).startswith("quick-start-"):
            problems.append("%r is not the row of %s" % (row, host))
        elif not all(w in " ".join(sections[link.group(2)]) for w in QUICK_START_SAYS.get(tag, [])):
            problems.append("#%s does not say %s" % (link.group(2), QUICK_START_SAYS[tag]))
        else:
            print("ok   %s: %s" % (host, link.group(2)))
    return problems


def cell_messages(cell):
    """The messages of a cell of the README's table of errors; "(likewise `a`, `b`)" stands for
    the same message with each name."""
    found = []
    texts = re.findall(r"`([^`]*)`", cell)
    likewise = re.search(r"likewise ([^)]*)\)", cell)
    names = re.findall(r"`([^`]*)`", likewise.group(1)) if likewise else []
    messages = [t for t in texts if MESSAGE.match(t)]
    for text in messages[:1] if names else messages:
        found.append(text)
        first = re.match(r"ERROR : (\S+)", text).group(1) if names else None
        found += [text.replace(first, n, 1) for n in names]
    return found


def readme_messages(path):
    """The messages in the first column of the README's table of errors, and the usage text's
    first line."""
    found = []
    for line in open(path).read().splitlines():
        if line.startswith("|"):
            found += cell_messages(line.split("|")[1])
        elif MESSAGE.match(line):
            found.append(line)
        found += re.findall(r"`(ERRORCODE : [^`]*)`", line)
    return found + quoted_messages(path)


def quoted_messages(path):
    """The messages a text quotes in double quotes, as INSTALL.txt does."""
    found = []
    for line in open(path).read().splitlines():
        found += [m for m in re.findall(r'"([^"]+)"', line) if MESSAGE.match(m)]
    return found


def help_messages(path):
    """The messages a help text lists: its comment lines that start with one, four spaces in."""
    found = []
    for line in open(path).read().splitlines():
        text = re.sub(r"^%\s{4,6}", "", line)
        if text != line and MESSAGE.match(text):
            found.append(text.rstrip())
    return found + quoted_messages(path)


def matches(documented, expected):
    """A documented message stands for an expected text: NAME, N and REASON (the system's
    words) are placeholders, and "0x..h  N" stands for any code and length."""
    pattern = re.escape(documented.rstrip())
    pattern = pattern.replace("NAME", r"\w+").replace("REASON", r".+").replace(r"0x\.\.h\ \ N", r"0x[0-9a-f]+h\t\d+")
    return any(re.fullmatch(pattern + r"\s*", text) or re.match(pattern + r"\s", text)
               for text in expected)


IDENTIFIER = re.compile(r"qv5:[A-Za-z]+")
# The identifiers of the bridge's own errors, by their texts, as the README gives them.
BRIDGE_IDENTIFIERS = {NOT_STARTED: "qv5:bridgeNotStarted", ENDED: "qv5:bridgeEnded",
                      BROKEN: "qv5:bridgeBroken", OTHER_VERSION: "qv5:bridgeVersion",
                      BUSY: "qv5:inUse", UNKNOWN_COMMAND: "qv5:bridgeUnknownCommand"}
# While the bridge's sources raise no identifier yet (its answer carries none), the README
# may give these without the sources holding them; once they raise any, every one is checked.
BRIDGE_PENDING = set(BRIDGE_IDENTIFIERS.values()) | {"qv5:outOfMemory"}


def source_identifiers(root, folder):
    """The identifiers the C++ sources of ROOT/FOLDER hold as string literals."""
    found = set()
    for name in sorted(os.listdir(os.path.join(root, folder))):
        if name.endswith((".cpp", ".h")):
            text = open(os.path.join(root, folder, name)).read()
            found.update(re.findall(r'"(qv5:[A-Za-z]+)"', text))
    return found


def check_identifiers(readme):
    """The README's table of errors has an identifier column, and for each message the
    identifier the error carries (as the case table expects it, or the bridge's); every
    identifier the sources raise is in the README, and the other way round."""
    root = os.path.dirname(os.path.abspath(readme))
    bridge = source_identifiers(root, "bridge")
    code = source_identifiers(root, "commands") | bridge
    pending = set() if bridge else BRIDGE_PENDING
    lines = open(readme).read().splitlines()
    problems = []
    if "| error | identifier | cause |" not in lines:
        problems.append("the README's table of errors has no column of identifiers")
    for line in lines:
        if not line.startswith("|") or len(line.split("|")) < 4:
            continue
        messages = cell_messages(line.split("|")[1])
        given = IDENTIFIER.findall(line.split("|")[2])
        for n, message in enumerate(messages):
            want = expected_identifier(message + "\n") or BRIDGE_IDENTIFIERS.get(message + "\n")
            got = given[0] if len(given) == 1 else given[n] if len(given) == len(messages) else \
                None if not given else "%d identifiers for %d texts" % (len(given), len(messages))
            if got != want:
                problems.append("the README gives %r for %r, expected %r" % (got, message, want))
            else:
                print("ok   README.md: %s %s" % (got, message))
    documented = set(IDENTIFIER.findall(open(readme).read()))
    for name in sorted(code - documented):
        problems.append("%s is raised by the sources but not in the README" % name)
    for name in sorted(documented - code - pending):
        problems.append("%s is in the README but raised by no source" % name)
    return problems


def check_help_identifiers(path):
    """Each group of messages a help text lists gives the identifier they carry: on the line
    after them, "(qv5:name" opening the explanation, or before them, "identifier qv5:name"."""
    lines = open(path).read().splitlines()
    problems = []
    at = 0
    while at < len(lines):
        group = []
        while at < len(lines) and MESSAGE.match(re.sub(r"^%\s{4,6}", "", lines[at])) and \
                re.match(r"^%\s{4,6}\S", lines[at]):
            group.append(re.sub(r"^%\s{4,6}", "", lines[at]).rstrip())
            at += 1
        if not group:
            at += 1
            continue
        after = re.match(r"^%\s+\((qv5:[A-Za-z]+)", lines[at]) if at < len(lines) else None
        before = re.search(r"identifier (qv5:[A-Za-z]+)", lines[at - len(group) - 1])
        got = (after or before).group(1) if after or before else None
        for message in group:
            if message.startswith("ERRORCODE"):
                continue
            want = expected_identifier(message + "\n") or BRIDGE_IDENTIFIERS.get(message + "\n")
            if got != want:
                problems.append("%s gives %r for %r, expected %r" % (
                    os.path.basename(path), got, message, want))
            else:
                print("ok   %s: %s %s" % (os.path.basename(path), got, message))
    return problems


def check_messages(cases_path, readme, helps):
    expected = set(FAULT_TEXTS) | {BRIDGE_NOT_YET}
    for case in load_table(cases_path):
        texts = [case.get("error"), case.get("printed")] + list(case.get("errors", {}).values())
        for text in filter(None, texts):
            expected.add(text)
            expected.update(line + "\n" for line in text.splitlines())
    documented = [(readme, m) for m in readme_messages(readme)]
    documented += [(h, m) for h in helps if h.endswith(".m") for m in help_messages(h)]
    documented += [(t, m) for t in helps if not t.endswith(".m") for m in quoted_messages(t)]
    failed = 0
    for path, message in documented:
        if matches(message, expected):
            print("ok   %s: %s" % (os.path.basename(path), message))
        else:
            failed += 1
            print("FAIL %s documents %r, which no test expects" % (path, message))
    if len(documented) < 10:
        failed += 1
        print("FAIL found only %d documented messages: has the layout changed?" % len(documented))
    for problem in check_identifiers(readme) + [p for h in helps if h.endswith(".m")
                                                 for p in check_help_identifiers(h)]:
        failed += 1
        print("FAIL " + problem)
    print("%d passed, %d failed" % (len(documented) - failed, failed))
    return 1 if failed else 0


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "block" and len(sys.argv) == 5:
        open(sys.argv[4], "w").write(readme_block(sys.argv[2], sys.argv[3]))
    elif what == "example" and len(sys.argv) == 4:
        open(sys.argv[3], "w").write(help_example(sys.argv[2]))
    elif what == "hosts" and len(sys.argv) == 3:
        problems = check_hosts(sys.argv[2])
        for problem in problems:
            print("FAIL " + problem)
        return 1 if problems else 0
    elif what == "messages" and len(sys.argv) >= 5 and sys.argv[2] == "--cases":
        return check_messages(sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        raise SystemExit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
