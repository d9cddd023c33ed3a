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
                                            the sources raise, each beside its texts; and
                                            each place lists what it must of the messages
                                            the sources hold (see check_lists)
       doc_texts.py rehearsals --cases CASES TABLE TEXT...
                                            the simulator's settings a user rehearses faults
                                            with, in each TEXT as in the TABLE of settings
       doc_texts.py driver-places README INSTALL
                                            both say, once each, the same places Windows
                                            looks for the driver, for each host
       doc_texts.py commands --cases CASES --commands=A;B README INSTALL
                                            the README's and INSTALL.txt's rows of each
                                            command are those of the build's commands
"""
import json
import os
import re
import sys

from qv5test.bridge import BROKEN, BUSY, ENDED, FAULT_TEXTS, NOT_STARTED, OTHER_VERSION
from qv5test.bridge import FAULTS, OUT_OF_MEMORY, UNKNOWN_COMMAND
from qv5test.cases import expected_identifier, load_table
from qv5test.readme import readme_block
from qv5test.records import RECORD_FILE_TEXTS
from doc_references import table_settings

# The texts of our own: the failures, the error-code line and the usage texts' first lines, and
# the bridge's out-of-memory error (a host's own is no text of ours, but has the same words).
MESSAGE = re.compile(r"^(ERROR : |ERRORCODE : |Failed to load library |Four input |Five (or six )?input |No input |"
                     r"Out of memory$)")
USAGE = re.compile(r"^(Four|Five|Five or six|No) input")
# The texts of Ctrl-C, which tests/e2e/interrupt_host.py and the Octave interrupt test expect.
INTERRUPTED = ["ERROR : interrupted after record 0 of 1\n",
               "ERROR : interrupted while qv5_bridge.exe ended the call before\n"]
# A text no stand-in can bring about: a driver that loaded but whose path the system does not
# give (GetModuleFileName and dlinfo fail only on a broken system).
UNREACHED = ["ERROR : the system does not say where qv5_m.dll was loaded from\n"]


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
                "windows-quick-start": "MATLAB R11 on 32-bit or 64-bit Windows",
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
    """A documented message stands for an expected text: NAME, FILE (a file's name), k, N and
    REASON (the system's words) are placeholders, and "0x..h  N" stands for any code and length."""
    pattern = re.escape(documented.rstrip())
    pattern = pattern.replace("NAME", r"\w+").replace(r"0x\.\.h\ \ N", r"0x[0-9a-f]+h\t\d+")
    pattern = pattern.replace("FILE", r"\S+").replace("REASON", r".+")
    pattern = re.sub(r"\b[kN]\b", r"\\d+", pattern)
    return any(re.fullmatch(pattern + r"\s*", text) or re.match(pattern + r"\s", text)
               for text in expected)


IDENTIFIER = re.compile(r"qv5:[A-Za-z]+")
# The identifiers of the bridge's own errors, by their texts, as the README gives them.
BRIDGE_IDENTIFIERS = {NOT_STARTED: "qv5:bridgeNotStarted", ENDED: "qv5:bridgeEnded",
                      BROKEN: "qv5:bridgeBroken", OTHER_VERSION: "qv5:bridgeVersion",
                      BUSY: "qv5:inUse", UNKNOWN_COMMAND: "qv5:bridgeUnknownCommand",
                      OUT_OF_MEMORY: "qv5:outOfMemory"}
# While the bridge's sources raise no identifier yet (its answer carries none), the README
# may give these without the sources holding them; once they raise any, every one is checked.
BRIDGE_PENDING = set(BRIDGE_IDENTIFIERS.values()) | {"qv5:outOfMemory"}


def identifier_of(message):
    """The identifier an error of that documented text carries, as the tests expect it."""
    if any(matches(message, [text]) for text in INTERRUPTED):
        return "qv5:interrupted"
    return expected_identifier(message + "\n") or BRIDGE_IDENTIFIERS.get(message + "\n")


# The folders whose C++ sources hold the texts a user reads; those of BRIDGE_FOLDER only a
# 64-bit host gives.
MESSAGE_FOLDERS = ("commands", "bridge")
BRIDGE_FOLDER = "bridge"
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
# A string literal and those that follow it, with at most a macro between two of them.
LITERALS = re.compile(r"%s(?:\s*(?:[A-Z][A-Z0-9_]*\s*)?%s)*" % (LITERAL, LITERAL))
FORMAT = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:l|ll|z)?[diuxXsgfc]")
WILD = "\x00"   # what a printf conversion or a macro stands for in a text of the sources


def source_texts(root, folders=MESSAGE_FOLDERS):
    """The messages the C++ sources of ROOT/FOLDERS hold, a line each, by folder: each run of
    adjacent string literals joined, a macro between them and each printf conversion standing
    for any text."""
    found = {}
    for folder in folders:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".cpp", ".h")):
                continue
            code = open(os.path.join(root, folder, name)).read()
            code = re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: "" if m.group(0)[0] == "/" and
                          '"' not in m.group(0) else m.group(0), code, flags=re.S)
            for run in LITERALS.finditer(code):
                pieces = re.split(r"(%s)" % LITERAL, run.group(0))
                text = "".join(p[1:-1] if p.startswith('"') else WILD if p.strip() else ""
                               for p in pieces)
                text = text.replace("\\n", "\n").replace("\\t", "\t").replace('\\"', '"')
                text = FORMAT.sub(WILD, text.replace("%%", "\x01")).replace("\x01", "%")
                for line in text.split("\n"):
                    if MESSAGE.match(line):
                        found.setdefault(line, set()).add(folder)
    return found


def code_pattern(text):
    """A text of the sources as a pattern a documented message (its whitespace made one space)
    must match whole."""
    return re.compile(r"\s+".join(".+?".join(re.escape(part) for part in word.split(WILD))
                                  for word in text.split()))


def documented_form(message):
    return " ".join(message.split())


def listed(patterns, messages):
    """The texts of the sources, as patterns, that none of the documented messages stands for."""
    return [text for text, pattern in patterns
            if not any(pattern.fullmatch(documented_form(m)) for m in messages)]


def check_lists(readme, helps, others):
    """One list of messages, in every place a user reads them, against the sources: every
    message documented anywhere is one of theirs; the README's table holds every one; the help
    texts together hold every one but the usage texts (each command's help gives its own);
    every other text (INSTALL.txt) holds those only a 64-bit host gives, the bridge's, and
    gives each one's identifier after it, "TEXT" (qv5:name), at least once. The identifiers
    the help texts give are those the sources raise, all of them."""
    root = os.path.dirname(os.path.abspath(readme))
    texts = source_texts(root)
    patterns = [(t, code_pattern(t)) for t in sorted(texts)]
    problems = []
    if len(texts) < 10:
        problems.append("found only %d messages in the sources: have they moved?" % len(texts))
    places = [(readme, readme_messages(readme), [t for t, _ in patterns])]
    help_listed = [m for h in helps for m in help_messages(h)]
    places.append((" and ".join(os.path.basename(h) for h in helps), help_listed,
                   [t for t, _ in patterns if not USAGE.match(t)]))
    for other in others:
        places.append((other, quoted_messages(other),
                       [t for t, _ in patterns if BRIDGE_FOLDER in texts[t]]))
    for place, messages, must in places:
        for message in messages:
            if not any(p.fullmatch(documented_form(message)) for _, p in patterns):
                problems.append("%s lists %r, which is no message of the sources" % (
                    place, message))
        for text in listed([(t, p) for t, p in patterns if t in must], messages):
            problems.append("%s lacks %r, a message of the sources" % (
                place, text.replace(WILD, "...")))
        if not problems:
            print("ok   %s: %d messages, each of the sources' %d it must list" % (
                os.path.basename(place), len(messages), len(must)))
    code = source_identifiers(root, "commands") | source_identifiers(root, "bridge")
    given = set(IDENTIFIER.findall(" ".join(open(h).read() for h in helps)))
    problems += ["the help texts lack %s, which the sources raise" % n
                 for n in sorted(code - given)]
    problems += ["the help texts give %s, which no source raises" % n
                 for n in sorted(given - code)]
    for other in others:
        problems += check_quoted_identifiers(other)
    return problems


def check_quoted_identifiers(path):
    """Each message a text quotes is followed by its identifier, "TEXT" (qv5:name), at least
    once, and every identifier that follows one is the one it carries."""
    given = {}
    problems = []
    for message, name in re.findall(r'"([^"\n]+)"(?:\s*\((qv5:[A-Za-z]+)\))?', open(path).read()):
        if not MESSAGE.match(message) or USAGE.match(message):
            continue
        given.setdefault(message, set())
        if name:
            given[message].add(name)
    for message, names in sorted(given.items()):
        want = identifier_of(message)
        if names - {want} or not names and want:
            problems.append("%s gives %s for %r, expected %s" % (
                os.path.basename(path), " ".join(sorted(names)) or "no identifier", message, want))
        else:
            print("ok   %s: %s %s" % (os.path.basename(path), want, message))
    return problems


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
            want = identifier_of(message)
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
            want = identifier_of(message)
            if got != want:
                problems.append("%s gives %r for %r, expected %r" % (
                    os.path.basename(path), got, message, want))
            else:
                print("ok   %s: %s %s" % (os.path.basename(path), got, message))
    return problems


def check_messages(cases_path, readme, helps):
    expected = set(FAULT_TEXTS) | set(INTERRUPTED) | {OUT_OF_MEMORY} | set(RECORD_FILE_TEXTS) | \
        set(UNREACHED)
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
    problems = check_identifiers(readme) + [p for h in helps if h.endswith(".m")
                                            for p in check_help_identifiers(h)]
    problems += check_lists(readme, [h for h in helps if h.endswith(".m")],
                            [t for t in helps if not t.endswith(".m")])
    for problem in problems:
        failed += 1
        print("FAIL " + problem)
    print("%d passed, %d failed" % (len(documented) - failed, failed))
    return 1 if failed else 0


def check_commands(cases_path, commands, readme, install):
    """The rows a user reads for each command, against the build's list of commands: in the
    README, its line in the list of what the commands do, with as many outputs as the case
    table says it gives, and its text in the table's row of too many outputs, with that many;
    in INSTALL.txt, its module and its help text in the list of what the archive holds."""
    described = json.load(open(cases_path)).get("commands", {})
    problems = []
    lines = open(readme).read().splitlines()
    calls = {m.group(2): len(m.group(1).split(",")) for m in (
        re.match(r"- `\[([^\]]*)\] = (\w+)[(`]", line) for line in lines) if m}
    most = {}
    for line in lines:
        if line.startswith("|") and "qv5:tooManyOutputs" in line:
            most.update((name, int(n)) for name, n in re.findall(
                r"`ERROR : (\w+) gives at most (\d+) outputs`", line.split("|")[1]))
    text = open(install).read()
    listing = text[text.index("\nUnpacking\n"):text.index("\nA. ")]
    rows = [("README.md's list of what the commands do", calls, True),
            ("README.md's row of too many outputs", most, True),
            ("INSTALL.txt's list of modules", dict.fromkeys(
                re.findall(r"^ +(\w+)\.dll\b", listing, re.M)), False),
            ("INSTALL.txt's list of help texts", dict.fromkeys(
                re.findall(r"^ +(\w+)\.m\b", listing, re.M)), False)]
    for where, named, counted in rows:
        for command in commands:
            if command not in named:
                problems.append("%s has no row of %s, a command of the build" % (where, command))
            elif counted and named[command] != len(described.get(command, {}).get("outputs", [])):
                problems.append("%s gives %s %d outputs, the case table %d" % (
                    where, command, named[command],
                    len(described.get(command, {}).get("outputs", []))))
            else:
                print("ok   %s: %s" % (where, command))
        for name in sorted(set(named) - set(commands) - {"Contents"}):
            problems.append("%s has a row of %s, which is no command of the build" % (where, name))
    return problems


# The faults a user would rehearse on the simulated instrument: no instrument, a step refused,
# a slow opening, a crashing driver. Each text that tells users of the simulator lists them.
REHEARSED = ("QV5_SIM_ABSENT", "QV5_SIM_FAIL", "QV5_SIM_OPEN_MS", "QV5_SIM_CRASH")


def rehearsal_rows(path):
    """The settings a text lists, a row each: the setting, its form and the row's text (with
    the lines below it that are indented further)."""
    rows = []
    for line in open(path).read().splitlines():
        body = line[1:] if line.startswith("%") else line
        row = re.match(r"(\s+)(QV5_SIM_[A-Z0-9_]+)=(\S+)\s+(.*)$", body)
        if row:
            rows.append([row.group(2), row.group(3), row.group(4), len(row.group(1))])
        elif rows and body.strip() and len(body) - len(body.lstrip()) > rows[-1][3]:
            rows[-1][2] += " " + body.strip()
        elif rows:
            rows[-1][3] = 1 << 30   # the list has ended
    return [(name, form, text) for name, form, text, _ in rows]


def check_rehearsals(cases_path, table, texts):
    """Each text lists every setting of REHEARSED, each in the form the table of settings
    gives it, and names no setting the table has no row of; a message a row quotes is the one
    a test expects of that setting: a case of the table that sets it, or a fault of the
    bridge's."""
    forms = {}
    for name, lines in table_settings(table).items():
        forms[name] = [re.match(r"\|\s*`QV5_SIM_[A-Z0-9_]+=?([^`]*)`", l).group(1) for l in lines]
    cases = json.load(open(cases_path))["cases"]
    expected = {}
    for settings, text in [(c.get("env", {}), c.get("error")) for c in cases] + \
            [(f[2], f[3]) for f in FAULTS]:
        for name in settings:
            expected.setdefault(name, set()).add(text)
    problems = []
    for path in texts:
        where = os.path.basename(path)
        rows = rehearsal_rows(path)
        named = set(re.findall(r"QV5_SIM_[A-Z0-9_]+", open(path).read()))
        problems += ["%s names %s, which has no row in %s" % (where, n, os.path.basename(table))
                     for n in sorted(named - set(forms))]
        problems += ["%s does not list %s for rehearsing faults" % (where, n)
                     for n in REHEARSED if n not in [r[0] for r in rows]]
        for name, form, text in rows:
            if name in forms and form not in forms[name]:
                problems.append("%s gives %s=%s, %s %s" % (
                    where, name, form, os.path.basename(table),
                    " or ".join("%s=%s" % (name, f) for f in forms[name])))
                continue
            for message in re.findall(r'"([^"]+)"', text):
                if message + "\n" not in expected.get(name, set()):
                    problems.append("%s: with %s, %r, which no test expects of it" % (
                        where, name, message))
                else:
                    print("ok   %s: %s=%s gives %s" % (where, name, form, message))
            if name in forms:
                print("ok   %s: %s=%s" % (where, name, form))
    return problems


# The places Windows may look in for the driver, as the documents name them.
PLACES = [("the folder of matlab.exe", r"folder of matlab\.exe"),
          ("the bridge's folder", r"bridge's own folder"), ("the system folder", r"system folder"),
          ("the Windows folder", r"Windows folder"), ("the current folder", r"current folder"),
          ("PATH", r"\bPATH\b")]
# Which host a list of places is for, by what it says, and the place it must begin with: the
# 64-bit bridge's own folder is what the archive's test finds it loads first.
SEARCHES = [("the 32-bit modules", r"^for the 32-bit modules", "the folder of matlab.exe"),
            ("a 64-bit host", r"qv5_bridge\.exe loads it", "the bridge's folder")]


def search_orders(path):
    """Each host's places, in order, from the items of a list ("- ...", with the lines that
    continue it) that say whose they are."""
    items, item = [], None
    for line in open(path).read().replace("`", "").splitlines():
        if line.startswith("- "):
            item = [line[2:]]
            items.append(item)
        elif item is not None and line.startswith("  ") and line.strip():
            item.append(line.strip())
        else:
            item = None
    orders = {}
    for text in (" ".join(i) for i in items):
        for host, says, _ in SEARCHES:
            if re.search(says, text):
                found = sorted((m.start(), name) for name, pattern in PLACES
                               for m in re.finditer(pattern, text))
                orders.setdefault(host, []).append([name for _, name in found])
    return orders


def check_driver_places(readme, install):
    """The README and INSTALL.txt each say once for each Windows host where Windows looks for
    the driver, and say the same."""
    orders = {path: search_orders(path) for path in (readme, install)}
    problems = []
    for host, _, first in SEARCHES:
        said = [orders[path].get(host, []) for path in (readme, install)]
        for path, lists in zip((readme, install), said):
            if len(lists) != 1:
                problems.append("%s says %d times where Windows looks for the driver of %s" % (
                    os.path.basename(path), len(lists), host))
            elif not lists[0] or lists[0][0] != first:
                problems.append("%s: for %s Windows looks first in %s, not in %s" % (
                    os.path.basename(path), host, first, lists[0][:1]))
        if all(len(lists) == 1 for lists in said) and said[0] != said[1]:
            problems.append("for %s the README says %s, INSTALL.txt %s" % (
                host, said[0][0], said[1][0]))
        elif not problems:
            print("ok   %s: %s" % (host, ", ".join(said[0][0])))
    return problems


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
    elif what == "commands" and len(sys.argv) == 7 and sys.argv[2] == "--cases" and \
            sys.argv[4].startswith("--commands="):
        problems = check_commands(sys.argv[3], [c for c in sys.argv[4][11:].split(";") if c],
                                  sys.argv[5], sys.argv[6])
        for problem in problems:
            print("FAIL " + problem)
        return 1 if problems else 0
    elif what == "driver-places" and len(sys.argv) == 4:
        problems = check_driver_places(sys.argv[2], sys.argv[3])
        for problem in problems:
            print("FAIL " + problem)
        return 1 if problems else 0
    elif what == "rehearsals" and len(sys.argv) >= 6 and sys.argv[2] == "--cases":
        problems = check_rehearsals(sys.argv[3], sys.argv[4], sys.argv[5:])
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
