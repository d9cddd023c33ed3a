#!/usr/bin/env python3
"""Reads the Windows modules' export, import and resource tables and checks them.

Each command module must export only mexFunction, import from KERNEL32.dll, msvcrt.dll and
matlab.exe and from nothing else, take exactly the four host operations from matlab.exe, and
carry the host's version marker: a language-neutral string table with 100 = "MATLAB R11
native" and 101 = "not inlined". The simulated driver must export the 62 entry points, as
written out in the list beside the tests, by their plain names, and the mark by which
scopedriver tells it from the instrument maker's, nothing else.

With --bridge: qv5_bridge.exe must be a 32-bit program that imports from KERNEL32.dll,
msvcrt.dll and SHELL32.dll (the user's local application data folder, for its lock) alone, and
each 64-bit module a 64-bit DLL that exports only mexFunction and takes from matlab.exe exactly
the nineteen operations every MATLAB and Octave provides (the nine it calls, the four that
read a text input, mexAtExit, which ends its bridge, the error and warning with an identifier
and mexEvalString of an interrupted or long call, and mxCreateString and mxCreateLogicalScalar
of a text and a logical output), by their plain names, so that no release's renamed ones are
pinned.
"""
import struct
import sys

import pefile

RT_STRING = 6
IMPORTED_DLLS = {"kernel32.dll", "msvcrt.dll", "matlab.exe"}
HOST_OPERATIONS = ["mexErrMsgTxt", "mexPrintf", "mxCreateDoubleMatrix", "mxGetPr"]
VERSION_MARKER = {100: "MATLAB R11 native", 101: "not inlined"}
BRIDGE_HOST_OPERATIONS = sorted(HOST_OPERATIONS + ["mexAtExit", "mxGetNumberOfElements",
                                                   "mxIsComplex", "mxIsDouble", "mxIsLogical",
                                                   "mxIsSparse", "mxIsChar", "mxGetM",
                                                   "mxGetN", "mxGetChars", "mexErrMsgIdAndTxt",
                                                   "mexWarnMsgIdAndTxt", "mexEvalString",
                                                   "mxCreateString", "mxCreateLogicalScalar"])
I386, AMD64 = 0x14c, 0x8664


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


SIMULATED_MARK = "qv5_simulated_instrument"


def check_driver(path, names_file):
    names = open(names_file).read().split()
    got = exports(pefile.PE(path))
    if len(names) != 62 or sorted(got) != sorted(names + [SIMULATED_MARK]):
        return ["exports %d names; missing %s, extra %s" %
                (len(got), sorted(set(names) - set(got)), sorted(set(got) - set(names)))]
    return []


def imports(pe):
    """{dll: [name, ...]} of the import table, the DLLs' names in lower case; a DLL may have
    more than one entry there (one per import library)."""
    found = {}
    for d in pe.DIRECTORY_ENTRY_IMPORT:
        found.setdefault(d.dll.decode().lower(), []).extend(i.name.decode() for i in d.imports)
    return {dll: sorted(names) for dll, names in found.items()}


def check_bridge(path):
    pe = pefile.PE(path)
    problems = []
    if pe.FILE_HEADER.Machine != I386:
        problems.append("machine 0x%x, expected i386" % pe.FILE_HEADER.Machine)
    if set(imports(pe)) != {"kernel32.dll", "msvcrt.dll", "shell32.dll"}:
        problems.append("imports from %s" % sorted(imports(pe)))
    return problems


def check_module64(path):
    pe = pefile.PE(path)
    problems = []
    if pe.FILE_HEADER.Machine != AMD64:
        problems.append("machine 0x%x, expected x86-64" % pe.FILE_HEADER.Machine)
    if exports(pe) != ["mexFunction"]:
        problems.append("exports %s, expected only mexFunction" % exports(pe))
    if set(imports(pe)) != IMPORTED_DLLS:
        problems.append("imports from %s, expected %s" % (sorted(imports(pe)), sorted(IMPORTED_DLLS)))
    if imports(pe).get("matlab.exe") != BRIDGE_HOST_OPERATIONS:
        problems.append("imports %s from matlab.exe, expected %s" %
                        (imports(pe).get("matlab.exe"), BRIDGE_HOST_OPERATIONS))
    return problems


def main():
    if sys.argv[1] == "--bridge":
        bridge, modules = sys.argv[2], sys.argv[3:]
        results = [(bridge, check_bridge(bridge))] + [(m, check_module64(m)) for m in modules]
    else:
        names_file, driver, modules = sys.argv[1], sys.argv[2], sys.argv[3:]
        results = [(m, check_module(m)) for m in modules] + \
            [(driver, check_driver(driver, names_file))]
    for path, problems in results:
        print(("FAIL %s\n  " % path + "\n  ".join(problems)) if problems else "ok   %s" % path)
    failed = sum(1 for _, p in results if p)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
