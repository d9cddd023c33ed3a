"""The minimal host (mexhost, matlab.exe under Wine) with one module, given its script on its
standard input, and its answers: for each call, lines of "KEY: VALUE" up to "end"."""
import os
import re
import subprocess
import time


def windows_path(path):
    """PATH as a Windows program under Wine sees it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unquote(text):
    """A text as the host quotes it ("none" stays None)."""
    if text == "none":
        return None
    assert text.startswith('"') and text.endswith('"'), text
    return text[1:-1].encode("latin-1").decode("unicode_escape")


FIELD = re.compile(r"(\w+): (.*)$")


def read_call(lines, clock=None):
    """The next call's answer from LINES, the host's output lines, or None when they end first:
    "printed" and "error" as texts (None: none), "identifier" (None: none), "outputs" (each
    "ROWSxCOLUMNS VALUES..." or "none"), "warnings", every other field (driver, slots, fpu,
    interrupt) as it stands, and the call's "lines". With CLOCK, "first" and "end": the times
    its first line and its end came, and "times": the time each line came."""
    call = {"outputs": [], "warnings": [], "lines": [], "times": []}
    for line in lines:
        line = line.rstrip("\n")
        if clock and "first" not in call:
            call["first"] = clock()
        if clock:
            call["times"].append(clock())
        if line == "end":
            if clock:
                call["end"] = clock()
            return call
        call["lines"].append(line)
        field = FIELD.match(line)
        if not field:
            continue
        key, value = field.groups()
        if key in ("printed", "error"):
            call[key] = unquote(value)
        elif key == "identifier":
            call[key] = None if value == "none" else value
        elif re.fullmatch(r"out\d+", key):
            call["outputs"].append(value)
        elif key == "warning":
            call["warnings"].append(value)
        elif key not in call:
            call[key] = value
    return None


def parse_calls(output):
    """The answers of every call in the host's whole OUTPUT."""
    lines, calls = iter(output.splitlines()), []
    call = read_call(lines)
    while call is not None:
        calls.append(call)
        call = read_call(lines)
    return calls


def command_line(host, module, emulator=None):
    """The host's command line with MODULE, its script from its standard input; EMULATOR
    (wine) runs a Windows host, which is given the module's Windows path."""
    if emulator:
        return [emulator, host, windows_path(module), "--script", "-"]
    return [host, module, "--script", "-"]


def environment(driver, emulator=None, settings=None):
    """The host's environment: this one, with DRIVER's folder where the host's loader looks
    first (WINEPATH under an emulator, LD_LIBRARY_PATH otherwise), then SETTINGS."""
    env = dict(os.environ)
    if driver:
        if emulator:
            env["WINEPATH"] = windows_path(driver)
        else:
            env["LD_LIBRARY_PATH"] = driver
    env.update(settings or {})
    return env


def run_host(host, module, driver, lines, settings=None, emulator=None, cwd=None, timeout=None,
             check=False):
    """Runs the host with the script LINES to its end: the finished process, its output in
    stdout (parse_calls reads it) and stderr."""
    return subprocess.run(command_line(host, module, emulator), input="\n".join(lines) + "\n",
                          env=environment(driver, emulator, settings), cwd=cwd,
                          capture_output=True, text=True, encoding="utf-8", timeout=timeout,
                          check=check)


class Host:
    """A running host with MODULE, driven line by line through its script input (see
    command_line and environment); with keep_stderr its standard error is read once it has
    ended. The process is in run."""

    def __init__(self, host, module, driver, settings=None, emulator=None, keep_stderr=False,
                 cwd=None):
        self.run = subprocess.Popen(command_line(host, module, emulator),
                                    env=environment(driver, emulator, settings),
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE if keep_stderr else None, text=True,
                                    encoding="utf-8", cwd=cwd)

    def say(self, line):
        try:
            self.run.stdin.write(line + "\n")
            self.run.stdin.flush()
        except OSError:
            pass  # the host has died: the answer that does not come says so

    def call(self, settings=None, line="call 1 1e6 500 4 4"):
        """Sets or (None) unsets SETTINGS, makes the call LINE: its answer (see read_call)."""
        for name, value in (settings or {}).items():
            self.say("set %s %s" % (name, value) if value is not None else "unset %s" % name)
        self.say(line)
        return self.answer()

    def answer(self):
        """The next call's answer, timed by the monotonic clock, or None once the host ends."""
        return read_call(self.run.stdout, time.monotonic)

    def close(self, timeout=60):
        """Ends the script and waits for the host (killed after TIMEOUT s): its exit status."""
        try:
            self.run.stdin.close()
        except OSError:
            pass
        try:
            return self.run.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.run.kill()
            return self.run.wait()
