#!/usr/bin/env python3
"""Compiles a room that is not handed the settings, with each write it plants, and expects each to fail.

The settings are the frame's to change: everyone else reads them through a const view. The room
(tests/settings_compile/planted.cpp) compiles alone; each case macro plants one write (the record
itself, the view, an alias, an `auto&` parameter, a reference_wrapper, a handing on, the records),
and the compiler must refuse each for the settings' constness or privacy, with the library's own
flags (a library batch's, from the build folder's compile_commands.json), as -fsyntax-only.

Usage: settings_compile.py BUILD_DIR PLANTED_SOURCE
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

CASES = ["PLANT_MEMBER", "PLANT_VIEW", "PLANT_ALIAS", "PLANT_AUTO_PARAMETER", "PLANT_REFERENCE_WRAPPER",
         "PLANT_HANDED_ON", "PLANT_RECORDS"]
REFUSED = re.compile(r"error: .*(read-only|discards qualifiers|is private within this context|binding reference of type)")


def library_flags(build_dir):
    """The compile arguments of the window library's first batch, without its input and output."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        for entry in json.load(f):
            if not re.search(r"launcher/ui/batches/palevo_launcher_ui_\d+\.cpp$", entry["file"]):
                continue
            args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
            kept, skip = [], False
            for a in args:
                if skip:
                    skip = False
                elif a in ("-o", "-c"):
                    skip = True
                elif a != entry["file"]:
                    kept.append(a)
            return kept, entry["directory"]
    raise SystemExit(f"{build_dir}: no batch of palevo_launcher_ui in compile_commands.json")


def main():
    build_dir, planted = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    flags, directory = library_flags(build_dir)

    def compile_case(case):
        defines = [f"-D{case}"] if case else []
        done = subprocess.run(flags + defines + ["-fsyntax-only", planted], cwd=directory, capture_output=True,
                              text=True)
        return case, done.returncode, done.stderr

    faults = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for case, code, errors in pool.map(compile_case, [None] + CASES):
            if case is None:
                if code != 0:
                    faults.append(f"the room without a planted write does not compile:\n{errors}")
            elif code == 0:
                faults.append(f"{case}: the planted write compiles")
            elif not REFUSED.search(errors):
                faults.append(f"{case}: refused, but not for the settings' constness or privacy:\n{errors}")
            else:
                print(f"{case}: refused: {REFUSED.search(errors).group(0)}")
    if faults:
        print("\n".join(faults))
        return 1
    print(f"each of the {len(CASES)} planted writes of a setting is refused by the compiler")
    return 0


if __name__ == "__main__":
    sys.exit(main())
