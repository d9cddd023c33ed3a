#!/usr/bin/env python3
"""Peak memory (the resident set's high-water mark, from wait4) of one minimal host process
per call: one record, a series of 20000 records of 500 x 2 to a file with no outputs, and the
same series into memory. The file is written in the current folder and removed.

usage: file_memory.py HOST MODULE_DIR SUFFIX
"""
import os
import subprocess
import sys

host, modules, suffix = sys.argv[1:4]
module = os.path.join(modules, "scopeseries" + suffix)
calls = [("one record, in memory", "call 1 1e6 500 4 4 1"),
         ("20000 records to a file, no output", "call 0 1e6 500 4 4 20000 char:qv5_memory.mat"),
         ("20000 records in memory", "call 1 1e6 500 4 4 20000")]
print("peak resident memory of the minimal host, MiB (records of 500 x 2, 7.8 KiB each)")
for what, line in calls:
    if os.path.exists("qv5_memory.mat"):
        os.remove("qv5_memory.mat")
    process = subprocess.Popen([host, module, "--script", "-"], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, text=True,
                               env=dict(os.environ, MEXHOST_SHAPES_ONLY="1"))
    process.stdin.write(line + "\n")
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    print("%38s %8.1f" % (what, usage.ru_maxrss / 1024.0))
if os.path.exists("qv5_memory.mat"):
    os.remove("qv5_memory.mat")
