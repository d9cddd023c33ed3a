#!/usr/bin/env python3
"""Configures a fresh Windows tree with -DQV5_TESTS=OFF, as the README's package lines do, and
reads its targets: the archive's programs (the modules, the simulated driver, qv5_bridge.exe)
and the archive itself are there, and nothing that only the tests use: no minimal host
(mexhost..., mex_host...), no 64-bit part (win64), no other build of the simulator
(qv5_sim_...), no test program.

usage: check_without_tests.py SOURCE TOOLCHAIN SCRATCH EXPECTED-TARGET...
"""
import re
import shutil
import subprocess
import sys

TEST_ONLY = re.compile(r"^(mexhost|mex_host|win64$|qv5_sim_|handle_count$|qv5_bridge_)")


def main():
    source, toolchain, scratch, expected = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    shutil.rmtree(scratch, ignore_errors=True)
    configure = subprocess.run(["cmake", "-S", source, "-B", scratch, "-DQV5_TESTS=OFF",
                                "-DCMAKE_TOOLCHAIN_FILE=" + toolchain],
                               capture_output=True, text=True, timeout=600)
    if configure.returncode != 0:
        print("FAIL configuring ended with %d: %s" % (configure.returncode, configure.stderr[-2000:]))
        return 1
    listed = subprocess.run(["cmake", "--build", scratch, "--target", "help"],
                            capture_output=True, text=True, timeout=600).stdout
    targets = {line[4:].strip() for line in listed.splitlines() if line.startswith("... ")}
    targets = {t for t in targets if "/" not in t and "." not in t}
    problems = ["no target %s" % t for t in expected + ["package"] if t not in targets]
    problems += ["a target only the tests use: %s" % t for t in sorted(targets) if TEST_ONLY.match(t)]
    shutil.rmtree(scratch, ignore_errors=True)
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok   without the tests: %s" % " ".join(sorted(targets)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
