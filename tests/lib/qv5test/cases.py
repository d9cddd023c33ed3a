"""The table of end-to-end cases (tests/e2e/cases.json) as the runner and the documentation's
check read it: each row expanded and each case once for each command it names, with the
identifier each of its errors carries. The table: "commands", what the table expects of each
command (see per_command); "cases", each row one case or, with "each", one case per item of a
value list or of one of the "step lists" (see expand); "refused_inputs", values refused in
every position."""
import json
import re
import sys

# The identifier each of the commands' errors carries, by how its text begins; the host's own
# errors (its out of memory) carry none.
IDENTIFIERS = [(r"ERROR : \w+ gives at most \d+ outputs\n", "qv5:tooManyOutputs"),
               (r"ERROR : \S+ must be a real double\n", "qv5:notRealDouble"),
               (r"ERROR : Sample frequency requested ", "qv5:frequency"),
               (r"ERROR : #samples must be between ", "qv5:samples"),
               (r"ERROR : count must be at least 1\n", "qv5:count"),
               (r"ERROR : #samples \* count must be at most ", "qv5:seriesTooLong"),
               (r"ERROR : \(2 \* #samples \+ 1\) \* count must be at most ", "qv5:seriesTooLong"),
               (r"ERROR : filename must be text", "qv5:fileNotText"),
               (r"ERROR : .* exists already: a series never replaces a file\n", "qv5:fileExists"),
               (r"ERROR : cannot make .*: no such folder\n", "qv5:fileNoFolder"),
               (r"ERROR : cannot make .*: the folder may not be written\n", "qv5:fileNotWritable"),
               (r"ERROR : cannot write ", "qv5:fileWrite"),
               (r"ERROR : interrupted after record ", "qv5:interrupted"),
               (r"Failed to load library ", "qv5:driverNotLoaded"),
               (r"ERROR : the system does not say where ", "qv5:driverNotLoaded"),
               (r"ERROR : qv5_m\.dll has no entry point ", "qv5:driverIncomplete"),
               (r"ERROR : Device QV5 not found!!\n", "qv5:deviceNotFound"),
               (r"ERROR : (Set|Start|Get)\w+\(.*\)\n", "qv5:driverCall")]


def expected_identifier(error):
    """The identifier an error of that text carries, or None."""
    return next((name for pattern, name in IDENTIFIERS if error and re.match(pattern, error)),
                None)


SETTINGS = ("QV5_SIM_ABSENT", "QV5_SIM_FAIL", "QV5_SIM_FREQUENCY", "QV5_SIM_FPU",
            "QV5_SIM_KEEP_SENSITIVITY", "QV5_SIM_UNPACED", "MEXHOST_FAIL_CREATE")
GOOD_ARGS = ["1e6", "500", "4", "4"]
POSITIONS = ["samplefreq", "#samples", "sensitivity1", "sensitivity2"]


def fill(value, fields):
    """VALUE with each {KEY} in its texts replaced by FIELDS[KEY]."""
    if isinstance(value, str):
        for key, text in fields.items():
            value = value.replace("{%s}" % key, text)
        return value
    if isinstance(value, list):
        return [fill(v, fields) for v in value]
    if isinstance(value, dict):
        return {k: fill(v, fields) for k, v in value.items()}
    return value


def expand(row, lists):
    """A row with "each", a list of items or the name of one of the table's step lists, stands
    for one case per item: a text item fills {value} in the row's texts; a dict item fills
    {KEY} with each of its text values, and those of its keys that are case fields replace the
    row's."""
    if "each" not in row:
        return [row]
    items = row["each"]
    items = lists[items] if isinstance(items, str) else items
    template = {k: v for k, v in row.items() if k != "each"}
    cases = []
    for item in items:
        item = {"value": item} if isinstance(item, str) else item
        case = fill(template, {k: v for k, v in item.items() if isinstance(v, str)})
        case.update({k: v for k, v in item.items() if k in CASE_FIELDS})
        cases.append(case)
    return cases


CASE_FIELDS = ("name", "command", "nlhs", "args", "env", "driver", "error", "errors", "printed",
               "trace", "outputs", "mode", "request", "series_count", "settings", "file",
               "existing", "text")
# A case's files, in the scratch folder the host runs in: "file", one the call makes (none
# beforehand, there afterwards); "existing", one made beforehand that must stay as it was.
# "text": the case gives a text input, which a host without the checks' operations and the
# bridge (for now) cannot read: left out there.
EXISTING = b"a file of the user's own\n"


def load_table(path, commands=None):
    """The cases of the table, each row with "each" expanded, and one case for each refused
    input in each position; each once for each command it names. COMMANDS are the build's
    (by default those the table describes): each must be described and named by a row."""
    with open(path) as f:
        table = json.load(f)
    described = table.get("commands", {})
    commands = list(described) if commands is None else commands
    cases = [case for row in table["cases"] for case in expand(row, table.get("step lists", {}))]
    for case in cases:
        unknown = sorted(set(case.get("env", {})) - set(SETTINGS))
        if unknown:
            sys.exit("%s: case %r sets %s, which the runner does not pass on" %
                     (path, case.get("name"), ", ".join(unknown)))
    for value in table["refused_inputs"]:
        for position, name in enumerate(POSITIONS):
            args = list(GOOD_ARGS)
            args[position] = value
            cases.append({"name": "%s as %s is refused" % (value, name),
                          "command": ["scopegrab", "scopestamp"], "nlhs": 1, "args": args,
                          "trace": "opened", "error": "ERROR : %s must be a real double\n" % name})
    return per_command(cases, described, commands, path)


def per_command(table, described, built, path):
    """Each case once for each command it names ("command" is one, a list, or "every" command
    of the build), named after the command. What the table's "commands" says of a command:
    "coupling", what it passes to SetCoupling, filled in as {coupling}; "outputs", what it gives
    with all its outputs; "count", whether its fifth input is the number of records. For that
    command, "nlhs" "most" or "most+N" is the most outputs it gives (N more), filled in as
    {most} and {nlhs}; "outputs" "all" are those outputs; "series_count" is the count a command
    that takes one is called with after the row's other inputs. "every capture" is every
    command of the build but those whose "runs" is "driver lookup"; the capture's facts
    ("coupling", "count") are left out for those."""
    undescribed = [c for c in built if c not in described]
    if undescribed:
        sys.exit("%s: the build's command %s is not described in its \"commands\" (coupling, "
                 "outputs, count)" % (path, ", ".join(undescribed)))
    unnamed = [c for c in built if not any(c == case["command"] or
                                           (isinstance(case["command"], list) and c in case["command"])
                                           for case in table)]
    if unnamed:
        sys.exit("%s: no row names the build's command %s" % (path, ", ".join(unnamed)))
    cases = []
    for case in table:
        commands = case["command"] if isinstance(case["command"], list) else [case["command"]]
        if commands == ["every capture"]:
            commands = [c for c in built if "runs" not in described[c]]
        commands = built if commands == ["every"] else commands
        for command in commands:
            if command not in built:
                sys.exit("case %r: command %r is none of the build's %s" % (case["name"], command, built))
            facts = described[command]
            one = dict(case, command=command, name="%s: %s" % (command, case["name"]),
                       coupling=facts.get("coupling", ""), counts=facts.get("count", False),
                       lookup="runs" in facts)
            most = len(facts["outputs"])
            if isinstance(one["nlhs"], str):
                one["nlhs"] = most + int(one["nlhs"].partition("+")[2] or 0)
            if one.get("outputs") == "all":
                one["outputs"] = facts["outputs"]
            if one["counts"] and "series_count" in one:
                one["args"] = one["args"] + [one["series_count"]]
            cases.append(fill(one, {"command": command, "coupling": facts.get("coupling", ""),
                                    "most": str(most), "nlhs": str(one["nlhs"])}))
    names = [case["name"] for case in cases]
    repeated = sorted({name for name in names if names.count(name) > 1})
    if repeated:
        sys.exit("cases named more than once: %s" % repeated)
    return cases
