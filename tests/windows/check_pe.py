#!/usr/bin/env python3
"""Reads the Windows modules' export, import and resource tables and checks them.

Each command module must export only mexFunction, import from KERNEL32.dll, msvcrt.dll and
matlab.exe and from nothing else, take exactly the four host operations from matlab.exe, and
carry the host's version marker: a language-neutral string table with 100 = "MATLAB R11
native" and 101 = "not inlined". The simulated driver must export the 62 entry points, as
written out in the list beside the tests, by their plain names.
"""
import struct
import sys

import pefile

RT_STRING = 6
IMPORTED_DLLS = {"kernel32.dll", "msvcrt.dll", "matlab.exe"}
HOST_OPERATIONS = ["mexErrMsgTxt", "mexPrintf", "mxCreateDoubleMatrix", "mxGetPr"]
VERSION_MARKER = {100: "MATLAB R11 native", 101: "not inlined"}


def exports(pe):
    return [e.name.decode() for e in getattr(pe, "DIRECTORY_ENTRY_EXPORT").symbols]


def string_tables(pe):
    """{(language, sublanguage): {id: text}} of every string-table resource."""
    tables = {}
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id != RT_STRING:
            continue
        for block in kind.directory.entries:
            for lang in block.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                strings, offset = tables.setdefault((lang.data.lang, lang.data.sublang), {}), 0
                for index in range(16):
                    (length,) = struct.unpack_from("<H", data, offset)
                    offset += 2
                    if length:
                        strings[(block.id - 1) * 16 + index] = data[offset:offset + 2 * length].decode("utf-16-le")
                    offset += 2 * length
    return tables


def check_module(path):
    pe = pefile.PE(path)
    problems = []
    if exports(pe) != ["mexFunction"]:
        problems.append("exports %s, expected only mexFunction" % exports(pe))
    imported = {d.dll.decode().lower() for d in pe.DIRECTORY_ENTRY_IMPORT}
    if imported != IMPORTED_DLLS:
        problems.append("imports from %s, expected %s" % (sorted(imported), sorted(IMPORTED_DLLS)))
    host_ops = sorted(i.name.decode() for d in pe.DIRECTORY_ENTRY_IMPORT
                      if d.dll.decode().lower() == "matlab.exe" for i in d.imports)
    if host_ops != HOST_OPERATIONS:
        problems.append("imports %s from matlab.exe, expected %s" % (host_ops, HOST_OPERATIONS))
    tables = string_tables(pe)
    if tables != {(0, 0): VERSION_MARKER}:
        problems.append("string tables %s, expected a neutral one with %s" % (tables, VERSION_MARKER))
    return problems


def check_driver(path, names_file):
    names = open(names_file).read().split()
    got = exports(pefile.PE(path))
    if len(names) != 62 or sorted(got) != sorted(names):
        return ["exports %d names; missing %s, extra %s" %
                (len(got), sorted(set(names) - set(got)), sorted(set(got) - set(names)))]
    return []


def main():
    names_file, driver, modules = sys.argv[1], sys.argv[2], sys.argv[3:]
    results = [(m, check_module(m)) for m in modules] + [(driver, check_driver(driver, names_file))]
    for path, problems in results:
        print(("FAIL %s\n  " % path + "\n  ".join(problems)) if problems else "ok   %s" % path)
    failed = sum(1 for _, p in results if p)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
