"""GNU Octave as a user at its prompt has it: interactive, in a pseudo-terminal, its output read
as it comes, Ctrl-C pressed as a terminal does."""
import os
import pty
import re
import select
import signal
import time

PROMPT = b"QV5> "
QUIET_S = 0.15


class Session:
    """An interactive Octave in a pseudo-terminal, its output read as it comes."""

    def __init__(self, octave, modules, sim):
        env = dict(os.environ, LD_LIBRARY_PATH=sim, TERM="dumb")
        env.pop("QV5_SIM_UNPACED", None)  # records take their time
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(octave, [octave, "--no-gui", "--norc", "--quiet", "--no-history",
                                "--interactive"], env)
        self.out = b""
        self.read_until(re.compile(rb">> $|octave:\d+> $"), 60)
        self.command("PS1('%s'); addpath('%s'); more off" % (PROMPT.decode(), modules))

    def read_until(self, pattern, timeout):
        """The output until PATTERN shows at its end and nothing more comes for QUIET_S, and the
        seconds it took; at the timeout, None and what came. (Readline redraws a long typed
        line behind a prompt of its own, which a busy machine may deliver alone.)"""
        start, seen = time.monotonic(), len(self.out)
        while time.monotonic() - start < timeout:
            ready, _, _ = select.select([self.fd], [], [], 0.02)
            if ready:
                try:
                    self.out += os.read(self.fd, 65536)
                except OSError:
                    break
                if pattern.search(self.out[seen:]):
                    took = time.monotonic() - start
                    if not select.select([self.fd], [], [], QUIET_S)[0]:
                        return self.out[seen:].decode(errors="replace"), took
        self.came = self.out[seen:].decode(errors="replace")
        return None, time.monotonic() - start

    def write(self, line):
        """Types LINE."""
        os.write(self.fd, (line + "\n").encode())

    def command(self, line, timeout=60):
        """Types LINE and waits for the prompt: what it printed, and the seconds it took."""
        os.write(self.fd, (line + "\n").encode())
        return self.read_until(re.compile(re.escape(PROMPT) + b"$"), timeout)

    def interrupted(self, line, after, timeout=30):
        """Types LINE, presses Ctrl-C AFTER seconds on: what it printed before the Ctrl-C and
        after it, and the seconds from the Ctrl-C to the prompt. A line done sooner is not
        interrupted: the Ctrl-C would fall on the next one."""
        os.write(self.fd, (line + "\n").encode())
        done, took = self.read_until(re.compile(re.escape(PROMPT) + b"$"), after)
        if done is not None:
            return done, "", 0.0
        before = self.came
        # As a terminal's Ctrl-C: SIGINT to the foreground process group, Octave's helpers too.
        os.killpg(os.getpgid(self.pid), signal.SIGINT)
        printed, took = self.read_until(re.compile(re.escape(PROMPT) + b"$"), timeout)
        return before, printed, took

    def close(self):
        os.write(self.fd, b"exit\n")
        self.read_until(re.compile(b"(?!)"), 2)
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
