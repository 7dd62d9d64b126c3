"""Runs the built vesk-cli as a user would and checks what it prints, its exit
status and what the files hold, byte for byte.

Usage: cli_test.py PATH_TO_VESK_CLI [unittest arguments, e.g. a test class]
       cli_test.py --wine PATH_TO_VESK_CLI_EXE [--linux PATH_TO_VESK_CLI] [unittest arguments]
       cli_test.py --groups   (the groups this build runs, one ctest entry each)

The cases live in the package clitests, one module for each group.

With --wine the Windows build runs under Wine, in the prefix WINEPREFIX names.
Path arguments are given as Windows paths (/tmp/x as Z:\\tmp\\x, a/b as a\\b), and
the texts it prints are compared as the cases are written: Wine's own notes on
standard error ("wine: ...") are left out and each path is read back with '/'
(Z:\\tmp\\x\\y as /tmp/x/y). WindowsTest checks Windows' spellings as they are;
InteropTest (with --linux too) has each build read what the other wrote. Cases
that need what Windows lacks (terminals, signals, mounts, FIFOs, POSIX modes)
skip under Wine with the reason.
"""
import os
import shutil
import sys
import unittest

if len(sys.argv) > 1 and sys.argv[1] == "--groups":
    from clitests import GROUPS

    print(";".join(group.__name__ for group in GROUPS
                   if not getattr(group, "__unittest_skip__", False)))
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[1] == "--wine":
    sys.argv.pop(1)
    wine = shutil.which("wine")
    if wine is None or not os.environ.get("WINEPREFIX"):
        sys.exit("cli_test.py --wine needs wine and a WINEPREFIX (a folder in the build tree)")
    os.environ["VESK_CLI_WINE"] = wine
if len(sys.argv) < 2:
    sys.exit(__doc__)
os.environ["VESK_CLI_UNDER_TEST"] = os.path.abspath(sys.argv.pop(1))
if os.environ.get("VESK_CLI_WINE") and len(sys.argv) > 2 and sys.argv[1] == "--linux":
    sys.argv.pop(1)
    os.environ["VESK_CLI_LINUX"] = os.path.abspath(sys.argv.pop(1))

from clitests import *  # noqa: E402,F401,F403 (the groups, by name, for unittest's arguments)

if __name__ == "__main__":
    unittest.main()
