"""Runs the built vesk-cli as a user would and checks what it prints, its exit
status and what the files hold, byte for byte.

Usage: cli_test.py PATH_TO_VESK_CLI [unittest arguments, e.g. a test class]
       cli_test.py --wine PATH_TO_VESK_CLI_EXE [--linux PATH_TO_VESK_CLI] [unittest arguments]

With --wine the Windows build runs under Wine, in the prefix WINEPREFIX names.
Path arguments are given as Windows paths (/tmp/x as Z:\\tmp\\x, a/b as a\\b), and
the texts it prints are compared as the cases are written: Wine's own notes on
standard error ("wine: ...") are left out and each path is read back with '/'
(Z:\\tmp\\x\\y as /tmp/x/y). WindowsTest checks Windows' spellings as they are;
InteropTest (with --linux too) has each build read what the other wrote. Cases
that need what Windows lacks (terminals, signals, mounts, FIFOs, POSIX modes)
skip under Wine with the reason.
"""

import hashlib
import itertools
import os
import pty
import random
import re
import resource
import select
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WINE = None  # the wine program when the Windows build is tested
LINUX_VESK = None  # with --linux beside --wine: the Linux build, for InteropTest
if len(sys.argv) > 2 and sys.argv[1] == "--wine":
    sys.argv.pop(1)
    WINE = shutil.which("wine")
    if WINE is None or not os.environ.get("WINEPREFIX"):
        sys.exit("cli_test.py --wine needs wine and a WINEPREFIX (a folder in the build tree)")
VESK = os.path.abspath(sys.argv.pop(1))
if WINE and len(sys.argv) > 2 and sys.argv[1] == "--linux":
    sys.argv.pop(1)
    LINUX_VESK = os.path.abspath(sys.argv.pop(1))
SANITIZED = os.environ.get("VESK_SANITIZED") == "1"


def linux_only(why):
    """Skips a test or a group under Wine, saying why it cannot run there."""
    return unittest.skipIf(WINE is not None, "Linux only: " + why)


def said(linux, windows):
    """What the build under test says where Linux and Windows (as Wine has it) put a
    system's reason in words of their own."""
    return windows if WINE else linux


def windows_path(path):
    """A path as a Windows user of Wine spells it: /tmp/x is Z:\\tmp\\x, a/b is a\\b."""
    return ("Z:" if path.startswith("/") else "") + path.replace("/", "\\")


def windows_argument(argument):
    if argument.startswith("-"):
        name, equals, value = argument.partition("=")
        return name + equals + windows_path(value) if equals and "/" in value else argument
    return windows_path(argument)


def cli_command(*args):
    """How vesk-cli is started with these arguments: the Windows build through Wine."""
    if WINE:
        return [WINE, VESK, *[windows_argument(a) for a in args]]
    return [VESK, *args]


def wine_notes_left_out(text):
    """Standard error without Wine's own notes (on volumes it cannot read, say)."""
    return b"".join(line for line in text.splitlines(keepends=True)
                    if not line.startswith(b"wine: "))


def as_written(text):
    """Under Wine, what the Windows build printed as the cases expect it: Wine's own notes
    left out, its paths read back with '/'. Unchanged on Linux."""
    if not WINE:
        return text
    lines = text.splitlines(keepends=True)
    kept = b"".join(line for line in lines if not line.startswith(b"wine: "))
    return kept.replace(b"Z:\\", b"/").replace(b"\\", b"/")

DONE, FAILED, USAGE, CANCELLED, UNCHECKED = 0, 1, 2, 3, 4
# The system's reasons for a file, and for a folder on the way to one, that is not there.
NO_FILE = said(b"No such file or directory", b"File not found")
NO_FOLDER = said(b"No such file or directory", b"Path not found")
DISK_FULL = said(b"No space left on device", b"Disk full")
PARTIAL = ".vesk-partial-"  # in the name of every file still being written


def data_of(length, seed=1):
    return random.Random(seed).randbytes(length)


def binary_description(count, name):
    return (b"VESK\x01\x01" + count.to_bytes(2, "little") + len(name).to_bytes(2, "little")
            + name)


def text_description(count, name):
    return b"TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=%d\r\n%s\r\n\r\n" % (count, name)


class CliTestCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vesk-cli-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        home = os.path.join(self.tmp, "home")
        os.mkdir(home)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        # No mounted volume at all unless a test gives a table of its own: a USB
        # stick in the machine that runs the tests takes no part in them.
        empty_table = os.path.join(self.tmp, "no-volumes")
        open(empty_table, "wb").close()
        self.env["VESK_TEST_MOUNTINFO"] = empty_table
        # The locks that keep two runs off one archive go into a runtime folder of the test's
        # own, outside the folder the tests compare.
        self.runtime = tempfile.mkdtemp(prefix="vesk-cli-runtime-")
        self.addCleanup(shutil.rmtree, self.runtime, True)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        if WINE:
            # Wine hands the arguments to a Windows program through the locale: UTF-8 keeps
            # every name.
            self.env["LC_ALL"] = "C.UTF-8"
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)

    def path(self, rel):
        return os.path.join(self.work, rel)

    def write(self, rel, data):
        path = self.path(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()

    def tree(self):
        """Every entry under the temporary folder: file contents and modes, link targets, and
        the kind of anything else (never opened, so a FIFO does not block)."""
        found = {}
        for root, dirs, files in os.walk(self.tmp):
            for d in dirs:
                full = os.path.join(root, d)
                if os.path.islink(full):
                    found[os.path.relpath(full, self.tmp)] = ("link", os.readlink(full))
                else:
                    found[os.path.relpath(full, self.tmp) + "/"] = None
            for f in files:
                full = os.path.join(root, f)
                info = os.lstat(full)
                rel = os.path.relpath(full, self.tmp)
                if stat.S_ISLNK(info.st_mode):
                    found[rel] = ("link", os.readlink(full))
                elif stat.S_ISREG(info.st_mode):
                    with open(full, "rb") as fh:
                        found[rel] = (stat.S_IMODE(info.st_mode), fh.read())
                else:
                    found[rel] = ("kind", stat.S_IFMT(info.st_mode))
        return found

    def run_cli(self, *args, cwd=None, stdin=b"", limit=None, timeout=60, as_shown=False):
        """Runs vesk-cli with umask 022; limit, when given, runs in the child before it starts.
        Under Wine its texts are read back as the cases are written (see as_written) unless
        as_shown, and never the joined bytes of -o -."""
        def start():
            os.umask(0o022)
            if limit:
                limit()
        result = subprocess.run(cli_command(*args), cwd=cwd or self.work, env=self.env,
                                input=stdin, capture_output=True, timeout=timeout,
                                preexec_fn=start)
        if WINE:
            data = any(a == "-o" and b == "-" for a, b in zip(args, args[1:]))
            result.stderr = wine_notes_left_out(result.stderr) if as_shown else \
                as_written(result.stderr)
            if not data and not as_shown:
                result.stdout = as_written(result.stdout)
        return result

    def temporaries(self):
        """Files that are still being written, or were left so, anywhere under the test folder."""
        return [os.path.join(root, name) for root, dirs, files in os.walk(self.tmp)
                for name in files + dirs if PARTIAL in name]

    def assertNoTemporaries(self):
        self.assertEqual(self.temporaries(), [])

    def mode(self, rel):
        return stat.S_IMODE(os.lstat(self.path(rel)).st_mode)

    def mount_small_disk(self, rel, size="64k"):
        """A tmpfs of size at rel, unmounted at the end; skips the test where it cannot be had."""
        return self.mount_tmpfs(self.path(rel), size)

    def mount_tmpfs(self, where, size):
        """A tmpfs of size at the folder where, made if need be and unmounted at the end; skips
        the test where it cannot be had."""
        os.makedirs(where, exist_ok=True)
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs to fill needs root")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", where],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: %r" % mounted.stderr)
        self.addCleanup(subprocess.run, ["umount", where], capture_output=True)
        return where

    def wine_drive(self, folder):
        """Under Wine, a drive letter of the test's own whose root is folder ("V:"), given back
        at the end; the test skips when no letter is free."""
        devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
        letter = next((c for c in "vwxyuts" if not os.path.lexists(os.path.join(devices, c + ":"))),
                      None)
        if letter is None:
            self.skipTest("no drive letter is free in the Wine prefix")
        os.symlink(folder, os.path.join(devices, letter + ":"))
        self.addCleanup(os.remove, os.path.join(devices, letter + ":"))
        return letter.upper() + ":"

    def skip_under_wine(self, why):
        """Skips the test, or the subtest it is called in, under Wine."""
        if WINE:
            self.skipTest("Linux only: " + why)

    def assertRun(self, result, status, stdout=None, stderr_has=(), stdout_has=()):
        detail = "stdout=%r stderr=%r" % (result.stdout, result.stderr)
        self.assertEqual(result.returncode, status, detail)
        if stdout is not None:
            self.assertEqual(result.stdout, stdout, detail)
        for text in stderr_has:
            self.assertIn(text, result.stderr, detail)
        for text in stdout_has:
            self.assertIn(text, result.stdout, detail)

    def pieces(self, base, count, where=""):
        return [self.read(os.path.join(where, "%s.%03d" % (base, k))) for k in range(1, count + 1)]


class RoundTripTest(CliTestCase):
    CASES = [
        # length, extra pack arguments
        (5000, ["--size", "2K"]),
        (5000, ["--size", "2K", "--text"]),
        (5000, ["--size", "1000", "--no-include"]),
        (5000, ["--size", "1000", "--no-include", "--text"]),
        (5000, ["--size", "2500", "--no-include"]),  # two full pieces, no empty third
        (1, ["--size", "1", "--no-include"]),
        (100, []),  # one piece of the floppy size
        (3 * 1048576 + 7, ["--size", "2M", "--memory", "1"]),  # pieces in several reads
    ]

    def test_pack_then_unpack_gives_the_same_bytes(self):
        for length, extra in self.CASES:
            with self.subTest(length=length, extra=extra):
                shutil.rmtree(self.work)
                os.mkdir(self.work)
                data = data_of(length)
                self.write("src/photos.tar", data)
                os.mkdir(self.path("disk"))
                self.assertRun(self.run_cli("pack", "--no-checksum", "src/photos.tar", "-o",
                                            "disk/photos.vsk",
                                            *extra),
                               DONE, stdout=b"Vesk Archive Created\n")
                self.assertRun(self.run_cli("unpack", "disk/photos.vsk"), DONE,
                               stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(self.read("photos.tar"), data)
                subprocess.run(["cmp", self.path("photos.tar"), self.path("src/photos.tar")],
                               check=True)

    def test_default_description_is_beside_the_current_directory(self):
        data = data_of(3000)
        self.write("src/report.final.doc", data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "src/report.final.doc", "--size",
                                    "2K", "-q"), DONE,
                       stdout=b"")
        self.assertEqual(self.read("report.final.vsk"),
                         binary_description(2, b"report.final.doc"))
        self.assertEqual(b"".join(self.pieces("report.final", 2)), data)

    def test_directory_as_output_receives_the_stored_name(self):
        data = data_of(3000)
        self.write("a.bin", data)
        os.mkdir(self.path("arch"))
        os.mkdir(self.path("out"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "a.bin", "-o", "arch", "--size",
                                    "1K"), DONE)
        self.assertRun(self.run_cli("unpack", "arch/a.vsk", "-o", "out"), DONE)
        self.assertEqual(self.read("out/a.bin"), data)


class PieceLayoutTest(CliTestCase):
    def test_no_include_pieces_equal_what_split_makes(self):
        for length, size, size_arg in [(5000, 1000, "1000"), (5000, 4999, "4999"),
                                       (5000, 2500, "2500"), (5000, 5000, "5000"),
                                       (6144, 2048, "2K"), (1500, 1, "1")]:
            with self.subTest(length=length, size=size_arg):
                shutil.rmtree(self.work)
                os.mkdir(self.work)
                data = data_of(length, seed=length + size)
                self.write("f.bin", data)
                self.assertRun(self.run_cli("pack", "--no-checksum", "f.bin", "--no-include",
                                            "--size", size_arg,
                                            "-q"), DONE)
                os.mkdir(self.path("split"))
                subprocess.run(["split", "-b", str(size), "-a", "4", "-d", "../f.bin", "p."],
                               cwd=self.path("split"), check=True)
                expected = [self.read("split/" + n) for n in sorted(os.listdir(self.path("split")))]
                self.assertEqual(self.pieces("f", len(expected)), expected)
                self.assertFalse(os.path.exists(self.path("f.%03d" % (len(expected) + 1))))
                self.assertEqual(self.read("f.vsk"), binary_description(len(expected), b"f.bin"))

    def test_include_makes_the_first_piece_smaller_by_the_reserve(self):
        # data.bin has 8 characters: binary reserve 19, text reserve the description's own
        # length, 47 and the count's digits (6 pieces, 51 pieces), rounded up to whole clusters.
        for extra, size, first in [
            (["--cluster", "512"], 2048, 2048 - 512),
            (["--cluster", "16"], 1000, 1000 - 32),
            (["--cluster", "1"], 1000, 1000 - 19),
            (["--text", "--cluster", "1"], 1000, 1000 - 48),
            (["--text", "--cluster", "1"], 100, 100 - 49),
            (["--text"], 4096, 4096 - 512),
        ]:
            with self.subTest(extra=extra, size=size):
                shutil.rmtree(self.work)
                os.mkdir(self.work)
                data = data_of(5000)
                self.write("data.bin", data)
                self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "--size",
                                            str(size), *extra),
                               DONE, stdout=b"Vesk Archive Created\n")
                rest = data[first:]
                expected = [data[:first]] + [rest[i:i + size] for i in range(0, len(rest), size)]
                self.assertEqual(self.pieces("data", len(expected)), expected)
                self.assertFalse(os.path.exists(self.path("data.%03d" % (len(expected) + 1))))
                description = self.read("data.vsk")
                if extra == ["--text", "--cluster", "1"]:
                    # Disk 1 holds the first piece and the description to the byte.
                    self.assertEqual(first + len(description), size)
                if "--text" in extra:
                    self.assertEqual(description, text_description(len(expected), b"data.bin"))
                else:
                    self.assertEqual(description, binary_description(len(expected), b"data.bin"))
                if "--text" not in extra:  # the text form's estimate is two bytes short
                    self.assertLessEqual(len(description) + first, size)  # both fit on disk 1

    def test_zip_size_keeps_a_cluster_of_2048(self):
        data = data_of(100431872 - 2048 + 10, seed=7)
        self.write("big.bin", data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "--size", "zip", "-q"),
                                    DONE)
        self.assertEqual(len(self.read("big.001")), 100431872 - 2048)
        self.assertEqual(self.read("big.002"), data[100431872 - 2048:])


class ListTest(CliTestCase):
    def test_list_shows_the_stored_name_and_the_pieces_in_both_forms(self):
        self.write("src/Holiday Photos.zip", data_of(2500))
        for form in [[], ["--text"]]:
            with self.subTest(form=form):
                self.assertRun(self.run_cli("pack", "--no-checksum", "src/Holiday Photos.zip",
                                            "-o", "hol.vsk",
                                            "--size", "1K", "--no-include", "-q", "--force",
                                            *form), DONE)
                self.assertRun(self.run_cli("list", "hol.vsk"), DONE,
                               stdout=b"Holiday Photos.zip\tVesked File\nhol.001\nhol.002\n"
                                      b"hol.003\n")
                self.assertEqual(self.run_cli("list", "hol.vsk").stderr,
                                 b"vesk-cli: No checksum file (hol.vsk.sha256): unpack and verify "
                                 b"can check only the pieces' lengths, and nothing proves that a "
                                 b"piece belongs to this archive.\n")
                self.assertEqual(self.run_cli("list", "hol.vsk", "-q").stderr, b"")

    def test_names_beyond_999_pieces_and_control_characters(self):
        self.write("many.vsk", text_description(1001, b"evil\x1b[2J\tname"))
        result = self.run_cli("list", "many.vsk")
        self.assertRun(result, DONE)
        lines = result.stdout.split(b"\n")
        self.assertEqual(lines[0], b"evil?[2J?name\tVesked File")
        self.assertEqual(lines[1], b"many.001")
        self.assertEqual(lines[1000], b"many.1000")
        self.assertEqual(lines[1001], b"many.1001")
        self.assertEqual(lines[1002:], [b""])

    def test_descriptions_the_engine_refuses(self):
        damaged = b"This is not a valid vesk file, or the package is damaged"
        for name, content, message in [
            ("missing.vsk", None, b"Error opening Vesk Description File (.VSK)"),
            ("empty.vsk", b"", b"is empty"),
            ("short.vsk", b"VES", damaged),
            ("lower.vsk", b"textvesk\r\nVer=1\r\nMinVer=1\r\nFiles=1\r\nx\r\n", damaged),
            ("huge.vsk", text_description(4294967295, b"x"), damaged),
            ("trunc.vsk", b"VESK\x01\x01\x03\x00\x0a\x00rep", damaged),
            ("trunc2.vsk", b"VESK\x01", damaged),
            ("longname.vsk", b"VESK\x01\x01\x01\x00\x00\x01" + b"n" * 256, damaged),
            ("newer.vsk", b"VESK\x01\x02\x01\x00\x01\x00x",
             b"This vesk archive cannot be opened with this version.  See our website"),
            ("newer.txt", b"TEXTVESK\r\nVer=2\r\nMinVer=2\r\nFiles=1\r\nx\r\n",
             b"This archive cannot be read using this version."),
        ]:
            with self.subTest(name=name):
                if content is not None:
                    self.write(name, content)
                self.assertRun(self.run_cli("list", name), FAILED, stdout=b"",
                               stderr_has=[message])

    def test_an_archive_without_pieces_lists_nothing(self):
        self.write("none.vsk", b"TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=\r\nx\r\n")
        self.assertRun(self.run_cli("list", "none.vsk"), DONE, stdout=b"",
                       stderr_has=[b"records no pieces"])


class UsageTest(CliTestCase):
    def test_usage_errors_exit_with_2_and_say_what_is_wrong(self):
        self.write("a.bin", b"abc")
        for args, message in [
            ([], b"no command given"),
            (["frobnicate"], b"unknown command frobnicate"),
            (["--size", "1K"], b"a command comes first"),
            (["pack"], b"pack needs the file to split"),
            (["list"], b"list needs a description file"),
            (["unpack"], b"unpack needs a description file"),
            (["verify"], b"verify needs a description file"),
            (["verify", "a.vsk", "-o", "x"], b"unknown option -o"),
            (["verify", "a.vsk", "--checksum"], b"unknown option --checksum"),
            (["unpack", "a.vsk", "--checksum"], b"unknown option --checksum"),
            (["pack", "a.bin", "--checksum=yes"], b"--checksum takes no value"),
            (["pack", "a.bin", "b.bin"], b"unexpected b.bin"),
            (["pack", "a.bin", "--size"], b"--size needs a value"),
            (["pack", "a.bin", "--size", "0"], b"--size 0"),
            (["pack", "a.bin", "--size", "0K"], b"--size 0"),
            (["pack", "a.bin", "--size", "4294967296"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "4194304K"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "4096M"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "99999999999999999999999"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "12G"], b"--size takes"),
            (["pack", "a.bin", "--size", "-5"], b"--size takes"),
            (["pack", "a.bin", "--cluster", "0"], b"--cluster 0"),
            (["pack", "a.bin", "--cluster", "x"], b"--cluster takes"),
            (["pack", "a.bin", "--memory", "3"], b"--memory takes 1, 2, 4, 8 or 16"),
            (["pack", "a.bin", "--text=yes"], b"--text takes no value"),
            (["pack", "a.bin", "-o", ""], b"-o needs a file name"),
            (["pack", "a.bin", "--ignore-lengths"], b"unknown option --ignore-lengths"),
            (["pack", "a.bin", "--force=yes"], b"--force takes no value"),
            (["unpack", "a.vsk", "--memory", "3"], b"--memory takes 1, 2, 4, 8 or 16"),
            (["unpack", "a.vsk", "--ignore-lengths=1"], b"--ignore-lengths takes no value"),
            (["list", "a.vsk", "--force"], b"unknown option --force"),
            (["list", "a.vsk", "--from", "d"], b"unknown option --from"),
            (["unpack", "a.vsk", "--prompt"], b"unknown option --prompt"),
            (["unpack", "a.vsk", "--from"], b"--from needs a value"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli(*args), USAGE, stdout=b"",
                               stderr_has=[message, b"Try 'vesk-cli --help'."])
                self.assertEqual(self.tree(), before)

    def test_help_and_version(self):
        self.assertRun(self.run_cli("--version"), DONE, stdout=b"Vesk Version 1.23\n")
        for args in [["--help"], ["-h"], ["pack", "--help"], ["unpack", "x", "--help"]]:
            with self.subTest(args=args):
                result = self.run_cli(*args)
                self.assertRun(result, DONE, stdout_has=[b"Usage:", b"vesk-cli pack SOURCE"])
                self.assertEqual(result.stderr, b"")

    # The synopsis --help prints, and a value each placeholder in it stands for.
    SYNOPSIS = (
        b"Usage:\n"
        b"  vesk-cli pack SOURCE [-o DESCRIPTION] [--size floppy|zip|N|NK|NM] [--cluster N]\n"
        b"                [--text] [--no-include] [--prompt] [--force] [--ignore-space]\n"
        b"                [--no-checksum] [--whole-file-checksum] [--memory 1|2|4|8|16]\n"
        b"  vesk-cli list DESCRIPTION\n"
        b"  vesk-cli unpack DESCRIPTION [-o OUTPUT|-] [--from DIR]... [--force] [--no-prompt]\n"
        b"                [--ignore-lengths] [--no-verify] [--memory 1|2|4|8|16]\n"
        b"  vesk-cli verify DESCRIPTION [--from DIR]... [--whole-file] [--memory 1|2|4|8|16]\n"
        b"  vesk-cli --help | --version\n\n")
    VALUES = {"DESCRIPTION": "d.vsk", "floppy|zip|N|NK|NM": "5K", "N": "512",
              "1|2|4|8|16": "4", "OUTPUT|-": "out", "DIR": "dir"}

    def test_usage_shows_each_command_with_the_options_it_takes(self):
        result = self.run_cli("--help")
        self.assertTrue(result.stdout.startswith(self.SYNOPSIS), result.stdout)
        self.assertIn(b"(default floppy,\n         1,457,664 bytes; zip is 100,431,872)",
                      result.stdout)
        # Every option shown for a command is taken by it: the --help after it
        # is reached only when the option (and its value) was read without fault.
        synopsis = self.SYNOPSIS.decode().replace("\n                ", " ")
        for line in synopsis.splitlines()[1:5]:
            words = line.split()
            command, items = words[1], " ".join(words[3:])
            if not items:
                continue  # list takes no option of its own
            for item in items.replace("]...", "]").strip("[]").split("] ["):
                option, _, placeholder = item.partition(" ")
                args = [command, "x", option] + ([self.VALUES[placeholder]] if placeholder else [])
                with self.subTest(args=args):
                    self.assertRun(self.run_cli(*args, "--help"), DONE,
                                   stdout_has=[b"Usage:"])

    def test_size_units_and_equals_form(self):
        self.write("a.bin", data_of(5 * 1024 + 1))
        for args, first in [(["--size", "5K"], 5120), (["--size=5k"], 5120),
                            (["--size", "5121"], 5121), (["--size", "floppy"], 5121)]:
            with self.subTest(args=args):
                self.assertRun(self.run_cli("pack", "--no-checksum", "a.bin", "--no-include",
                                            "-q", "--force",
                                            *args), DONE)
                self.assertEqual(len(self.read("a.001")), first)


class RefusalTest(CliTestCase):
    def test_pack_refusals_write_nothing(self):
        self.write("data.bin", data_of(5000))
        self.write("empty.bin", b"")
        self.write("many.bin", data_of(65536))
        self.write("x.001", data_of(10))
        self.write("n" * 100 + ".bin", data_of(10))  # a name of 104 bytes
        self.write("two\nlines.bin", data_of(10))
        os.mkdir(self.path("adir"))
        for args, message in [
            (["missing.bin"], said(b"missing.bin: No such file or directory",
                                   b"missing.bin: File not found")),
            (["adir", "-o", "a.vsk"], said(b"adir: Is a directory",
                                           b"adir: Not a regular file (a folder)")),
            (["empty.bin"], b"empty.bin is empty"),
            (["data.bin", "--size", "512"], b"choose a larger --size, a smaller --cluster, or"),
            (["data.bin", "--size", "19", "--cluster", "1"], b"no room beside the 19 bytes"),
            (["many.bin", "--size", "1", "--no-include"], b"more than 65,535 pieces"),
            (["x.001", "-o", "x.vsk"], b"would replace x.001"),
            (["data.bin", "-o", "data.bin"], b"would replace data.bin"),
            (["data.bin", "-o", "data.001"], b"over one of its own pieces"),
            (["n" * 100 + ".bin", "-o", "n.vsk", "--text"], b"drop --text to write the binary"),
            (["two\nlines.bin", "-o", "t.vsk", "--text"], b"drop --text to write the binary"),
            (["data.bin", "-o", "nodir/"], b"-o nodir/: the folder nodir does not exist"),
            (["data.bin", "-o", "nodir//"], b"the folder nodir does not exist"),
            (["data.bin", "-o", "x.001/"], b"the folder x.001 is not a folder"),
        ]:
            with self.subTest(args=args):
                if "\n" in args[0]:
                    self.skip_under_wine("a Windows file name holds no line feed")
                before = self.tree()
                self.assertRun(self.run_cli("pack", "--no-checksum", *args), FAILED, stdout=b"",
                               stderr_has=[message, b"Nothing was written.",
                                           b"Error Creating Vesk Archive"])
                self.assertEqual(self.tree(), before)
        # The same names pack in the binary form, and read back whole.
        for name in ["n" * 100 + ".bin", "two\nlines.bin"]:
            with self.subTest(binary=name):
                if "\n" in name:
                    self.skip_under_wine("a Windows file name holds no line feed")
                self.assertRun(self.run_cli("pack", "--no-checksum", name, "-o", "b.vsk",
                                            "--force", "-q"), DONE)
                self.assertRun(self.run_cli("unpack", "b.vsk", "-o", "back.bin", "--force"), DONE)
                self.assertEqual(self.read("back.bin"), self.read(name))

    def test_a_trailing_separator_names_a_folder(self):
        data = data_of(3000)
        self.write("photos.tar", data)
        os.mkdir(self.path("disk"))
        for spelling in ["disk/", "disk//", self.path("disk") + "/"]:
            with self.subTest(spelling=spelling):
                self.assertRun(self.run_cli("pack", "--no-checksum", "photos.tar", "-o", spelling,
                                            "--size", "2K",
                                            "--force"), DONE, stdout=b"Vesk Archive Created\n")
                self.assertEqual(sorted(os.listdir(self.path("disk"))),
                                 ["photos.001", "photos.002", "photos.vsk"])
                self.assertEqual(self.read("disk/photos.vsk"), binary_description(2, b"photos.tar"))
                os.mkdir(self.path("out"))
                self.assertRun(self.run_cli("unpack", "disk/photos.vsk", "-o", "out/"), DONE)
                self.assertEqual(os.listdir(self.path("out")), ["photos.tar"])
                self.assertEqual(self.read("out/photos.tar"), data)
                shutil.rmtree(self.path("out"))

    def test_a_piece_that_cannot_be_created_keeps_the_pieces_before_it(self):
        # The stem leaves room for .001 to .999 but not for .1000 in a 255-byte name.
        stem = "s" * 251
        data = data_of(1000)
        self.write("one.bin", data)
        result = self.run_cli("pack", "--no-checksum", "one.bin", "-o", stem + ".vsk", "--size",
                              "1",
                              "--no-include")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            stem.encode() + b".1000: File name too long; choose a shorter description "
            b"name with -o", b"no description was written", b"Vesk Archive Aborted"])
        self.assertEqual(b"".join(self.pieces(stem, 999)), data[:999])
        self.assertEqual(len(os.listdir(self.work)), 1 + 999)
        self.assertNoTemporaries()
        # A folder that is not there fails at the first piece, with the system's reason.
        before = self.tree()
        self.assertRun(self.run_cli("pack", "--no-checksum", "one.bin", "-o", "nodir/x.vsk"),
                                    FAILED, stdout=b"",
                       stderr_has=[b"nodir/x.001: cannot be created. " + NO_FOLDER,
                                   b"Nothing was written.", b"Vesk Archive Aborted"])
        self.assertEqual(self.tree(), before)

    def test_a_description_that_cannot_be_created_fails(self):
        # The pieces' names fit in 255 bytes, the description's does not.
        stem = "s" * 250
        data = data_of(3000)
        self.write("a.bin", data)
        for form in [[], ["--text"]]:
            with self.subTest(form=form):
                self.assertRun(self.run_cli("pack", "--no-checksum", "a.bin", "-o",
                                            stem + ".vskxx", "--size",
                                            "2K", "--force", *form), FAILED, stdout=b"",
                               stderr_has=[b"File name too long; choose a shorter description "
                                           b"name with -o",
                                           b"The pieces are written, the description is not.",
                                           b"Error Creating Vesk Archive"])
                self.assertEqual(b"".join(self.pieces(stem, 2)), data)
                self.assertEqual(sorted(os.listdir(self.work)),
                                 ["a.bin", stem + ".001", stem + ".002"])

    @linux_only("Wine cannot start within an address-space limit (ulimit -v)")
    def test_memory_that_cannot_be_had(self):
        if SANITIZED:
            self.skipTest("an address-space limit does not suit the sanitizers")
        self.write("a.bin", data_of(100))

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (16 << 20, 16 << 20))

        ok = self.run_cli("pack", "--no-checksum", "a.bin", "--size", "16M", "--memory", "1",
                          "-q", limit=limit)
        self.assertEqual(ok.returncode, DONE, ok.stderr)  # the limit leaves room for 1 MB...
        os.remove(self.path("a.001"))
        os.remove(self.path("a.vsk"))
        result = self.run_cli("pack", "--no-checksum", "a.bin", "--size", "64M", "--memory", "16",
                              limit=limit)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[  # ...but not for 16 MB
            b"Unable to allocate memory for a transfer buffer of 16 MB; give a smaller --memory.",
            b"Nothing was written.", b"Vesk Archive Aborted"])
        self.assertNotIn(b"settings", result.stderr)  # the command line has none
        self.assertEqual(os.listdir(self.work), ["a.bin"])

        # unpack has the same choice: a piece of 17 MB takes a 16 MB buffer.
        with open(self.path("big.bin"), "wb") as f:
            f.truncate(17 << 20)
            f.seek(5 << 20)
            f.write(b"middle")
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "--size", "20M", "-q"),
                                    DONE)
        self.write("out.bin", b"earlier output")
        result = self.run_cli("unpack", "big.vsk", "-o", "out.bin", "--force", "--memory", "16",
                              limit=limit)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"Unable to allocate memory for a transfer buffer of 16 MB; give a smaller --memory.",
            b"out.bin was kept as it was.", b"Errors Unpacking Vesk Archive"])
        self.assertEqual(self.read("out.bin"), b"earlier output")
        self.assertNoTemporaries()
        result = self.run_cli("unpack", "big.vsk", "-o", "out.bin", "--force", "--memory", "1",
                              limit=limit)
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out.bin"), self.read("big.bin"))

    def test_unpack_refusals(self):
        data = data_of(3000)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "1K"), FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "1K", "-q"),
                       DONE)
        os.mkdir(self.path("other"))
        os.rename(self.path("arch/d.004"), self.path("other/d.004"))  # its only copy
        self.write("none.vsk", b"TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=0\r\nx\r\n")
        for args, messages in [
            (["none.vsk"], [b"records no pieces"]),
            (["arch/d.vsk"], [b"d.bin already exists and was left as it is; give --force"]),
            # A piece's name is refused whether or not --force is given: --force would not help.
            (["arch/d.vsk", "-o", "arch/d.002"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "arch/d.002", "--force"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "arch/d.vsk", "--force"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "arch/D.003", "--force"], [b"would replace the description"]),
            # The name of a piece that is not there yet, beside the description or in --from.
            (["arch/d.vsk", "-o", "arch/d.004"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "other/d.004", "--from", "other", "--force"],
             [b"in a --from directory); choose another -o."]),
            (["arch/d.vsk", "-o", "other/d.001", "--from", "other/"],
             [b"would replace the description"]),
            (["arch/d.vsk", "-o", "nodir/out.bin"],
             [b"vesk-cli: Error creating output file.\nvesk-cli: " + NO_FOLDER + b"\n",
              b"nodir/out.bin: cannot be created. " + NO_FOLDER + b"; choose another -o.",
              b"Nothing was written: nodir/out.bin was not created."]),
            (["arch/d.vsk", "-o", "nodir/"],
             [b"-o nodir/: the folder nodir does not exist; create it first"]),
            (["missing.vsk"], [b"Error opening Vesk Description File (.VSK)",
                               b"missing.vsk: " + NO_FILE]),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli("unpack", *args), FAILED, stdout=b"",
                               stderr_has=messages + [b"Errors Unpacking Vesk Archive"])
                self.assertEqual(self.tree(), before)

    def test_an_output_at_the_checksum_files_name_is_refused_even_with_force(self):
        # A file stored as photos.vsk.sha256 would be unpacked, by default, over the
        # archive's own checksum file beside the description.
        data = data_of(9000, seed=9)
        self.write("src/photos.vsk.sha256", data)
        self.assertRun(self.run_cli("pack", "src/photos.vsk.sha256", "-o", "photos.vsk",
                                    "--size", "4K", "--checksum", "-q"), DONE)
        checksums = self.read("photos.vsk.sha256")
        for args in [["--force"], ["-o", "PHOTOS.VSK.SHA256", "--force"],
                     ["-o", "src/../photos.vsk.sha256"]]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli("unpack", "photos.vsk", *args), FAILED, stdout=b"",
                               stderr_has=[b"would replace the description, its checksum file "
                                           b"or one of its pieces",
                                           b"Errors Unpacking Vesk Archive"])
                self.assertEqual(self.tree(), before)
                self.assertEqual(self.read("photos.vsk.sha256"), checksums)
        self.assertRun(self.run_cli("verify", "photos.vsk"), DONE)
        self.assertRun(self.run_cli("unpack", "photos.vsk", "-o", "back.bin"), DONE)
        self.assertEqual(self.read("back.bin"), data)

    @linux_only("Windows has no POSIX modes, and Wine takes a Linux link for its target")
    def test_force_replaces_an_existing_output_and_keeps_its_mode(self):
        data = data_of(3000)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "1K", "-q"), DONE)
        self.write("out.bin", b"old content that is longer than nothing" * 200)
        os.chmod(self.path("out.bin"), 0o600)
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "out.bin", "--force"), DONE)
        self.assertEqual(self.read("out.bin"), data)
        self.assertEqual(self.mode("out.bin"), 0o600)
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "new.bin"), DONE)
        self.assertEqual(self.mode("new.bin"), 0o644)  # 0666 less the umask 022
        # A link at the output's name is replaced; what it points to is not touched.
        self.write("keep/target.txt", b"not to be touched")
        os.symlink("keep/target.txt", self.path("link.bin"))
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "link.bin", "--force"), DONE)
        self.assertFalse(os.path.islink(self.path("link.bin")))
        self.assertEqual(self.read("link.bin"), data)
        self.assertEqual(self.read("keep/target.txt"), b"not to be touched")
        self.assertNoTemporaries()


class PackReplaceTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(5000)  # three pieces at --size 2K
        self.write("data.bin", self.data)
        self.write("other/keep.txt", b"a file of the user's own")

    def pack(self, *extra, stdin=b""):
        return self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K", *extra,
                            stdin=stdin)

    def assertPacked(self):
        self.assertEqual(self.read("data.vsk"), binary_description(3, b"data.bin"))
        self.assertEqual(b"".join(self.pieces("data", 3)), self.data)
        for name in ["data.vsk", "data.001", "data.002", "data.003"]:
            self.assertTrue(stat.S_ISREG(os.lstat(self.path(name)).st_mode), name)
        self.assertEqual(self.read("other/keep.txt"), b"a file of the user's own")
        self.assertNoTemporaries()

    PLANTS = [
        # what lies where pack would write, the first named, how many
        ({"data.vsk": b"an old description"}, b"./data.vsk already exists;", None),
        ({"data.002": b"a user's own file"}, b"./data.002 already exists;", None),
        ({"data.001": ("link", "other/keep.txt")}, b"./data.001 already exists;", None),
        ({"data.003": ("link", "data.vsk")}, b"./data.003 already exists;", None),
        ({"data.002": ("link", "/nonexistent/dir/file")}, b"./data.002 already exists;", None),
        ({"data.vsk": b"old", "data.001": b"1", "data.003": b"3"},
         b"3 of the files this run would write already exist, the first being ./data.vsk;", 3),
    ]

    def plant(self, files):
        for name, what in files.items():
            if isinstance(what, tuple):
                os.symlink(what[1], self.path(name))
            else:
                self.write(name, what)

    def test_existing_files_are_refused_before_anything_is_written(self):
        for files, message, many in self.PLANTS:
            with self.subTest(files=files):
                if any(isinstance(what, tuple) for what in files.values()):
                    # Windows finds a link to a file that is missing missing itself.
                    self.skip_under_wine("Wine takes a Linux link for what it points to")
                for name in os.listdir(self.work):
                    if name.startswith("data.") and name != "data.bin":
                        os.remove(self.path(name))
                self.plant(files)
                before = self.tree()
                result = self.pack()
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    message, b"nothing was written. Give --force to replace " +
                    (b"them" if many else b"it") + b", or choose another description name "
                    b"with -o.", b"Error Creating Vesk Archive"])
                self.assertEqual(self.tree(), before)

    def test_force_replaces_files_and_links_but_never_what_a_link_points_to(self):
        for files, _, _ in self.PLANTS:
            with self.subTest(files=files):
                for name in os.listdir(self.work):
                    if name.startswith("data.") and name != "data.bin":
                        os.remove(self.path(name))
                self.plant(files)
                self.assertRun(self.pack("--force"), DONE, stdout=b"Vesk Archive Created\n")
                self.assertPacked()
                self.assertFalse(os.path.exists("/nonexistent"))

    @linux_only("Windows has no POSIX modes")
    def test_a_replaced_piece_keeps_its_mode_and_a_new_one_takes_the_umask(self):
        self.write("data.002", b"old piece")
        os.chmod(self.path("data.002"), 0o640)
        self.assertRun(self.pack("--force"), DONE)
        self.assertPacked()
        self.assertEqual([self.mode(n) for n in ["data.001", "data.002", "data.003", "data.vsk"]],
                         [0o644, 0o640, 0o644, 0o644])

    def test_packing_over_a_larger_archive_removes_its_extra_pieces_and_names_strays(self):
        self.write("big.bin", data_of(9000, seed=3))
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "-o", "data.vsk",
                                    "--size", "2K", "-q"),
                       DONE)
        self.assertEqual(len([n for n in os.listdir(self.work) if n.startswith("data.0")]), 5)
        self.write("data.009", b"not a piece of either archive")
        result = self.pack("--force")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n", stderr_has=[
            b"warning: data.009 in . has a piece name beyond this archive's 3 pieces; left as it "
            b"was, not part of the archive."])
        self.assertPacked()
        self.assertFalse(os.path.exists(self.path("data.004")))  # the old archive's pieces go
        self.assertFalse(os.path.exists(self.path("data.005")))
        self.assertEqual(self.read("data.009"), b"not a piece of either archive")
        self.assertRun(self.run_cli("unpack", "data.vsk", "-o", "back.bin"), DONE)
        self.assertEqual(self.read("back.bin"), self.data)

    def test_prompt_asks_about_a_file_on_the_inserted_disk(self):
        for answer, status in [(b"y\n", DONE), (b"n\n", CANCELLED), (b"", CANCELLED),
                               (b"maybe\nY\n", DONE)]:
            with self.subTest(answer=answer):
                for name in os.listdir(self.work):
                    if name.startswith("data.") and name != "data.bin":
                        os.remove(self.path(name))
                self.write("data.002", b"a user's own file")
                # Disk 1 and disk 2 are inserted, then the question about data.002.
                result = self.pack("--prompt", stdin=b"\n\n" + answer + b"\n\n")
                self.assertIn(b"./data.002 is already on this disk.\nReplace it? Enter y to "
                              b"replace it, n to cancel: ", result.stderr)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == DONE:
                    self.assertPacked()
                    self.assertEqual(result.stdout, b"Vesk Archive Created\n")
                else:
                    self.assertIn(b"./data.002 was left as it is; the pieces this run wrote were "
                                  b"removed", result.stderr)
                    self.assertIn(b"Vesk Archive Aborted", result.stderr)
                    self.assertEqual(sorted(os.listdir(self.work)),
                                     ["data.002", "data.bin", "other"])
                    self.assertEqual(self.read("data.002"), b"a user's own file")
                    self.assertNoTemporaries()

    def test_prompt_asks_about_an_earlier_description_on_disk_1(self):
        self.write("data.vsk", binary_description(7, b"older.bin"))
        self.write("data.007", b"piece 7 of the older archive")
        result = self.pack("--prompt", stdin=b"\nn\n")
        self.assertRun(result, CANCELLED, stdout=b"", stderr_has=[
            b"./data.vsk is already on this disk: the description of an earlier archive.\n"
            b"Replace that archive? Enter y to replace it, n to cancel: ",
            b"./data.vsk was left as it is; nothing was written."])
        self.assertEqual(self.read("data.vsk"), binary_description(7, b"older.bin"))
        self.assertEqual(self.read("data.007"), b"piece 7 of the older archive")
        self.assertFalse(os.path.exists(self.path("data.001")))
        result = self.pack("--prompt", stdin=b"\ny\n\n\n\n")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertPacked()
        self.assertFalse(os.path.exists(self.path("data.007")))  # the older archive's piece


class UnpackDamageTest(CliTestCase):
    """Damaged or missing pieces: the run fails, and no output, or the earlier one, is left."""

    def setUp(self):
        super().setUp()
        self.data = data_of(7000)
        self.write("d.bin", self.data)
        # Four pieces: 2048 each, the last 856.
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "2K",
                                    "--no-include", "-q"), FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "2K",
                                    "--no-include", "-q"), DONE)

    def damage(self, how):
        piece = self.path("arch/d.002")
        if how == "missing":
            os.remove(piece)
        elif how == "folder":
            os.remove(piece)
            os.mkdir(piece)
        elif how == "fifo":
            os.remove(piece)
            os.mkfifo(piece)
        elif how == "short":
            os.truncate(piece, 1000)
        elif how == "empty":
            os.truncate(self.path("arch/d.001"), 0)
        elif how == "middle short":
            os.truncate(self.path("arch/d.003"), 2047)
        elif how == "last long":
            with open(self.path("arch/d.004"), "ab") as f:
                f.write(b"x" * 2000)

    DAMAGE = [
        ("missing", [b"Piece d.002 not found (looked in arch); give its directory with --from."]),
        ("folder", [b"arch/d.002: " + said(b"Is a directory", b"Not a regular file (a folder)") +
                    b"; the piece is there but cannot be read.",
                    b"No readable copy of piece d.002 (looked in arch)"]),
        # Windows takes a FIFO for a pipe.
        ("fifo", [b"arch/d.002: Not a regular file (" + said(b"a FIFO", b"a pipe") + b"); the "
                  b"piece is there but cannot be read.", b"No readable copy of piece d.002"]),
        ("short", [b"d.001 is 2,048 bytes long, but d.002 only 1,000 bytes: d.002 is probably "
                   b"cut short. If the pieces are right, give --ignore-lengths to join them as "
                   b"they are."]),
        ("empty", [b"d.001 is empty: a piece always holds some bytes."]),
        ("middle short", [b"d.002 is 2,048 bytes long, but d.003 only 2,047 bytes: d.003 is "
                          b"probably cut short."]),
        ("last long", [b"d.004 is 2,856 bytes long, but d.002 only 2,048 bytes: d.002 is "
                       b"probably cut short."]),
    ]

    def test_a_failed_unpack_leaves_no_output_or_the_earlier_one(self):
        for how, messages in self.DAMAGE:
            for earlier in [None, b"the earlier output, kept byte for byte"]:
                with self.subTest(how=how, earlier=earlier):
                    shutil.rmtree(self.path("arch"))
                    os.mkdir(self.path("arch"))
                    self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o",
                                                "arch/d.vsk", "--size",
                                                "2K", "--no-include", "-q"), DONE)
                    self.damage(how)
                    extra = []
                    if earlier:
                        self.write("out.bin", earlier)
                        os.chmod(self.path("out.bin"), 0o600)
                        extra = ["--force"]
                    elif os.path.exists(self.path("out.bin")):
                        os.remove(self.path("out.bin"))
                    before = self.tree()
                    result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", *extra,
                                          timeout=20)
                    left = (b"out.bin was kept as it was." if earlier
                            else b"Nothing was written: out.bin was not created.")
                    self.assertRun(result, FAILED, stdout=b"", stderr_has=messages + [
                        left, b"Errors Unpacking Vesk Archive"])
                    self.assertEqual(self.tree(), before)  # no temporary, out.bin as it was

    def test_ignore_lengths_joins_the_pieces_as_they_are(self):
        for how in ["short", "middle short", "last long"]:
            with self.subTest(how=how):
                shutil.rmtree(self.path("arch"))
                os.mkdir(self.path("arch"))
                self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                            "--size", "2K",
                                            "--no-include", "-q"), DONE)
                self.damage(how)
                self.assertRun(self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--force",
                                            "--ignore-lengths"), DONE,
                               stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(self.read("out.bin"), b"".join(self.pieces("d", 4, "arch")))

    def test_a_piece_beyond_the_recorded_count_is_warned_about(self):
        # A hand-written description that records one piece too few.
        self.write("arch/d.vsk", binary_description(3, b"d.bin"))
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n", stderr_has=[
            b"warning: arch/d.004 lies beside the last piece, but the description records only "
            b"3 pieces: it may record too few, and the joined file may lack its end. out.bin is "
            b"kept."])
        self.assertEqual(self.read("out.bin"), self.data[:3 * 2048])
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "out2.bin", "-q")
        self.assertRun(result, DONE, stdout=b"", stderr_has=[b"warning: arch/d.004 lies beside"])
        self.write("arch/d.vsk", binary_description(4, b"d.bin"))
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "whole.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(result.stderr, b"")


class StandardOutputTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(7000)
        self.write("d.bin", self.data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "2K",
                                    "--no-include", "-q"), DONE)

    def test_the_joined_bytes_go_to_standard_output_and_the_words_to_standard_error(self):
        before = self.tree()
        result = self.run_cli("unpack", "d.vsk", "-o", "-")
        self.assertRun(result, DONE, stdout=self.data)
        self.assertEqual(result.stderr, b"Vesk Archive Unpacked\n")
        result = self.run_cli("unpack", "d.vsk", "-o", "-", "-q")
        self.assertRun(result, DONE, stdout=self.data)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(self.tree(), before)  # no file, no temporary
        # Into tar, the natural use.
        os.mkdir(self.path("t"))
        self.write("t/inner.txt", b"inside the tar")
        subprocess.run(["tar", "cf", "../t.tar", "inner.txt"], cwd=self.path("t"), check=True)
        self.assertRun(self.run_cli("pack", "--no-checksum", "t.tar", "--size", "4K", "-q"), DONE)
        os.mkdir(self.path("x"))
        unpack = " ".join("'%s'" % word
                          for word in cli_command("unpack", "../t.vsk", "-o", "-", "-q"))
        piped = subprocess.run(unpack + " | tar xf -", shell=True, cwd=self.path("x"),
                               env=self.env, capture_output=True, timeout=60)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(self.read("x/inner.txt"), b"inside the tar")

    def test_a_failure_says_whether_bytes_went_out(self):
        for missing, stdout, message in [
            ("d.001", b"", b"Nothing was written to standard output."),
            ("d.003", self.data[:4096],
             b"4096 bytes of the joined file went to standard output before this; they are not "
             b"the whole file, so discard them."),
        ]:
            with self.subTest(missing=missing):
                os.rename(self.path(missing), self.path("aside"))
                result = self.run_cli("unpack", "d.vsk", "-o", "-")
                os.rename(self.path("aside"), self.path(missing))
                self.assertRun(result, FAILED, stdout=stdout, stderr_has=[
                    b"Piece " + missing.encode() + b" not found", message,
                    b"Errors Unpacking Vesk Archive"])
                self.assertNotIn(b"Vesk Archive Unpacked", result.stderr)

    def test_a_reader_that_goes_away_is_a_failure_said_on_standard_error(self):
        self.write("big.bin", data_of(3 << 20, seed=2))
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "--size", "1M", "-q"),
                                    DONE)
        proc = subprocess.Popen(cli_command("unpack", "big.vsk", "-o", "-"), cwd=self.work,
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.stdout.read(10), data_of(3 << 20, seed=2)[:10])
        proc.stdout.close()
        err = proc.stderr.read()
        proc.stderr.close()
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, FAILED, err)
        self.assertIn(b"vesk-cli: standard output: " + said(b"Broken pipe", b"Pipe not connected"),
                      err)
        self.assertIn(b"standard output before this", err)
        self.assertIn(b"Errors Unpacking Vesk Archive", err)

    def test_standard_output_that_is_a_file_of_the_archive_is_refused(self):
        os.mkdir(self.path("aside"))
        os.rename(self.path("d.003"), self.path("aside/d.003"))
        for target, extra in [("d.002", []), ("d.vsk", []), ("aside/d.003", ["--from", "aside"])]:
            with self.subTest(target=target):
                before = self.tree()
                with open(self.path(target), "ab") as appended:  # as >> would
                    result = subprocess.run(cli_command("unpack", "d.vsk", "-o", "-", *extra),
                                            cwd=self.work, env=self.env, stdout=appended,
                                            stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, FAILED)
                self.assertIn(b"Standard output is ", result.stderr)
                self.assertIn(b", a file of this archive: joining into it would destroy it. "
                              b"Send standard output elsewhere.", result.stderr)
                self.assertEqual(self.tree(), before)

    @linux_only("a Linux terminal is no Windows console")
    def test_a_terminal_is_not_given_the_bytes(self):
        master, slave = pty.openpty()
        proc = subprocess.run(cli_command("unpack", "d.vsk", "-o", "-"), cwd=self.work,
                              env=self.env, stdout=slave, stderr=subprocess.PIPE, timeout=60)
        os.close(slave)
        os.close(master)
        self.assertEqual(proc.returncode, FAILED)
        self.assertIn(b"Standard output is a terminal; send it into a program or a file, or give "
                      b"-o a file name.", proc.stderr)


@linux_only("Windows has no FIFOs or Unix sockets")
class FifoTest(CliTestCase):
    """A FIFO is never opened to wait for a writer, and never written or replaced."""

    def test_a_fifo_is_refused_at_once_wherever_it_lies(self):
        self.write("data.bin", data_of(5000))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "arch/d.vsk",
                                    "--size", "2K"),
                       FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "arch/d.vsk",
                                    "--size", "2K", "-q"),
                       DONE)
        os.mkfifo(self.path("fifo"))
        os.mkfifo(self.path("f.vsk"))
        os.mkfifo(self.path("data.002"))
        os.mkfifo(self.path("out.bin"))
        not_a_file = b"Not a regular file (a FIFO)"
        for args, messages, status_text in [
            (["pack", "--no-checksum", "fifo"], [b"fifo: " + not_a_file],
              b"Error Creating Vesk Archive"),
            (["pack", "--no-checksum", "data.bin", "-o", "f.vsk", "--force"],
             [b"f.vsk: " + not_a_file + b"; only a file or a link is replaced. Move it away, or "
              b"choose another description name with -o.", b"Nothing was written."],
             b"Error Creating Vesk Archive"),
            (["pack", "--no-checksum", "data.bin", "--size", "2K", "--force"],
             [b"./data.002: " + not_a_file, b"Nothing was written."],
             b"Error Creating Vesk Archive"),
            (["list", "fifo"], [b"Error opening Vesk Description File (.VSK)",
                                b"fifo: " + not_a_file], None),
            (["unpack", "fifo"], [b"Error opening Vesk Description File (.VSK)",
                                  b"fifo: " + not_a_file], b"Errors Unpacking Vesk Archive"),
            (["unpack", "arch/d.vsk", "-o", "out.bin", "--force"],
             [b"out.bin: " + not_a_file + b"; only a file or a link is replaced. Give -o the "
              b"name of a file, or a name not yet taken."], b"Errors Unpacking Vesk Archive"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                result = self.run_cli(*args, timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=messages)
                if status_text:
                    self.assertIn(status_text, result.stderr)
                self.assertEqual(self.tree(), before)  # every FIFO still a FIFO, nothing new

    def test_a_socket_at_the_output_name_is_refused(self):
        self.write("data.bin", data_of(100))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-q"), DONE)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(server.close)
        server.bind(self.path("sock.bin"))
        before = self.tree()
        result = self.run_cli("unpack", "data.vsk", "-o", "sock.bin", "--force")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"sock.bin: Not a regular file (a socket)", b"Give -o the name of a file"])
        self.assertEqual(self.tree(), before)


class ListOutputTest(CliTestCase):
    def test_standard_output_that_cannot_be_written_is_said(self):
        self.write("many.vsk", text_description(1001, b"big.bin"))
        self.write("one.vsk", binary_description(1, b"x"))
        for name in ["many.vsk", "one.vsk"]:
            with self.subTest(name=name):
                # Only written through this redirection; /dev/full itself is never replaced.
                with open("/dev/full", "wb") as full:
                    result = subprocess.run(cli_command("list", name), cwd=self.work, env=self.env,
                                            stdout=full, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, FAILED)
                self.assertEqual(result.stderr, b"vesk-cli: standard output: No space left on "
                                                b"device; the list could not be written in full.\n")

    @linux_only("Windows has no SIGPIPE")
    def test_a_reader_that_stops_early_ends_the_list_quietly(self):
        self.write("many.vsk", text_description(65535, b"big.bin"))
        proc = subprocess.Popen(cli_command("list", "many.vsk"), cwd=self.work, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.stdout.readline(), b"big.bin\tVesked File\n")
        proc.stdout.close()
        err = proc.stderr.read()
        proc.stderr.close()
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, -signal.SIGPIPE)
        self.assertEqual(err, b"")


@linux_only("signals are Linux's; Ctrl+C is a console's")
class InterruptTest(CliTestCase):
    """A signal mid-run removes the file being written and ends with 128 plus its number."""

    SIGNALS = [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129),
               (signal.SIGQUIT, 131)]
    SIZE = 256 << 20  # long enough to be caught while its pieces are written

    def setUp(self):
        super().setUp()
        with open(self.path("big.bin"), "wb") as f:  # sparse, but every byte is written out
            f.truncate(self.SIZE)
            f.seek(self.SIZE // 3)
            f.write(b"a few bytes that are not zero")

    def interrupt(self, args, growing, sig):
        """Starts vesk-cli, waits until a temporary whose name starts with growing has bytes,
        freezes the run there, sends sig and lets it go on; returns the exit status."""
        proc = subprocess.Popen(cli_command(*args), cwd=self.work, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        folder = self.work
        deadline = time.monotonic() + 60
        seen = None
        while seen is None and time.monotonic() < deadline and proc.poll() is None:
            for entry in os.scandir(folder):
                if entry.name.startswith(growing) and PARTIAL in entry.name:
                    try:
                        if entry.stat().st_size > 0:
                            seen = entry.path
                    except FileNotFoundError:
                        pass
            if seen is None:
                time.sleep(0.001)
        self.assertIsNotNone(seen, "no growing temporary seen; the run ended with %r"
                             % (proc.poll(),))
        proc.send_signal(signal.SIGSTOP)
        time.sleep(0.05)  # stopped for certain
        present = [e.name for e in os.scandir(folder) if PARTIAL in e.name]
        proc.send_signal(sig)
        proc.send_signal(signal.SIGCONT)
        out, err = proc.communicate(timeout=60)
        self.assertTrue(present, "the run was past its temporary when it was stopped")
        return proc.returncode, out, err

    def test_unpack_interrupted_keeps_the_earlier_output(self):
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "--size", "64M", "-q"),
                                    DONE)
        pieces = self.tree()
        for sig, status in self.SIGNALS:
            with self.subTest(signal=sig):
                self.write("out.bin", b"the earlier output")
                os.chmod(self.path("out.bin"), 0o640)
                code, out, err = self.interrupt(
                    ["unpack", "big.vsk", "-o", "out.bin", "--force", "--memory", "1"],
                    ".out.bin" + PARTIAL, sig)
                self.assertEqual(code, status, err)
                self.assertEqual(out, b"")
                self.assertNotIn(b"Vesk Archive Unpacked", err)
                self.assertEqual(self.read("out.bin"), b"the earlier output")
                self.assertEqual(self.mode("out.bin"), 0o640)
                self.assertNoTemporaries()
                after = self.tree()
                del after["work/out.bin"]
                self.assertEqual(after, pieces)  # the pieces untouched

    def test_pack_interrupted_leaves_no_partial_piece_and_no_description(self):
        for sig, status in self.SIGNALS:
            with self.subTest(signal=sig):
                for name in os.listdir(self.work):
                    if name != "big.bin":
                        os.remove(self.path(name))
                code, out, err = self.interrupt(
                    ["pack", "--no-checksum", "big.bin", "--size", "32M", "--memory", "1"],
                     ".big.00", sig)
                self.assertEqual(code, status, err)
                self.assertEqual(out, b"")
                self.assertNoTemporaries()
                names = sorted(os.listdir(self.work))
                self.assertNotIn("big.vsk", names)
                # Whatever pieces were complete are whole: the first smaller by the room kept
                # for the description, the others their full 32 MiB.
                for name in names:
                    if name != "big.bin":
                        full = (32 << 20) - (512 if name == "big.001" else 0)
                        self.assertEqual(os.path.getsize(self.path(name)), full, name)


class OneRunTest(CliTestCase):
    """Two runs on one archive at once: the one that comes second stops before it writes, and
    what the first wrote is whole. The file layer's delay seam makes the first one slow."""

    SIZE = 8 << 20  # two pieces of 4 MiB, each written in four parts

    def setUp(self):
        super().setUp()
        self.first = data_of(self.SIZE, seed=1)
        self.second = data_of(self.SIZE, seed=2)
        self.write("first.bin", self.first)
        self.write("second.bin", self.second)

    def start_slow(self, *args):
        """Starts vesk-cli with every transfer slowed down; waits until a temporary of it has
        bytes and gives the process and that temporary's name."""
        env = dict(self.env, VESK_TEST_DELAY_PER_TRANSFER_US="20000")
        before = set(os.listdir(self.work))
        proc = subprocess.Popen(cli_command(*args, "--memory", "1"), cwd=self.work, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.addCleanup(lambda: proc.poll() is None or proc.communicate())
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and proc.poll() is None:
            for name in set(os.listdir(self.work)) - before:
                try:
                    if PARTIAL in name and os.path.getsize(self.path(name)) > 0:
                        return proc, name
                except FileNotFoundError:
                    pass
            time.sleep(0.005)
        self.fail("no temporary of %r seen; it ended with %r" % (args, proc.poll()))

    def archive_files(self, base):
        return {name: self.read(name) for name in os.listdir(self.work)
                if name.startswith(base + ".")}

    def test_a_pack_over_an_archive_being_packed_is_refused_and_the_first_unpacks(self):
        slow, _ = self.start_slow("pack", "first.bin", "-o", "x.vsk", "--size", "4M")
        refused = self.run_cli("pack", "second.bin", "-o", "X.VSK", "--force", "--size", "4M")
        self.assertRun(refused, FAILED, stderr_has=[
            b"X.VSK: another Vesk run is writing this archive. Wait until that run has ended",
            b"Nothing was written."])
        # An unpack or a verify reads nothing of it meanwhile: the description may be the
        # earlier archive's, or not there yet.
        for command in ("unpack", "verify"):
            with self.subTest(command=command):
                self.assertRun(self.run_cli(command, "x.vsk"), FAILED, stderr_has=[
                    b"x.vsk: another Vesk run is writing this archive. Wait until that run has "
                    b"ended, then " + command.encode() + b" again."])
        # No output of theirs was begun: no temporary of first.bin, name by name.
        self.assertEqual([n for n in os.listdir(self.work) if "first.bin." in n], [])
        out, err = slow.communicate(timeout=120)
        self.assertEqual(slow.returncode, DONE, err)
        self.assertRun(self.run_cli("unpack", "x.vsk", "-o", "joined.bin"), DONE)
        self.assertEqual(self.read("joined.bin"), self.first)
        self.assertNoTemporaries()

    def test_a_pack_over_an_archive_being_unpacked_is_refused_and_the_join_is_whole(self):
        self.assertRun(self.run_cli("pack", "first.bin", "-o", "x.vsk", "--size", "4M"), DONE)
        archive = self.archive_files("x")
        slow, _ = self.start_slow("unpack", "x.vsk", "-o", "joined.bin")
        for args in (["pack", "second.bin", "-o", "x.vsk", "--force", "--size", "4M"],
                     ["pack", "second.bin", "-o", "x.vsk", "--force", "--size", "4M",
                      "--checksum"]):
            with self.subTest(args=args):
                self.assertRun(self.run_cli(*args), FAILED, stderr_has=[
                    b"x.vsk: another Vesk run is reading this archive"])
        # A second reader shares the archive with the first.
        self.assertRun(self.run_cli("list", "x.vsk"), DONE)
        out, err = slow.communicate(timeout=120)
        self.assertEqual(slow.returncode, DONE, err)
        self.assertEqual(self.read("joined.bin"), self.first)
        self.assertEqual(self.archive_files("x"), archive)
        self.assertNoTemporaries()
        # Once the unpack has ended, the pack goes.
        self.assertRun(self.run_cli("pack", "second.bin", "-o", "x.vsk", "--force",
                                    "--size", "4M"), DONE)

    @linux_only("SIGKILL")
    def test_a_killed_runs_temporary_is_removed_by_the_next_run_there_and_a_live_ones_kept(self):
        # Another run writes in the same folder meanwhile, to an archive of its own.
        live, held = self.start_slow("pack", "second.bin", "-o", "y.vsk", "--size", "4M")
        killed, left = self.start_slow("pack", "first.bin", "-o", "x.vsk", "--size", "4M")
        killed.kill()
        killed.communicate(timeout=60)
        self.assertIn(left, os.listdir(self.work))  # nothing could remove it

        again = self.run_cli("pack", "first.bin", "-o", "x.vsk", "--force", "--size", "4M")
        self.assertRun(again, DONE, stderr_has=[
            ("vesk-cli: Removed %s, a temporary file left behind by an earlier run that was "
             "cut off (killed, or a power failure)." % left).encode()])
        self.assertNotIn(b" .y.", again.stderr)
        self.assertNotIn(left, os.listdir(self.work))
        # Had its temporary been taken, the live run could not give it its name.
        out, err = live.communicate(timeout=120)
        self.assertEqual(live.returncode, DONE, err)
        self.assertNoTemporaries()
        for description, data in (("x.vsk", self.first), ("y.vsk", self.second)):
            self.assertRun(self.run_cli("unpack", description, "-o", "joined.bin", "--force"),
                           DONE)
            self.assertEqual(self.read("joined.bin"), data)

    @linux_only("SIGKILL")
    def test_a_killed_unpacks_output_temporary_is_removed_by_the_next_unpack(self):
        self.assertRun(self.run_cli("pack", "first.bin", "-o", "x.vsk", "--size", "4M"), DONE)
        killed, left = self.start_slow("unpack", "x.vsk", "-o", "joined.bin")
        killed.kill()
        killed.communicate(timeout=60)
        self.assertEqual(self.temporaries(), [self.path(left)])
        again = self.run_cli("unpack", "x.vsk", "-o", "joined.bin")
        self.assertRun(again, DONE, stderr_has=[("Removed %s," % left).encode()])
        self.assertEqual(self.read("joined.bin"), self.first)
        self.assertNoTemporaries()


class FullDiskTest(CliTestCase):
    """A disk that fills, and a file-size limit, end the run with nothing half written."""

    def setUp(self):
        super().setUp()
        self.data = data_of(200 * 1024)
        self.write("d.bin", self.data)

    def test_unpack_onto_a_full_disk(self):
        disk = self.mount_small_disk("small")
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "64K", "-q"), DONE)
        for earlier in [None, b"the earlier output, kept byte for byte"]:
            with self.subTest(earlier=earlier):
                extra = []
                if earlier:
                    self.write("small/out.bin", earlier)
                    extra = ["--force"]
                result = self.run_cli("unpack", "d.vsk", "-o", "small/out.bin", *extra)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"small/out.bin: " + DISK_FULL,
                    b"small/out.bin was kept as it was." if earlier
                    else b"Nothing was written: small/out.bin was not created.",
                    b"Errors Unpacking Vesk Archive"])
                self.assertEqual(os.listdir(disk), ["out.bin"] if earlier else [])
                if earlier:
                    self.assertEqual(self.read("small/out.bin"), earlier)

    def test_repacking_the_full_floppy_that_holds_the_earlier_archive(self):
        disk = self.mount_small_disk("floppy", size="1440k")
        old, new = data_of(1 << 20, seed=11), data_of(1 << 20, seed=12)
        self.write("old.bin", old)
        self.write("x", new)
        for extra, answers in [([], b""), (["--prompt"], b"\n\n")]:
            with self.subTest(extra=extra):
                self.assertRun(self.run_cli("pack", "old.bin", "-o", "floppy/x.vsk", "--size",
                                            "1M", "--no-include", "--force", "-q"), DONE)
                # The earlier piece counts as free, and it goes first: both do not fit.
                result = self.run_cli("pack", "x", "-o", "floppy/x.vsk", "--size", "1M",
                                      "--no-include", "--force", *extra, stdin=answers)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                self.assertEqual(sorted(os.listdir(disk)), ["x.001", "x.vsk", "x.vsk.sha256"])
                self.assertEqual(self.read("floppy/x.001"), new)
                self.assertRun(self.run_cli("unpack", "floppy/x.vsk", "-o", "joined", "--force"),
                               DONE)
                self.assertEqual(self.read("joined"), new)

    def test_the_earlier_floppy_archive_is_kept_unless_replacing_it_makes_room(self):
        disk = self.mount_small_disk("floppy", size="1440k")
        old = data_of(1 << 20, seed=11)
        self.write("old.bin", old)
        self.write("x", data_of(2 << 20, seed=12))
        self.assertRun(self.run_cli("pack", "old.bin", "-o", "floppy/x.vsk", "--size", "1M",
                                    "--no-include", "-q"), DONE)
        description = self.read("floppy/x.vsk")
        # Two pieces do not fit even without it: refused, the earlier archive whole.
        result = self.run_cli("pack", "x", "-o", "floppy/x.vsk", "--size", "1M", "--no-include",
                              "--force")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"floppy has room for 1,474,560 bytes, but the archive needs 2,105,344.",
            b"Nothing was written.", b"Error Creating Vesk Archive"])
        self.assertEqual(sorted(os.listdir(disk)), ["x.001", "x.vsk", "x.vsk.sha256"])
        self.assertEqual(self.read("floppy/x.001"), old)
        self.assertEqual(self.read("floppy/x.vsk"), description)
        # Written all the same: the earlier piece goes for the first, and the end says so.
        result = self.run_cli("pack", "x", "-o", "floppy/x.vsk", "--size", "1M", "--no-include",
                              "--force", "--ignore-space")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"vesk-cli: floppy/x.002: " + DISK_FULL,
            b"Piece floppy/x.001 is kept, but no description or checksum file was written: it "
            b"is no archive until the file is packed again. The earlier description "
            b"floppy/x.vsk and its checksum file floppy/x.vsk.sha256 were removed when the first "
            b"piece began, so that they cannot describe or judge a mix of old and new pieces. "
            b"The earlier floppy/x.001 was removed, not kept, before the new piece was "
            b"written: the disk had room for one copy only.", b"Error Creating Vesk Archive"])
        self.assertEqual(os.listdir(disk), ["x.001"])
        self.assertEqual(self.read("floppy/x.001"), data_of(2 << 20, seed=12)[:1 << 20])
        self.assertNoTemporaries()

    def test_an_output_with_room_for_one_copy_replaces_the_earlier_file_first(self):
        disk = self.mount_small_disk("floppy", size="1440k")
        data = data_of(1 << 20, seed=13)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "600000", "-q"), DONE)
        told = (b"vesk-cli: warning: floppy has room for one copy only: the earlier "
                b"floppy/out.bin goes first, before the pieces are joined.")
        self.write("floppy/out.bin", data_of(1 << 20, seed=14))
        result = self.run_cli("unpack", "d.vsk", "-o", "floppy/out.bin", "--force")
        self.assertRun(result, DONE, stderr_has=[told])
        self.assertEqual(self.read("floppy/out.bin"), data)
        # Room for both: nothing said, the earlier file replaced when the join is whole.
        self.write("floppy/out.bin", b"earlier")
        result = self.run_cli("unpack", "d.vsk", "-o", "floppy/out.bin", "--force")
        self.assertRun(result, DONE)
        self.assertNotIn(b"room for one copy", result.stderr)
        # A join that fails after the earlier file went says it was not kept.
        self.write("floppy/out.bin", data_of(1 << 20, seed=14))
        os.rename(self.path("d.002"), self.path("elsewhere.002"))
        result = self.run_cli("unpack", "d.vsk", "-o", "floppy/out.bin", "--force", "--no-prompt")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            told, b"Nothing was joined, and the earlier floppy/out.bin was removed, not kept: "
                  b"its disk had room for one copy only."])
        self.assertEqual(os.listdir(disk), [])

    def test_pack_onto_a_full_disk(self):
        disk = self.mount_small_disk("small")
        # The free space is looked at first: nothing is written.
        result = self.run_cli("pack", "--no-checksum", "d.bin", "-o", "small/d.vsk", "--size",
                              "16K")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"small has room for 65,536 bytes, but the archive needs 212,992.",
            b"give --ignore-space to write all the same", b"Nothing was written.",
            b"Error Creating Vesk Archive"])
        self.assertEqual(os.listdir(disk), [])
        # Told to write all the same, it fills the disk.
        result = self.run_cli("pack", "--no-checksum", "d.bin", "-o", "small/d.vsk", "--size",
                              "16K",
                              "--ignore-space")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b": " + DISK_FULL, b"are kept, but no description was written",
            b"Error Creating Vesk Archive"])
        names = sorted(os.listdir(disk))
        self.assertTrue(names, "some pieces fit on the disk")
        self.assertNotIn("d.vsk", names)
        self.assertFalse([n for n in names if PARTIAL in n])
        # Each piece kept is whole and in its place.
        first = 16 * 1024 - 512
        expected = [self.data[:first]] + [self.data[i:i + 16384]
                                          for i in range(first, len(self.data), 16384)]
        self.assertEqual(names, ["d.%03d" % k for k in range(1, len(names) + 1)])
        self.assertEqual(self.pieces("d", len(names), "small"), expected[:len(names)])
        if WINE:
            # The same disk as a drive of its own: its root is asked for its room.
            for name in names:
                os.remove(os.path.join(disk, name))
            drive = self.wine_drive(disk)
            for extra, said_text in [
                ([], [drive.encode() + b"\\ has room for 65,536 bytes, but the archive needs "
                      b"212,992.", b"Nothing was written."]),
                (["--ignore-space"], [drive.encode() + b"\\d.00", b": " + DISK_FULL,
                                      b"are kept, but no description was written"]),
            ]:
                with self.subTest(drive=drive, extra=extra):
                    result = self.run_cli("pack", "--no-checksum", "d.bin", "-o",
                                          drive + "\\d.vsk", "--size", "16K", *extra,
                                          as_shown=True)
                    self.assertRun(result, FAILED, stdout=b"", stderr_has=said_text)
                    self.assertNotIn("d.vsk", os.listdir(disk))
                    self.assertFalse([n for n in os.listdir(disk) if PARTIAL in n])

    @linux_only("a file-size limit (ulimit -f)")
    def test_a_file_size_limit_fails_the_write_as_a_full_disk_does(self):
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "100K"),
                       FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "100K", "-q"),
                       DONE)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

        for args, messages in [
            (["unpack", "arch/d.vsk", "-o", "out.bin"],
             [b"out.bin: File too large", b"Nothing was written: out.bin was not created.",
              b"Errors Unpacking Vesk Archive"]),
            (["pack", "--no-checksum", "d.bin", "-o", "again.vsk", "--size", "100K"],
             [b"again.001: File too large", b"Nothing was written.",
              b"Error Creating Vesk Archive"]),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                result = self.run_cli(*args, limit=limit)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=messages)
                self.assertEqual(self.tree(), before)


class HostileDescriptionTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.inner = os.path.join(self.work, "a", "b")
        os.makedirs(self.inner)

    def archive(self, description):
        self.write("a/b/arch.vsk", description)
        self.write("a/b/arch.001", b"first-")
        self.write("a/b/arch.002", b"second")

    def test_stored_names_with_directories_keep_only_their_last_part(self):
        for description, written in [
            (binary_description(2, b"../../x"), "x"),
            (text_description(2, b"../../x"), "x"),
            (binary_description(2, b"/tmp/abs-name"), "abs-name"),
            (text_description(2, b"sub/../../y"), "y"),
        ]:
            with self.subTest(description=description):
                self.archive(description)
                before = self.tree()
                self.assertRun(self.run_cli("unpack", "arch.vsk", cwd=self.inner), DONE)
                after = self.tree()
                added = sorted(set(after) - set(before))
                self.assertEqual(added, ["work/a/b/" + written])
                self.assertEqual(after["work/a/b/" + written], (0o644, b"first-second"))
                os.remove(os.path.join(self.inner, written))

    def test_stored_names_that_name_no_file_are_refused(self):
        for name in [b"", b".", b"..", b"../..", b"dir/", b"\x00hidden"]:
            with self.subTest(name=name):
                self.archive(binary_description(2, name))
                before = self.tree()
                self.assertRun(self.run_cli("unpack", "arch.vsk", cwd=self.inner), FAILED,
                               stdout=b"", stderr_has=[b"give the output file with -o"])
                self.assertEqual(self.tree(), before)
                self.assertRun(self.run_cli("unpack", "arch.vsk", "-o", "ok.bin",
                                            cwd=self.inner), DONE)
                self.assertEqual(self.read("a/b/ok.bin"), b"first-second")
                os.remove(self.path("a/b/ok.bin"))

    def test_counts_and_truncations_are_refused_without_writing(self):
        for description in [text_description(4294967295, b"x"),
                            text_description(65536, b"x"),
                            b"VESK\x01\x01\x02\x00\x05\x00ab",
                            b"VESK\x01\x01\x02"]:
            with self.subTest(description=description):
                self.archive(description)
                before = self.tree()
                self.assertRun(self.run_cli("unpack", "arch.vsk", cwd=self.inner), FAILED,
                               stdout=b"", stderr_has=[
                                   b"This is not a valid vesk file, or the package is damaged",
                                   b"Errors Unpacking Vesk Archive"])
                self.assertEqual(self.tree(), before)


class PtySession:
    """vesk-cli with its standard input and standard error on a pseudo-terminal."""

    def __init__(self, test, args, cwd):
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen(cli_command(*args), cwd=cwd, env=test.env, stdin=slave,
                                     stdout=subprocess.PIPE, stderr=slave, close_fds=True)
        os.close(slave)
        self.seen = b""

    def expect(self, text, limit=30.0):
        while text not in self.seen:
            ready, _, _ = select.select([self.master], [], [], limit)
            if not ready:
                raise AssertionError("no %r in %r" % (text, self.seen))
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError("ended without %r in %r" % (text, self.seen))
            self.seen += chunk

    def send(self, text):
        os.write(self.master, text)

    def finish(self):
        out, _ = self.proc.communicate(timeout=60)
        try:
            while True:
                ready, _, _ = select.select([self.master], [], [], 0.5)
                chunk = os.read(self.master, 4096) if ready else b""
                if not chunk:
                    break
                self.seen += chunk
        except OSError:
            pass
        os.close(self.master)
        return self.proc.returncode, out


TMUX = shutil.which("tmux")
# Under Wine, beside vesk-cli.exe's build: what a run leaves of its console.
CONSOLE_PROBE = os.path.join(os.path.dirname(os.path.dirname(VESK)), "tests", "cli",
                             "console_probe.exe")


class WineConsole:
    """vesk-cli.exe in a Wine console, on the screen of a tmux server of the test's own: the
    screen is read back as a user sees it, keys are typed into it, and the run's exit status
    lands in a file. With probe, console_probe.exe runs it and says what it left of the
    console."""

    count = 0

    def __init__(self, test, args, cwd, probe=False):
        WineConsole.count += 1
        self.tmux = [TMUX, "-u", "-f", "/dev/null", "-L",
                     "vesk-test-%d-%d" % (os.getpid(), WineConsole.count)]
        self.status_file = os.path.join(test.tmp, "console-status-%d" % WineConsole.count)
        command = cli_command(*args)
        if probe:
            command = [WINE, CONSOLE_PROBE, windows_path(VESK), *command[2:]]
        shell = "%s; echo $? > %s; sleep 600" % (shlex.join(command),
                                                  shlex.quote(self.status_file))
        subprocess.run(self.tmux + ["new-session", "-d", "-s", "run", "-x", "200", "-y", "50",
                                    "-c", cwd, shell], env=test.env, check=True)
        test.addCleanup(subprocess.run, self.tmux + ["kill-server"], capture_output=True)

    def screen(self):
        shown = subprocess.run(self.tmux + ["capture-pane", "-p", "-J", "-t", "run", "-S",
                                            "-500"], capture_output=True, check=True).stdout
        return shown.decode("utf-8", "replace")

    def expect(self, text, limit=60.0):
        deadline = time.monotonic() + limit
        while text not in self.screen():
            if time.monotonic() > deadline:
                raise AssertionError("no %r on the screen:\n%s" % (text, self.screen()))
            time.sleep(0.2)

    def type(self, text):
        subprocess.run(self.tmux + ["send-keys", "-t", "run", "-l", text], check=True)
        subprocess.run(self.tmux + ["send-keys", "-t", "run", "Enter"], check=True)

    def interrupt(self):
        subprocess.run(self.tmux + ["send-keys", "-t", "run", "C-c"], check=True)

    def finish(self, limit=60.0):
        """The exit status of the shell's command, once it has ended."""
        deadline = time.monotonic() + limit
        while True:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    status = f.read()
                if status.endswith("\n"):
                    return int(status)
            if time.monotonic() > deadline:
                raise AssertionError("still running:\n" + self.screen())
            time.sleep(0.2)


class PromptTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(5000)
        self.write("data.bin", self.data)

    def pack_with_answers(self, answers, *extra):
        return self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K", "--prompt",
                            *extra,
                            stdin=answers)

    def test_pack_prompts_for_every_disk_and_the_description(self):
        for extra, last in [([], b"Insert Disk 1 Again to Continue."),
                            (["--no-include"], b"Insert Blank Disk for VESK (.vsk) file.")]:
            with self.subTest(extra=extra):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                result = self.pack_with_answers(b"\n\n\n\n", *extra)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                prompts = [b"Insert Blank Disk to Continue.\nThis will be Disk %d\n" % k
                           for k in (1, 2, 3)]
                position = 0
                for text in prompts + [last]:
                    found = result.stderr.find(text, position)
                    self.assertGreaterEqual(found, 0, result.stderr)
                    position = found + len(text)
                self.assertNotIn(b"Disk 4", result.stderr)
                self.assertEqual(len(self.read("data.vsk")), 18)

    def test_cancel_at_each_prompt(self):
        for answers, pieces, status_text in [
            (b"q\n", 0, b"Vesk Archive Aborted"),
            (b"", 0, b"Vesk Archive Aborted"),  # end of input cancels
            (b"\nQ\n", 1, b"Vesk Archive Aborted"),
            (b"\nwhat?\nq\n", 1, b"Vesk Archive Aborted"),  # asked again, then cancelled
            (b"\n\n\nq\n", 3, b"New Vesk Archive Aborted"),
        ]:
            with self.subTest(answers=answers):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                result = self.pack_with_answers(answers)
                self.assertRun(result, CANCELLED, stdout=b"", stderr_has=[status_text])
                self.assertEqual(sorted(os.listdir(self.work)),
                                 sorted(["data.bin"] +
                                        ["data.%03d" % k for k in range(1, pieces + 1)]))

    def test_a_source_that_shrinks_between_disks_is_not_reported_as_created(self):
        proc = subprocess.Popen(cli_command("pack", "--no-checksum", "data.bin", "--size", "2K",
                                            "--prompt"),
                                cwd=self.work, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = b""
        for _ in range(2):
            proc.stdin.write(b"\n")
            proc.stdin.flush()
            while seen.count(b"or q to cancel: ") < 2:
                chunk = os.read(proc.stderr.fileno(), 4096)
                self.assertTrue(chunk, seen)
                seen += chunk
        os.truncate(self.path("data.bin"), 3000)  # piece 2 ends early
        out, err = proc.communicate(b"\n\n\n", timeout=60)
        self.assertEqual(proc.returncode, FAILED, err)
        self.assertEqual(out, b"")
        self.assertIn(b"End of file reached before expected.", err)
        self.assertIn(b"Error Creating Vesk Archive", err)
        self.assertFalse(os.path.exists(self.path("data.vsk")))

    def test_a_source_that_grows_while_it_is_packed_is_a_failure(self):
        proc = subprocess.Popen(cli_command("pack", "--no-checksum", "data.bin", "--size", "2K",
                                            "--prompt"),
                                cwd=self.work, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = b""
        for disk in (1, 2):
            proc.stdin.write(b"\n")
            proc.stdin.flush()
            while seen.count(b"or q to cancel: ") < disk + 1:  # the next disk is asked for
                chunk = os.read(proc.stderr.fileno(), 4096)
                self.assertTrue(chunk, seen)
                seen += chunk
        with open(self.path("data.bin"), "ab") as f:  # pieces 1 and 2 are written
            f.write(b"written meanwhile")
        out, err = proc.communicate(b"\n\n", timeout=60)
        err = as_written(err)
        self.assertEqual(proc.returncode, FAILED, err)
        self.assertEqual(out, b"")
        self.assertIn(b"data.bin changed while it was packed: it is longer now than when packing "
                      b"began. The piece in progress was removed; pack the file again once "
                      b"nothing writes to it.", err)
        self.assertIn(b"Pieces ./data.001 to ./data.002 are on their disks, but no description "
                      b"was written", err)
        self.assertIn(b"Error Creating Vesk Archive", err)
        self.assertEqual(sorted(os.listdir(self.work)), ["data.001", "data.002", "data.bin"])
        self.assertEqual(self.read("data.001") + self.read("data.002"), self.data[:3584])

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_pack_on_a_terminal_asks_and_shows_progress(self):
        session = PtySession(self, ["pack", "--no-checksum", "data.bin", "--size", "2K",
                                    "--prompt"], self.work)
        for k in (1, 2, 3):
            session.expect(b"This will be Disk %d" % k)
            session.expect(b"cancel: ")
            session.send(b"\r")
        session.expect(b"Insert Disk 1 Again to Continue.")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        self.assertIn(b"3/3 pieces", session.seen)
        self.assertEqual(b"".join(self.pieces("data", 3)), self.data)

    def test_no_progress_bar_when_standard_error_is_not_a_terminal(self):
        result = self.run_cli("pack", "--no-checksum", "data.bin", "--size", "1K")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertEqual(result.stderr, b"")
        result = self.run_cli("unpack", "data.vsk", "-o", "out.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(result.stderr, b"")


class NextDiskTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(5000)
        self.write("data.bin", self.data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "disk1/data.vsk",
                                    "--size", "2K",
                                    "--no-include", "-q"), FAILED)
        for d in ("disk1", "disk2", "disk3", "out", "empty"):
            os.mkdir(self.path(d))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "disk1/data.vsk",
                                    "--size", "2K",
                                    "--no-include", "-q"), DONE)
        os.rename(self.path("disk1/data.002"), self.path("disk2/data.002"))
        os.rename(self.path("disk1/data.003"), self.path("disk3/data.003"))

    def test_from_directories_are_tried_in_order(self):
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin", "--from", "empty",
                              "--from", "disk3", "--from", "disk2")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out/data.bin"), self.data)

    def test_without_a_terminal_the_missing_piece_is_named(self):
        for extra in [[], ["--from", "empty"], ["--from", "disk3"]]:
            with self.subTest(extra=extra):
                result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin",
                                      "--force", *extra, stdin=b"disk2\n")
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"Piece data.002 not found", b"--from", b"Errors Unpacking Vesk Archive"])
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin", "--force",
                              "--from", "disk2")
        self.assertRun(result, FAILED, stderr_has=[
            b"Piece data.003 not found (looked in disk1, disk2)",
            b"Nothing was written: out/data.bin was not created."])
        self.assertEqual(os.listdir(self.path("out")), [])  # two pieces joined, none kept

    @linux_only("FIFOs")
    def test_a_piece_that_is_there_but_unreadable_is_said_and_looked_for_further(self):
        os.rename(self.path("disk2/data.002"), self.path("disk3/data.002"))
        os.mkdir(self.path("disk2/data.002"))  # root reads anything: a folder cannot be read
        os.mkfifo(self.path("empty/data.002"))
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin", "--from",
                              "disk2", "--from", "empty", "--from", "disk3", timeout=20)
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n", stderr_has=[
            b"disk2/data.002: Is a directory; the piece is there but cannot be read.",
            b"empty/data.002: Not a regular file (a FIFO); the piece is there but cannot be read."])
        self.assertNotIn(b"not found", result.stderr)
        self.assertEqual(self.read("out/data.bin"), self.data)
        # No readable copy anywhere: the end says so, not "not found".
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/again.bin", "--from",
                              "disk2", timeout=20)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"disk2/data.002: Is a directory; the piece is there but cannot be read.",
            b"No readable copy of piece data.002 (looked in disk1, disk2); give the directory "
            b"of a good copy with --from."])
        self.assertFalse(os.path.exists(self.path("out/again.bin")))
        self.assertNoTemporaries()

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_an_unreadable_piece_on_a_terminal_is_said_before_the_question(self):
        os.mkdir(self.path("disk1/data.003"))
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/data.bin",
                                    "--from", "disk2"], self.work)
        session.expect(b"disk1/data.003: Is a directory; the piece is there but cannot be read.")
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"cancel): ")
        session.send(b"disk3\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(self.read("out/data.bin"), self.data)

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_a_typed_folder_where_the_output_takes_a_piece_name_is_not_read(self):
        # The output is named like piece 3; typing its folder would read the output itself.
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/data.003",
                                    "--from", "disk2"], self.work)
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"cancel): ")
        session.send(b"out\r")
        session.expect(b"The output out/data.003 has the name of a piece in out, so no piece is "
                       b"read from there; give another directory.")
        session.expect(b"cancel): ")
        session.send(b"disk3\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(self.read("out/data.003"), self.data)

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_the_next_disk_question_on_a_terminal(self):
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/data.bin"], self.work)
        session.expect(b"Inset Next Disk or Enter")
        session.expect(b"Pathname for Vesk Archive: data.002")  # as the file is named
        session.expect(b"[out]")
        session.expect(b"cancel): ")
        session.send(b"empty\r")  # not there: asked again, proposing what was typed
        session.expect(b"[empty]")
        session.expect(b"cancel): ")
        session.send(b"disk2\r")
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"[disk2]")
        session.expect(b"cancel): ")
        os.rename(self.path("disk3/data.003"), self.path("disk2/data.003"))
        session.send(b"\r")  # Enter retries the directory shown
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out/data.bin"), self.data)

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_q_cancels_and_no_prompt_fails_on_a_terminal(self):
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/a.bin",
                                    "--from", "disk2"], self.work)
        session.expect(b"data.003")
        session.expect(b"cancel): ")
        session.send(b"q\r")
        status, out = session.finish()
        self.assertEqual(status, CANCELLED, session.seen)
        self.assertEqual(out, b"")
        self.assertIn(b"Nothing was written: out/a.bin was not created.", session.seen)
        self.assertIn(b"Aborted Unpacking Vesk Archive", session.seen)
        self.assertEqual(os.listdir(self.path("out")), [])

        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/b.bin",
                                    "--no-prompt"], self.work)
        status, out = session.finish()
        self.assertEqual(status, FAILED, session.seen)
        self.assertIn(b"Piece data.002 not found", session.seen)
        self.assertNotIn(b"Inset Next Disk", session.seen)


class PipeSession:
    """vesk-cli with its questions read from a pipe as they come, each answer written once the
    test has changed the disks; expect() takes the texts in the order they are said."""

    def __init__(self, test, args, cwd=None):
        self.proc = subprocess.Popen(cli_command(*args), cwd=cwd or test.work, env=test.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        test.addCleanup(lambda: self.proc.poll() is None and self.proc.kill())
        self.seen = b""
        self.at = 0

    def expect(self, text, limit=30.0):
        """Waits for text after what was expected before; returns what was said in between."""
        while self.seen.find(text, self.at) < 0:
            ready, _, _ = select.select([self.proc.stderr], [], [], limit)
            chunk = os.read(self.proc.stderr.fileno(), 4096) if ready else b""
            if not chunk:
                raise AssertionError("no %r in %r" % (text, self.seen[self.at:]))
            self.seen += as_written(chunk)
        found = self.seen.find(text, self.at)
        between = self.seen[self.at:found]
        self.at = found + len(text)
        return between

    def send(self, text):
        self.proc.stdin.write(text)
        self.proc.stdin.flush()

    def finish(self):
        """Ends the input; returns the exit status, standard output and what was said after
        the last text expected."""
        out, err = self.proc.communicate(timeout=60)
        self.seen += as_written(err)
        return self.proc.returncode, as_written(out), self.seen[self.at:]


class FakeVolumes:
    """A mount table of the test's own, given to vesk-cli through its test seam, under root.
    A disk is a folder: put in, it is moved to its mount point and listed; taken out, it is
    moved to a shelf, its files with it, and no longer listed. Mounts below root/media are
    removable, as below /media."""

    def __init__(self, test, root):
        self.root = root
        self.media = os.path.join(root, "media")
        self.shelf = os.path.join(root, "shelf")
        self.system = os.path.join(root, "system")
        for folder in ("dev", "by-label", "sys/dev/block"):
            os.makedirs(os.path.join(self.system, folder))
        os.makedirs(self.media)
        os.makedirs(self.shelf)
        self.table = os.path.join(self.system, "mountinfo")
        self.disks = {}  # label: [mount point, major:minor, device]
        self.mounted = []
        self.staying = set()
        test.env.update(VESK_TEST_MOUNTINFO=self.table,
                        VESK_TEST_SYS_DEV_BLOCK=os.path.join(self.system, "sys/dev/block"),
                        VESK_TEST_BY_LABEL=os.path.join(self.system, "by-label"),
                        VESK_TEST_REMOVABLE_PLACES=self.media)
        self.write()

    def disk(self, label, at=None, usb=False, files=None, stays=False):
        """A disk that mounts at `at` (default media/LABEL), named label in /dev/disk/by-label;
        usb: removable by its bus, wherever it is mounted. files: what it holds. stays: `at` is
        a real mount that stays where it is; put in and taken out, only the table changes."""
        number = len(self.disks) + 1
        ident = "8:%d" % (16 * number + 1)
        device = os.path.join(self.system, "dev", "sd%s1" % "bcdefghijk"[number])
        open(device, "wb").close()
        os.symlink(device, os.path.join(self.system, "by-label", label))
        if usb:
            bus = os.path.join(self.system, "sys/devices/pci0000:00/0000:00:14.0/usb1/1-%d/"
                               "host0/block/sd%s" % (number, "bcdefghijk"[number]))
            os.makedirs(bus)
            os.symlink(bus, os.path.join(self.system, "sys/dev/block", ident))
        self.disks[label] = [at or os.path.join(self.media, label), ident, device]
        if stays:
            self.staying.add(label)
            return self.disks[label][0]
        os.makedirs(os.path.join(self.shelf, label))
        for rel, data in (files or {}).items():
            path = os.path.join(self.shelf, label, rel)  # a folder when rel ends in /
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if data is not None:
                with open(path, "wb") as f:
                    f.write(data)
        return self.disks[label][0]

    def at(self, label, rel=""):
        """Where the disk's files are now: at its mount point, or on the shelf."""
        place = (self.disks[label][0] if label in self.mounted or label in self.staying
                 else os.path.join(self.shelf, label))
        return os.path.join(place, rel) if rel else place

    def plug(self, *labels):
        for label in labels:
            if label not in self.staying:
                os.makedirs(os.path.dirname(self.disks[label][0]), exist_ok=True)
                os.rename(os.path.join(self.shelf, label), self.disks[label][0])
            self.mounted.append(label)
        self.write()

    def unplug(self, *labels):
        for label in labels:
            self.mounted.remove(label)
            if label not in self.staying:
                os.rename(self.disks[label][0], os.path.join(self.shelf, label))
        self.write()

    def device(self, label, ident):
        """Another disk in the same drive: the same mount point, another device number."""
        self.disks[label][1] = ident
        self.write()

    def write(self):
        lines = ["%d 1 %s / %s rw,relatime - vfat %s rw\n"
                 % (20 + i, self.disks[n][1], self.disks[n][0], self.disks[n][2])
                 for i, n in enumerate(self.mounted)]
        with open(self.table + ".new", "w") as f:
            f.writelines(lines)
        os.replace(self.table + ".new", self.table)  # never read half written


def proposal(what, label, mount, folder=None):
    """The question after a disk question when one disk was mounted meanwhile."""
    return (b"%s goes to %s, just mounted at %s.\nEnter uses %s, or type a folder, q cancels: "
            % (what, label.encode(), mount.encode(), (folder or mount).encode()))


DISK_QUESTION_END = b"Press Enter to continue, or q to cancel: "


@linux_only("disks made up in a mount table of the test's own")
class SeveralDisksTest(CliTestCase):
    """pack --prompt onto disks that each have a folder of their own and come and go between
    the questions; unpack finds them again."""

    # Three pieces at --size 8K with --cluster 4096: 4,096, 8,192 and 7,712 bytes.
    PIECES = [(0, 4096), (4096, 12288), (12288, 20000)]

    def setUp(self):
        super().setUp()
        self.data = data_of(20000, seed=14)
        self.write("data.bin", self.data)

    def run_steps(self, description, steps, extra=()):
        """steps: for each question (the disks', then the description's) what the test does
        with the disks before it answers Enter, and the questions that follow, each with its
        answer; none when vesk-cli is to go on by itself."""
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", description,
                                     "--size", "8K",
                                     "--cluster", "4096", "--prompt", *extra])
        for prompt, change, questions in steps:
            between = session.expect(prompt)
            self.assertNotIn(b"cancels: ", between, session.seen)  # nothing asked unlisted
            session.expect(DISK_QUESTION_END)
            change()
            session.send(b"\n")
            for question, answer in questions:
                between = session.expect(question)
                self.assertNotIn(b"cancels: ", between, session.seen)
                session.send(answer)
        status, out, rest = session.finish()
        self.assertNotIn(b"cancels: ", rest, session.seen)
        self.assertNotIn(b"warning", session.seen)  # blocks of 4,096, clusters of 4,096
        return status, out, session.seen

    def test_pieces_go_where_each_disk_is_mounted_and_the_description_back_to_disk_1(self):
        disk = lambda k: b"Insert Blank Disk to Continue.\nThis will be Disk %d\n" % k
        again = b"Insert Disk 1 Again to Continue.\n"
        nothing = lambda: None
        # name, files on the disks, description below media, steps (given the volumes),
        # where the pieces and the description end up (disk, folder on it).
        CASES = [
            ("sticks swapped at each question", {}, ("STICK1", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: (v.unplug("STICK1"), v.plug("STICK2")),
                 [(proposal(b"Piece 2", "STICK2", v.disks["STICK2"][0]), b"\n")]),
                (disk(3), lambda: (v.unplug("STICK2"), v.plug("STICK3")),
                 [(proposal(b"Piece 3", "STICK3", v.disks["STICK3"][0]), b"\n")]),
                (again, lambda: (v.unplug("STICK3"), v.plug("STICK1")),
                 [(proposal(b"The description", "STICK1", v.disks["STICK1"][0]), b"\n")]),
             ], [("STICK1", ""), ("STICK2", ""), ("STICK3", "")], ("STICK1", "")),
            ("stick 1 stays plugged in", {}, ("STICK1", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: v.plug("STICK2"),
                 [(proposal(b"Piece 2", "STICK2", v.disks["STICK2"][0]), b"\n")]),
                (disk(3), lambda: (v.unplug("STICK2"), v.plug("STICK3")),
                 [(proposal(b"Piece 3", "STICK3", v.disks["STICK3"][0]), b"\n")]),
                (again, lambda: v.unplug("STICK3"), []),  # disk 1 never left
             ], [("STICK1", ""), ("STICK2", ""), ("STICK3", "")], ("STICK1", "")),
            ("the same sub-folder on the next disk, a piece already there, a disk taken out",
             {"STICK1": {"photos/": None}, "STICK2": {"photos/data.002": b"an older piece"}},
             ("STICK1", "photos/data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: (v.unplug("STICK1"), v.plug("STICK2")),
                 [(proposal(b"Piece 2", "STICK2", v.disks["STICK2"][0],
                            v.disks["STICK2"][0] + "/photos"), b"\n"),
                  (v.disks["STICK2"][0].encode() + b"/photos/data.002 is already on this disk."
                   b"\nReplace it? Enter y to replace it, n to cancel: ", b"y\n")]),
                (disk(3), lambda: v.unplug("STICK2"),
                 [(v.disks["STICK2"][0].encode() + b"/photos is not there any more: its disk "
                   b"was taken out.\nType the folder where disk 3 is mounted, or q cancels: ",
                   b"nowhere\n"),
                  (b"nowhere does not exist.\nType the folder where disk 3 is mounted, or q "
                   b"cancels: ", b"copy\n")]),
                (again, lambda: v.plug("STICK1"),
                 [(proposal(b"The description", "STICK1", v.disks["STICK1"][0],
                            v.disks["STICK1"][0] + "/photos"), b"\n")]),
             ], [("STICK1", "photos"), ("STICK2", "photos"), (None, "copy")],
             ("STICK1", "photos")),
            ("a stick on a USB bus outside the removable places, a folder typed instead", {},
             ("STICK1", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: v.plug("PHOTOS2"),
                 [(proposal(b"Piece 2", "PHOTOS2", v.disks["PHOTOS2"][0]), b"copy\n")]),
                (disk(3), nothing, []),  # the same folder, the same disk: no question
                (again, nothing, []),
             ], [("STICK1", ""), (None, "copy"), (None, "copy")], ("STICK1", "")),
            ("another disk at a fixed mount point", {}, ("FLOPPY", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: v.device("FLOPPY", "2:1"),
                 [(v.disks["FLOPPY"][0].encode() + b" holds another disk now.\nEnter uses " +
                   v.disks["FLOPPY"][0].encode() + b", or type a folder, q cancels: ", b"\n")]),
                (disk(3), nothing, []),  # the same disk as for piece 2
                (again, lambda: v.device("FLOPPY", "2:0"), []),  # disk 1 back in the drive
             ], [("FLOPPY", ""), ("FLOPPY", ""), ("FLOPPY", "")], ("FLOPPY", "")),
        ]
        for number, (name, files, description, steps, places, description_at) in \
                enumerate(CASES):
            with self.subTest(name):
                v = FakeVolumes(self, os.path.join(self.tmp, "case%d" % number))
                for label in ("STICK1", "STICK2", "STICK3"):
                    v.disk(label, files=files.get(label))
                v.disk("PHOTOS2", at=os.path.join(v.root, "mnt/usb0"), usb=True)
                first = "STICK1"
                if name == "another disk at a fixed mount point":
                    # Outside the removable places, on no USB bus: not removable.
                    v.disk("FLOPPY", at=os.path.join(v.root, "mnt/floppy"))
                    v.device("FLOPPY", "2:0")
                    first = "FLOPPY"
                v.plug(first)
                shutil.rmtree(self.path("copy"), ignore_errors=True)
                os.mkdir(self.path("copy"))
                status, out, said = self.run_steps(v.at(*description), steps(v))
                self.assertEqual(status, DONE, said)
                self.assertEqual(out, b"Vesk Archive Created\n")
                self.assertNotIn(b"vesk-cli: ", said)  # no error, no warning
                # Each piece whole where it was written; the description on its disk.
                where = lambda label, rel: (self.path(rel) if label is None
                                            else v.at(label, rel))
                for k, ((start, end), (label, rel)) in enumerate(zip(self.PIECES, places), 1):
                    with open(os.path.join(where(label, rel), "data.%03d" % k), "rb") as f:
                        self.assertEqual(f.read(), self.data[start:end], (k, label, rel))
                with open(os.path.join(where(*description_at), "data.vsk"), "rb") as f:
                    self.assertEqual(f.read(), binary_description(3, b"data.bin"))
                self.assertNoTemporaries()
                # Every disk in: without a checksum file a piece on a stick is taken only
                # where the user points, so each disk's folder is given with --from.
                for label in v.disks:
                    if label not in v.mounted:
                        v.plug(label)
                folders = [arg for label, rel in places if label is not None
                           for arg in ("--from", where(label, rel))]
                result = self.run_cli("unpack", os.path.join(where(*description_at),
                                                             "data.vsk"),
                                      "-o", "joined.bin", "--force", "--from", "copy", *folders)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(self.read("joined.bin"), self.data)

    def test_the_description_of_no_include_goes_onto_the_blank_disk_put_in_for_it(self):
        v = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        for label in ("STICK1", "STICK2", "BLANK"):
            v.disk(label)
        v.plug("STICK1")
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", v.at("STICK1",
                                     "data.vsk"),
                                     "--size", "10000", "--no-include", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        v.unplug("STICK1")
        v.plug("STICK2")
        session.send(b"\n")
        session.expect(proposal(b"Piece 2", "STICK2", v.at("STICK2")))
        session.send(b"\n")
        session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
        v.unplug("STICK2")
        v.plug("BLANK")
        session.send(b"\n")
        session.expect(proposal(b"The description", "BLANK", v.at("BLANK")))
        session.send(b"\n")
        status, out, _ = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        v.plug("STICK1", "STICK2")
        self.assertEqual(os.listdir(v.at("BLANK")), ["data.vsk"])
        self.assertEqual(os.listdir(v.at("STICK1")), ["data.001"])
        self.assertEqual(os.listdir(v.at("STICK2")), ["data.002"])
        # without a checksum file the sticks' pieces are taken only where the user points
        result = self.run_cli("unpack", v.at("BLANK", "data.vsk"), "-o", "joined.bin", "--from",
                              v.at("STICK1"), "--from", v.at("STICK2"))
        self.assertRun(result, DONE)
        self.assertEqual(self.read("joined.bin"), self.data)

    def test_a_folder_that_would_put_a_piece_over_the_source_is_refused(self):
        v = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        v.disk("STICK1")
        v.disk("STICK2")
        v.plug("STICK1")
        self.write("src/data.002", self.data)  # the source has the name of piece 2
        session = PipeSession(self, ["pack", "--no-checksum", "src/data.002", "-o", v.at("STICK1",
                                     "data.vsk"),
                                     "--size", "8K", "--cluster", "4096", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        v.unplug("STICK1")
        session.send(b"\n")
        session.expect(b"Type the folder where disk 2 is mounted, or q cancels: ")
        session.send(b"src\n")
        session.expect(b"src/data.002 would replace src/data.002, the file being "
                       b"packed; choose another folder.\nType the folder where disk 2 is "
                       b"mounted, or q cancels: ")
        self.assertEqual(self.read("src/data.002"), self.data)
        v.plug("STICK2")
        session.send(v.at("STICK2").encode() + b"\n")
        session.expect(b"This will be Disk 3\n" + DISK_QUESTION_END)
        session.send(b"q\n")
        status, out, _ = session.finish()
        self.assertEqual(status, CANCELLED, session.seen)
        self.assertEqual(self.read("src/data.002"), self.data)
        self.assertEqual(os.listdir(v.at("STICK2")), ["data.002"])
        self.assertNoTemporaries()


@linux_only("disks made up in a mount table of the test's own")
class FreeSpaceTest(CliTestCase):
    """The free space is looked at before a byte is written: a disk without room is refused
    and another asked for; a disk that fills mid-piece gives the piece whole to the next."""

    def setUp(self):
        super().setUp()
        self.volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))

    def small_disks(self, *labels):
        """Real tmpfs mounts of 64 KiB at media/LABEL, in the fake table when put in."""
        disks = []
        for label in labels:
            where = self.mount_tmpfs(os.path.join(self.volumes.media, label), "64k")
            disks.append(self.volumes.disk(label, stays=True))
            self.assertEqual(where, disks[-1])
        return disks

    def test_a_disk_without_room_is_refused_before_any_byte_and_the_run_goes_on_on_the_next(self):
        d1, d2 = self.small_disks("DISK1", "DISK2")
        old = data_of(40 * 1024, seed=2)  # disk 1 is not blank: 24 KiB are left
        with open(os.path.join(d1, "old.bin"), "wb") as f:
            f.write(old)
        self.volumes.plug("DISK1")
        data = data_of(50 * 1024, seed=3)  # pieces of 26 KiB (30 less the description's 4)
        self.write("data.bin", data)       # and 24 KiB
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", os.path.join(d1,
                                     "data.vsk"),
                                     "--size", "30K", "--cluster", "4096", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"Disk 1 (%s) has room for 24,576 bytes, but piece 1 needs 32,768.\n"
                       b"Enter r to try another disk, w to write anyway, or q to cancel: "
                       % d1.encode())
        self.assertEqual(os.listdir(d1), ["old.bin"])  # nothing written while it asks
        self.volumes.plug("DISK2")
        session.send(b"r\n")
        session.expect(proposal(b"Piece 1", "DISK2", d2))
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        session.send(b"\n")
        # Disk 1 is where piece 1 went.
        session.expect(b"Insert Disk 1 Again to Continue.\n" + DISK_QUESTION_END)
        session.send(b"\n")
        status, out, rest = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        self.assertNotIn(b"cancel", rest)
        self.assertEqual(os.listdir(d1), ["old.bin"])
        with open(os.path.join(d1, "old.bin"), "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(sorted(os.listdir(d2)), ["data.001", "data.002", "data.vsk"])
        self.assertRun(self.run_cli("unpack", os.path.join(d2, "data.vsk"), "-o", "joined.bin"),
                       DONE)
        self.assertEqual(self.read("joined.bin"), data)

    def test_the_answers_to_a_disk_without_room(self):
        (d1,) = self.small_disks("DISK1")
        with open(os.path.join(d1, "old.bin"), "wb") as f:
            f.write(data_of(40 * 1024, seed=2))
        self.volumes.plug("DISK1")
        self.write("data.bin", data_of(50 * 1024, seed=3))
        room = b"%s has room for 24,576 bytes, but " % d1.encode()
        # Piece 1 and the description, each in whole blocks.
        per_piece = b"Disk 1 (%s) has room for 24,576 bytes, but piece 1 needs 32,768." \
            % d1.encode()
        whole = room + b"the archive needs 57,344."  # the pieces and the description's block
        choices = b"Enter r to try another disk, w to write anyway, or q to cancel: "
        for extra, answers, status, said in [
            (["--prompt"], b"\nq\n", CANCELLED,
             [per_piece + b"\n" + choices, b"Nothing was written.", b"Vesk Archive Aborted"]),
            (["--prompt"], b"\nperhaps\nQ\n", CANCELLED, [choices + choices]),  # asked again
            (["--prompt"], b"\n", FAILED,  # no answer to be had
             [b"vesk-cli: " + per_piece + b" Put in a disk with more room; give --ignore-space "
              b"to write all the same (for a file system that compresses, or reports its free "
              b"space wrongly).", b"Nothing was written.", b"Error Creating Vesk Archive"]),
            ([], b"", FAILED,
             [whole + b"\nEnter w to write anyway, or q to cancel: ",
              b"vesk-cli: " + whole + b" Free some room, or choose a folder with more with -o; "
              b"give --ignore-space to write all the same", b"Nothing was written.",
              b"Error Creating Vesk Archive"]),
            ([], b"q\n", CANCELLED, [whole, b"Vesk Archive Aborted"]),
        ]:
            with self.subTest(extra=extra, answers=answers):
                before = self.tree()
                result = self.run_cli("pack", "--no-checksum", "data.bin", "-o", os.path.join(d1,
                                      "data.vsk"),
                                      "--size", "30K", "--cluster", "4096", *extra,
                                      stdin=answers)
                self.assertRun(result, status, stdout=b"", stderr_has=said)
                self.assertEqual(self.tree(), before)
        # Written all the same: the disk fills and the run ends as on any full disk.
        for extra, answers in [([], b"w\n"), (["--ignore-space"], b"")]:
            with self.subTest(extra=extra, answers=answers):
                result = self.run_cli("pack", "--no-checksum", "data.bin", "-o", os.path.join(d1,
                                      "data.vsk"),
                                      "--size", "30K", "--cluster", "4096", *extra,
                                      stdin=answers)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"data.001: No space left on device", b"Nothing was written."])
                self.assertEqual(os.listdir(d1), ["old.bin"])
                self.assertNoTemporaries()

    def test_a_description_without_room_is_asked_for_with_its_checksum_file_on_another_disk(self):
        d1, d2 = self.small_disks("DISK1", "DISK2")
        with open(os.path.join(d1, "filler"), "wb") as f:
            f.write(bytes(16 * 1024))
        data = data_of(48 * 1024, seed=6)  # one piece that fills disk 1
        self.write("data.bin", data)
        self.volumes.plug("DISK1")
        session = PipeSession(self, ["pack", "data.bin", "-o", os.path.join(d1, "data.vsk"),
                                     "--size", "48K", "--no-include", "--prompt", "--checksum"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
        session.send(b"\n")  # the same disk, full
        session.expect(b"vesk-cli: %s/data.vsk.sha256: No space left on device. %s has no room for "
                       b"the description and the checksum file; nothing of them was left there. Put "
                       b"in another disk for both.\n" % (d1.encode(), d1.encode()))
        session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
        self.assertEqual(sorted(os.listdir(d1)), ["data.001", "filler"])
        self.volumes.plug("DISK2")
        session.send(b"\n")
        session.expect(proposal(b"The description", "DISK2", d2))
        session.send(b"\n")
        status, out, _ = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        self.assertEqual(sorted(os.listdir(d2)), ["data.vsk", "data.vsk.sha256"])
        self.assertRun(self.run_cli("unpack", os.path.join(d2, "data.vsk"), "-o", "joined.bin",
                                    "--from", d1), DONE)
        self.assertEqual(self.read("joined.bin"), data)

    def test_a_disk_that_fills_mid_piece_gets_the_piece_whole_on_the_next(self):
        d1, d2, d3 = self.small_disks("DISK1", "DISK2", "DISK3")
        data = data_of(120 * 1024, seed=5)  # pieces of 48, 48 and 24 KiB
        self.write("data.bin", data)
        for extra in [[], ["--ignore-space"]]:
            with self.subTest(extra=extra):
                for label, disk in zip(("DISK1", "DISK2", "DISK3"), (d1, d2, d3)):
                    if label in self.volumes.mounted:
                        self.volumes.unplug(label)
                    for name in os.listdir(disk):
                        os.remove(os.path.join(disk, name))
                self.volumes.plug("DISK1")
                session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o",
                                             os.path.join(d1, "data.vsk"), "--size", "48K",
                                             "--no-include", "--prompt", *extra])
                session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
                session.send(b"\n")
                session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
                session.send(b"\n")  # the same disk: 16 KiB left on it
                if not extra:
                    session.expect(b"Disk 2 (%s) has room for 16,384 bytes, but piece 2 needs "
                                   b"49,152.\nEnter r to try another disk, w to write anyway, "
                                   b"or q to cancel: " % d1.encode())
                    session.send(b"w\n")
                session.expect(b"vesk-cli: Disk 2 (%s) filled up while piece 2 was written; "
                               b"what was written of it was removed. Put in another disk: the "
                               b"piece is written whole there.\n" % d1.encode())
                session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
                self.assertEqual(os.listdir(d1), ["data.001"])  # the partial piece is gone
                self.volumes.plug("DISK2")
                session.send(b"\n")
                session.expect(proposal(b"Piece 2", "DISK2", d2))
                session.send(b"\n")
                session.expect(b"This will be Disk 3\n" + DISK_QUESTION_END)
                self.volumes.plug("DISK3")
                session.send(b"\n")
                session.expect(proposal(b"Piece 3", "DISK3", d3))
                session.send(b"\n")
                session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
                session.send(b"\n")  # onto disk 3, still in
                status, out, _ = session.finish()
                self.assertEqual(status, DONE, session.seen)
                self.assertEqual(out, b"Vesk Archive Created\n")
                self.assertEqual([sorted(os.listdir(d)) for d in (d1, d2, d3)],
                                 [["data.001"], ["data.002"], ["data.003", "data.vsk"]])
                with open(os.path.join(d2, "data.002"), "rb") as f:
                    self.assertEqual(f.read(), data[48 * 1024:96 * 1024])
                # without a checksum file the disks' pieces are taken where the user points
                result = self.run_cli("unpack", os.path.join(d3, "data.vsk"), "-o",
                                      "joined.bin", "--force", "--from", d1, "--from", d2)
                self.assertRun(result, DONE)
                self.assertEqual(self.read("joined.bin"), data)


@linux_only("block sizes of Linux file systems")
class BlockSizeTest(CliTestCase):
    """With the description's room on disk 1, blocks larger than the cluster are warned about."""

    def test_blocks_larger_than_the_cluster_size_are_warned_about(self):
        volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        stick = volumes.disk("STICK1")
        volumes.plug("STICK1")
        os.mkdir(self.path("fixed"))
        block = os.statvfs(stick).f_bsize
        if block <= 512:
            self.skipTest("the file system here allocates in blocks of %d bytes" % block)
        self.write("data.bin", data_of(20000))
        for folder, extra, warned in [
            (stick, [], True),  # a removable disk
            ("fixed", [], False),  # a folder on a fixed disk is no disk of the archive
            ("fixed", ["--prompt"], True),  # unless it is the drive disks go into
            (stick, ["--cluster", str(block)], False),
            (stick, ["--no-include"], False),
        ]:
            with self.subTest(folder=folder, extra=extra):
                result = self.run_cli("pack", "--no-checksum", "data.bin", "-o", folder + "/",
                                      "--size", "64K",
                                      "--force", *extra, stdin=b"\n" * 3)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                warning = (b"vesk-cli: warning: %s allocates in blocks of %s bytes, more than "
                           b"the cluster size of 512 bytes: the room kept for the description "
                           b"on disk 1 may be too small. Give --cluster %d to keep room by "
                           b"that size.\n" % (folder.encode(), "{:,}".format(block).encode(),
                                              block))
                if warned:
                    self.assertIn(warning, result.stderr)
                else:
                    self.assertNotIn(b"warning", result.stderr)


@linux_only("disks made up in a mount table of the test's own")
class VolumeSearchTest(CliTestCase):
    """unpack looks for a missing piece on the removable disks mounted, and on a terminal
    watches for one put in while it asks."""

    def setUp(self):
        super().setUp()
        self.data = data_of(5000, seed=9)
        self.write("data.bin", self.data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K",
                                    "--no-include", "-q"),
                       DONE)
        self.volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))

    def pieces_onto(self, layout):
        """layout: label or folder for the description and each piece, with the folder below."""
        for (name, (label, rel)) in zip(["data.vsk", "data.001", "data.002", "data.003"],
                                        layout):
            where = os.path.join(self.volumes.at(label) if label in self.volumes.disks
                                 else self.path(label), rel)
            os.makedirs(where, exist_ok=True)
            shutil.copy(self.path(name), os.path.join(where, name))

    def test_missing_pieces_are_found_on_the_removable_disks(self):
        """With the checksum file a copy found there is proven and joined; without it nothing
        shows it is this archive's, so it is not used and the run names where it lies."""
        self.assertRun(self.run_cli("pack", "data.bin", "--size", "2K", "--no-include", "-q",
                                    "--force", "--checksum"), DONE)
        v = self.volumes
        for label in ("STICK1", "STICK2", "STICK3"):
            v.disk(label)
        v.disk("FIXED", at=os.path.join(v.root, "srv/fixed"))  # mounted, but not removable
        v.plug("STICK1", "STICK2", "STICK3", "FIXED")
        folder = lambda label, rel="": os.path.join(v.at(label), rel).rstrip("/").encode()
        home, root = folder("STICK1", "photos"), folder("STICK1")  # where each description is

        def found(k, at, where):
            return (b"Piece data.%03d found on %s matches its checksum in %s/data.vsk.sha256; it "
                    b"was joined from there." % (k, where, at))

        def seen(k, tried, where):
            return (b"Piece data.%03d not found (looked in %s). A file data.%03d lies on %s, but "
                    b"without a checksum file nothing shows it is this archive's piece and not "
                    b"an older archive's of the same name and length, so it was not used; if it "
                    b"is this archive's, give --from %s." % (k, tried, k, where, where))

        for layout, extra, status, said, unsaid, failing in [
            # the same folder below each disk as the previous piece's, or the disk's root
            ([("STICK1", "photos"), ("STICK1", "photos"), ("STICK2", "photos"),
              ("STICK3", "")], [], DONE,
             [found(2, home, folder("STICK2", "photos")), found(3, home, folder("STICK3"))], [],
             seen(2, home, folder("STICK2", "photos"))),
            # --from is looked in first
            ([("STICK1", ""), ("STICK1", ""), ("copy", ""), ("STICK3", "")],
             ["--from", "copy"], DONE, [found(3, root, folder("STICK3"))], [b"data.002 found"],
             seen(3, root + b", copy", folder("STICK3"))),
            # a disk that is not removable is not looked at
            ([("STICK1", ""), ("STICK1", ""), ("STICK2", ""), ("FIXED", "")], [], FAILED,
             [found(2, root, folder("STICK2")), b"Piece data.003 not found (looked in %s, and "
              b"on the 3 removable disks mounted); give its directory with --from." % root],
             [b"data.003 found"], seen(2, root, folder("STICK2"))),
        ]:
            for checksums in (True, False):
                with self.subTest(layout=layout, checksums=checksums):
                    for label in ("STICK1", "STICK2", "STICK3", "FIXED"):
                        shutil.rmtree(v.at(label))
                        os.mkdir(v.at(label))
                    shutil.rmtree(self.path("copy"), ignore_errors=True)
                    self.pieces_onto(layout)
                    if checksums:
                        shutil.copy(self.path("data.vsk.sha256"),
                                    os.path.join(v.at(*layout[0]), "data.vsk.sha256"))
                    before = self.tree()
                    result = self.run_cli("unpack", os.path.join(v.at(*layout[0]), "data.vsk"),
                                          "-o", "joined.bin", *extra)
                    if checksums:
                        self.assertRun(result, status, stderr_has=said)
                        for text in unsaid:
                            self.assertNotIn(text, result.stderr)
                        if status == DONE:
                            self.assertEqual(self.read("joined.bin"), self.data)
                            os.remove(self.path("joined.bin"))
                        else:
                            self.assertEqual(self.tree(), before)
                    else:
                        self.assertRun(result, FAILED, stderr_has=[
                            failing, b"Nothing was written: joined.bin was not created."])
                        self.assertNotIn(b"found on", result.stderr)
                        self.assertEqual(self.tree(), before)

    def test_on_a_terminal_a_disk_put_in_while_it_asks_is_found(self):
        v = self.volumes
        for label in ("STICK1", "STICK2", "STICK3", "EMPTY"):
            v.disk(label)
        self.pieces_onto([("STICK1", "photos"), ("STICK1", "photos"), ("STICK2", "photos"),
                          ("STICK3", "")])
        v.plug("STICK1")
        session = PtySession(self, ["unpack", v.at("STICK1", "photos/data.vsk"), "-o",
                                    "joined.bin"], self.work)
        session.expect(b"Pathname for Vesk Archive: data.002")
        session.expect(b"cancel): ")
        v.plug("EMPTY")  # a disk without the piece
        v.plug("STICK2")
        folder = v.at("STICK2", "photos").encode()
        session.expect(b"Insert the disk with data.002 \xe2\x80\x94 found on " + folder +
                       b", Enter to use it")
        session.expect(b"[" + folder + b"] (Enter to use it, a directory, or q to cancel): ")
        session.send(b"\r")
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"cancel): ")
        v.unplug("STICK2")
        v.plug("STICK3")
        session.expect(b"Insert the disk with data.003 \xe2\x80\x94 found on " +
                       v.at("STICK3").encode() + b", Enter to use it")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertNotIn(v.at("EMPTY").encode(), session.seen)
        self.assertEqual(self.read("joined.bin"), self.data)


@linux_only("/proc/self/mountinfo and real mounts")
class RealMountTest(CliTestCase):
    """Two small tmpfs disks, each put in by mounting it at a folder of its own below the
    removable place and taken out by unmounting it, read from the system's own mount table."""

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.tmp, "media")
        self.env.pop("VESK_TEST_MOUNTINFO")  # /proc/self/mountinfo
        self.env["VESK_TEST_REMOVABLE_PLACES"] = self.media
        # A disk's files must outlive its unmounting: each disk is a tmpfs on a shelf,
        # and putting it in mounts that at its folder.
        self.disks = {label: self.mount_tmpfs(os.path.join(self.tmp, "shelf", label), "64k")
                      for label in ("STICK1", "STICK2")}

    def put_in(self, label):
        where = os.path.join(self.media, label)
        os.makedirs(where)
        mounted = subprocess.run(["mount", "--bind", self.disks[label], where],
                                 capture_output=True)
        self.assertEqual(mounted.returncode, 0, mounted.stderr)
        self.addCleanup(subprocess.run, ["umount", where], capture_output=True)
        return where

    def take_out(self, label):
        where = os.path.join(self.media, label)
        subprocess.run(["umount", where], check=True)
        os.rmdir(where)  # as a desktop removes the folder of a disk taken out

    def test_pack_onto_two_disks_swapped_at_the_question_then_unpack(self):
        data = data_of(6000, seed=11)  # pieces of 4,096 and 1,904 bytes
        self.write("data.bin", data)
        stick1 = self.put_in("STICK1")
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", stick1 + "/",
                                     "--size", "8K",
                                     "--cluster", "4096", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        self.take_out("STICK1")
        stick2 = self.put_in("STICK2")
        session.send(b"\n")
        session.expect(proposal(b"Piece 2", "STICK2", stick2))
        session.send(b"\n")
        session.expect(b"Insert Disk 1 Again to Continue.\n" + DISK_QUESTION_END)
        self.take_out("STICK2")
        self.put_in("STICK1")
        session.send(b"\n")
        session.expect(proposal(b"The description", "STICK1", stick1))
        session.send(b"\n")
        status, out, _ = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        def shelf(label, name):
            with open(os.path.join(self.disks[label], name), "rb") as f:
                return f.read()

        self.assertEqual(sorted(os.listdir(self.disks["STICK1"])), ["data.001", "data.vsk"])
        self.assertEqual(os.listdir(self.disks["STICK2"]), ["data.002"])
        self.assertEqual(shelf("STICK1", "data.001") + shelf("STICK2", "data.002"), data)
        self.assertEqual(shelf("STICK1", "data.vsk"), binary_description(2, b"data.bin"))

        session = PtySession(self, ["unpack", os.path.join(stick1, "data.vsk"), "-o",
                                    "joined.bin"], self.work)
        session.expect(b"Pathname for Vesk Archive: data.002")
        session.expect(b"cancel): ")
        self.put_in("STICK2")
        session.expect(b"Insert the disk with data.002 \xe2\x80\x94 found on " +
                       stick2.encode() + b", Enter to use it")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("joined.bin"), data)


@linux_only("/proc/self/mountinfo and real mounts")
class ForeignPieceTest(CliTestCase):
    """An older archive's piece of the same name and length on a stick: a real tmpfs mounted
    at media/u/OLDSTICK below the removable place, read from the system's own mount table.
    Only the checksum file tells it from this archive's piece."""

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.tmp, "media")
        self.env.pop("VESK_TEST_MOUNTINFO")  # /proc/self/mountinfo
        self.env["VESK_TEST_REMOVABLE_PLACES"] = self.media
        self.old_stick = self.mount_tmpfs(os.path.join(self.media, "u", "OLDSTICK"), "64k")
        self.data = data_of(5000, seed=21)  # pieces of 2,048, 2,048 and 904 bytes
        self.older = data_of(5000, seed=22)  # the older archive's, of the same length
        self.write("old/data.bin", self.older)
        self.assertRun(self.run_cli("pack", "old/data.bin", "-o", "old/", "--size", "2K",
                                    "--no-include", "-q"), DONE)
        shutil.copy(self.path("old/data.002"), os.path.join(self.old_stick, "data.002"))
        self.write("data.bin", self.data)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "data.bin", "-o", "arch/", "--size", "2K",
                                    "--no-include", "--checksum", "-q"), DONE)
        os.remove(self.path("arch/data.002"))  # on a stick not plugged in

    def new_stick(self):
        """A second stick, mounted after OLDSTICK, that holds this archive's own piece 2."""
        stick = self.mount_tmpfs(os.path.join(self.media, "u", "NEWSTICK"), "64k")
        with open(os.path.join(stick, "data.002"), "wb") as f:
            f.write(self.data[2048:4096])
        return stick

    def seen(self):
        return (b"A file data.002 lies on %s, but without a checksum file nothing shows it is "
                b"this archive's piece and not an older archive's of the same name and length, "
                b"so it was not used; if it is this archive's, give --from %s."
                % (self.old_stick.encode(), self.old_stick.encode()))

    def not_matching(self):
        return (b"%s/data.002: does not match its checksum: damaged, or a piece of another "
                b"archive; it was not used." % self.old_stick.encode())

    def test_without_a_checksum_file_the_piece_on_the_stick_is_not_taken(self):
        os.remove(self.path("arch/data.vsk.sha256"))
        for extra, stdin in [(["--no-prompt"], b""), ([], b"\n")]:  # no terminal: no question
            for output in (["-o", "joined.bin"], ["-o", "-"]):
                with self.subTest(extra=extra, output=output):
                    before = self.tree()
                    result = self.run_cli("unpack", "arch/data.vsk", *output, *extra,
                                          stdin=stdin)
                    self.assertRun(result, FAILED, stderr_has=[self.seen()])
                    self.assertNotIn(b"found on", result.stderr)
                    # standard output got piece 1 only, none of the stranger's bytes
                    self.assertEqual(result.stdout, self.data[:2048] if "-" in output else b"")
                    self.assertEqual(self.tree(), before)
        # taken once the user points there
        result = self.run_cli("unpack", "arch/data.vsk", "-o", "joined.bin", "--from",
                              self.old_stick)
        self.assertRun(result, DONE)
        self.assertEqual(self.read("joined.bin"), self.data[:2048] + self.older[2048:4096] +
                         self.data[4096:])

    def test_with_a_checksum_file_only_a_matching_piece_on_a_stick_is_taken(self):
        for output in ("joined.bin", "-"):
            with self.subTest(output=output, stick="only the older archive's"):
                before = self.tree()
                result = self.run_cli("unpack", "arch/data.vsk", "-o", output, "--no-prompt")
                self.assertRun(result, FAILED, stderr_has=[
                    self.not_matching(), b"No good copy of piece data.002"])
                # the stranger's piece was hashed before a byte of it went out
                self.assertEqual(result.stdout, self.data[:2048] if output == "-" else b"")
                self.assertEqual(self.tree(), before)
        stick = self.new_stick()
        for output in ("joined.bin", "-"):
            with self.subTest(output=output, stick="and this archive's on another"):
                result = self.run_cli("unpack", "arch/data.vsk", "-o", output, "--no-prompt")
                self.assertRun(result, DONE, stderr_has=[
                    self.not_matching(),
                    b"Piece data.002 found on %s matches its checksum in "
                    b"arch/data.vsk.sha256; it was joined from there." % stick.encode()])
                joined = result.stdout if output == "-" else self.read("joined.bin")
                self.assertEqual(joined, self.data)
        self.assertNoTemporaries()

    def test_on_a_terminal_enter_takes_the_piece_and_another_answer_asks_for_the_disk(self):
        os.remove(self.path("arch/data.vsk.sha256"))
        offer = (b"Piece data.002 found on %s, Enter to use it." % self.old_stick.encode())
        session = PtySession(self, ["unpack", "arch/data.vsk", "-o", "joined.bin"], self.work)
        session.expect(offer)
        session.expect(b"anything else asks for the disk: ")
        self.assertFalse(os.path.exists(self.path("joined.bin")))
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("joined.bin"), self.data[:2048] + self.older[2048:4096] +
                         self.data[4096:])

        os.remove(self.path("joined.bin"))
        before = self.tree()
        session = PtySession(self, ["unpack", "arch/data.vsk", "-o", "joined.bin"], self.work)
        session.expect(b"anything else asks for the disk: ")
        session.send(b"no\r")
        session.expect(b"Pathname for Vesk Archive: data.002")
        session.expect(b"cancel): ")
        session.send(b"q\r")
        status, out = session.finish()
        self.assertEqual(status, CANCELLED, session.seen)
        self.assertEqual(self.tree(), before)


class SlowMountTest(CliTestCase):
    """A mount whose statfs sleeps 20 seconds, as a dead network server's (the tests' FUSE file
    system), in the system's own mount table: a run beside it, or into it, waits for it a
    second at most."""

    BOUND = 5  # seconds a run may take here; the mount alone would hold it 20

    def setUp(self):
        super().setUp()
        self.skip_under_wine("a FUSE mount of the Linux host")
        program = os.environ.get("VESK_SLOW_STATFS_FS")
        if not program:
            self.skipTest("the test file system was not built: pkg-config found no fuse3 "
                          "(libfuse3-dev)")
        if os.geteuid() != 0:
            self.skipTest("mounting a FUSE file system for a test needs root")
        if not os.access("/dev/fuse", os.R_OK | os.W_OK):
            self.skipTest("there is no /dev/fuse to mount a FUSE file system with")
        self.env.pop("VESK_TEST_MOUNTINFO")  # /proc/self/mountinfo
        self.env["VESK_TEST_REMOVABLE_PLACES"] = os.path.join(self.tmp, "media")
        self.backing = os.path.join(self.tmp, "slow-backing")
        self.slow = os.path.join(self.tmp, "slow")
        os.mkdir(self.backing)
        os.mkdir(self.slow)
        server = subprocess.Popen(
            [program, self.backing, self.slow, "-f", "-o",
             "fsname=slow-statfs,subtype=slow-statfs-fs"],
            env=dict(os.environ, SLOW_STATFS_SECONDS="20"), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        # Killed, not asked to end: it would wait for its sleeping statfs first.
        self.addCleanup(subprocess.run, ["umount", "-l", self.slow], capture_output=True)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        until = time.monotonic() + 10
        while not self.mounted():
            if server.poll() is not None or time.monotonic() > until:
                self.skipTest("the FUSE file system could not be mounted here")
            time.sleep(0.02)
        # The fault is there for real: statfs on it does not come back in a second.
        asker = threading.Thread(target=self.statvfs_quietly, daemon=True)
        asker.start()
        asker.join(1)
        self.assertTrue(asker.is_alive(), "statfs on the slow mount answered at once")

    def mounted(self):
        with open("/proc/self/mountinfo") as table:
            return any(" %s " % self.slow in line and " fuse." in line for line in table)

    def statvfs_quietly(self):
        try:
            os.statvfs(self.slow)
        except OSError:
            pass  # the file system was killed under it

    def timed_run(self, *args):
        start = time.monotonic()
        result = self.run_cli(*args)
        seconds = time.monotonic() - start
        self.assertLess(seconds, self.BOUND, "vesk-cli %s took %.1f s: %r" %
                        (" ".join(args), seconds, result.stderr))
        return result

    def test_pack_and_unpack_beside_it_do_not_wait_for_it(self):
        data = data_of(10000, seed=21)
        self.write("data.bin", data)
        os.mkdir(self.path("out"))
        self.assertRun(self.timed_run("pack", "data.bin", "-o", "out/", "--size", "4K"), DONE)
        os.mkdir(self.path("moved"))
        os.rename(self.path("out/data.002"), self.path("moved/data.002"))
        # A piece missing: the removable disks are looked through, and it is not there.
        self.assertRun(self.timed_run("unpack", "out/data.vsk", "-o", "joined.bin",
                                      "--no-prompt"), FAILED, stderr_has=[b"data.002"])
        self.assertFalse(os.path.exists(self.path("joined.bin")))
        self.assertRun(self.timed_run("unpack", "out/data.vsk", "-o", "joined.bin", "--from",
                                      "moved", "--no-prompt"), DONE)
        self.assertEqual(self.read("joined.bin"), data)

    def test_pack_and_unpack_on_it_wait_for_its_room_a_second_at_most(self):
        data = data_of(10000, seed=22)
        self.write("data.bin", data)
        self.assertRun(self.timed_run("pack", "data.bin", "-o", self.slow + "/", "--size", "4K"),
                       DONE)
        self.assertEqual(sorted(os.listdir(self.backing)),
                         ["data.001", "data.002", "data.003", "data.vsk", "data.vsk.sha256"])
        self.assertRun(self.timed_run("unpack", os.path.join(self.slow, "data.vsk"), "-o",
                                      "joined.bin", "--no-prompt"), DONE)
        self.assertEqual(self.read("joined.bin"), data)


def sha256sum(cwd, *names):
    """What GNU sha256sum prints for the files names in cwd, its escapes included."""
    return subprocess.run(["sha256sum", "--", *names], cwd=cwd, capture_output=True,
                          check=True).stdout


def flip_byte(path, at):
    with open(path, "r+b") as f:
        f.seek(at)
        byte = f.read(1)
        f.seek(at)
        f.write(bytes([byte[0] ^ 0x01]))


def round_up(n, unit):
    return -(-n // unit) * unit


class ChecksumFileTest(CliTestCase):
    """pack --checksum writes NAME.vsk.sha256 as sha256sum writes it, by the rules the
    description is written by."""

    # source name, description name, pack arguments, cluster size kept for the first disk
    CASES = [
        ("photos.tar", "photos.vsk", ["--size", "2K"], 512),
        ("Holiday Photos.tar", "Holiday Photos.vsk", ["--size", "2K", "--text", "--cluster", "64"],
         64),
        ("F\u00eate d\\\u00e9t\u00e9.tar", "my ph\\oto \u00e9.vsk",
         ["--size", "1K", "--no-include"], None),
        ("back\\slash.bin", "\u00fcber\\alles.vsk", ["--size", "3000", "--cluster", "1"], 1),
        ("two\nlines\r.bin", "nl.vsk", ["--size", "2K"], 512),  # a stored name with line breaks
    ]

    def test_the_checksum_file_is_what_sha256sum_writes_and_reads(self):
        data = data_of(5000, seed=21)
        # By default the pieces' lines only (no option needed); the whole file's when asked.
        for (source, description, extra, cluster), whole in itertools.product(self.CASES,
                                                                              [False, True]):
            with self.subTest(description=description, extra=extra, whole=whole):
                if any(c in source + description for c in "\\\n"):
                    self.skip_under_wine("a Windows file name holds no backslash or line break")
                shutil.rmtree(self.work)
                os.mkdir(self.work)
                self.write(os.path.join("src", source), data)
                os.mkdir(self.path("the disk"))
                self.assertRun(self.run_cli("pack", os.path.join("src", source), "-o",
                                            os.path.join("the disk", description),
                                            *(["--whole-file-checksum"] if whole else []),
                                            *extra), DONE, stdout=b"Vesk Archive Created\n")
                disk = self.path("the disk")
                base = description[:description.rindex(".")]
                pieces = sorted(n for n in os.listdir(disk) if n.startswith(base + ".0"))
                self.assertGreater(len(pieces), 1)
                sums = self.read(os.path.join("the disk", description + ".sha256"))
                self.assertEqual(sums, sha256sum(disk, *pieces) +
                                 (sha256sum(self.path("src"), source) if whole else b""))
                if cluster:  # piece 1, the description and the checksum file fit on disk 1
                    size = int(extra[1][:-1]) * 1024 if extra[1].endswith("K") else int(extra[1])
                    used = (len(self.read(os.path.join("the disk", pieces[0])))
                            + round_up(len(self.read(os.path.join("the disk", description))),
                                       cluster)
                            + round_up(len(sums), cluster))
                    self.assertLessEqual(used, size)
                # Beside the pieces alone, and beside the joined file too.
                checked = subprocess.run(["sha256sum", "-c", "--ignore-missing",
                                          description + ".sha256"], cwd=disk,
                                         capture_output=True)
                self.assertEqual(checked.returncode, 0, checked)
                self.assertEqual(checked.stdout.count(b": OK\n"), len(pieces), checked.stdout)
                result = self.run_cli("unpack", os.path.join("the disk", description), "-o",
                                      "the disk/")
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(result.stderr,
                                 b"vesk-cli: Every piece matches its checksum in "
                                 + os.fsencode(os.path.join("the disk", description))
                                 + b".sha256.\n")
                self.assertEqual(self.read(os.path.join("the disk", source)), data)
                checked = subprocess.run(["sha256sum", "-c", "--strict", description + ".sha256"],
                                         cwd=disk, capture_output=True)
                self.assertEqual(checked.returncode, 0, checked)
                self.assertEqual(checked.stdout.count(b": OK\n"), len(pieces) + whole)

    def test_without_checksum_no_file_is_written_and_packing_over_removes_the_old_one(self):
        self.write("d.bin", data_of(5000, seed=1))
        self.write("e.bin", data_of(3000, seed=2))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "2K", "-q"), DONE)
        self.assertFalse(os.path.exists(self.path("d.vsk.sha256")))
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "2K", "--checksum", "-q",
                                    "--force"), DONE)
        old_sums = self.read("d.vsk.sha256")
        # Refused without --force, the checksum file counted among the files in the way.
        before = self.tree()
        self.assertRun(self.run_cli("pack", "--no-checksum", "e.bin", "-o", "d.vsk", "--size",
                                    "2K"), FAILED,
                       stderr_has=[b"4 of the files this run would write already exist, the "
                                   b"first being d.vsk; nothing was written."])
        self.assertEqual(self.tree(), before)
        # Packed over with --no-checksum, the old checksum file does not stay to judge the
        # new pieces.
        result = self.run_cli("pack", "--no-checksum", "e.bin", "-o", "d.vsk", "--size", "2K",
                              "--force")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertFalse(os.path.exists(self.path("d.vsk.sha256")))
        result = self.run_cli("unpack", "d.vsk", "-o", "out.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(result.stderr, b"")
        self.assertEqual(self.read("out.bin"), data_of(3000, seed=2))
        # A checksum file alone, the rest of its archive gone, is still in the way.
        self.write("d.vsk.sha256", old_sums)
        for name in ("d.vsk", "d.001", "d.002"):
            os.remove(self.path(name))
        before = self.tree()
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K",
                                    "--checksum"), FAILED,
                       stderr_has=[b"vesk-cli: d.vsk.sha256 already exists; nothing was written. "
                                   b"Give --force to replace it"])
        self.assertEqual(self.tree(), before)
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K",
                                    "--checksum", "--force", "-q"), DONE)
        self.assertEqual(self.read("d.vsk.sha256"), sha256sum(self.work, "d.001", "d.002"))
        # The default, as --checksum: the same file; --whole-file-checksum adds the whole file.
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K", "--force",
                                    "-q"), DONE)
        self.assertEqual(self.read("d.vsk.sha256"), sha256sum(self.work, "d.001", "d.002"))
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K", "--force",
                                    "--whole-file-checksum", "-q"), DONE)
        self.assertEqual(self.read("d.vsk.sha256"),
                         sha256sum(self.work, "d.001", "d.002") + sha256sum(self.work, "e.bin"))
        self.assertRun(self.run_cli("pack", "e.bin", "--no-checksum", "--whole-file-checksum"),
                       USAGE, stderr_has=[b"--whole-file-checksum adds a line to the checksum "
                                          b"file, which --no-checksum leaves out"])

    def test_checksums_that_cannot_fit_on_the_first_disk_are_refused(self):
        # 30 pieces of 1 KiB: their lines alone pass the size of a piece.
        self.write("m.bin", data_of(30000))
        before = self.tree()
        self.assertRun(self.run_cli("pack", "m.bin", "--size", "1K", "--cluster", "1",
                                    "--checksum"), FAILED, stdout=b"", stderr_has=[
            b"At this size the checksum file, a line for each piece, cannot fit on the first "
            b"disk beside the first piece and the description; give --no-include to keep no "
            b"room for them there (with --prompt they then go onto a disk of their own), choose "
            b"a larger --size, or give --no-checksum to write no checksum file (then nothing "
            b"proves that a piece belongs to this archive).", b"Nothing was written.",
            b"Error Creating Vesk Archive"])
        self.assertEqual(self.tree(), before)
        self.assertRun(self.run_cli("pack", "m.bin", "--size", "1K", "--checksum",
                                    "--no-include", "-q"), DONE)
        checked = subprocess.run(["sha256sum", "-c", "--ignore-missing", "m.vsk.sha256"],
                                 cwd=self.work, capture_output=True)
        self.assertEqual(checked.returncode, 0, checked)
        self.assertEqual(checked.stdout.count(b": OK\n"), 30)  # the pieces' lines only

    def test_a_checksum_file_name_too_long_is_refused_before_anything_is_written(self):
        self.write("d.bin", data_of(3000))
        before = self.tree()
        name = "x" * 246 + ".vsk"  # the pieces' names fit, the checksum file's does not
        self.assertRun(self.run_cli("pack", "d.bin", "-o", name, "--size", "2K", "--checksum"),
                       FAILED, stdout=b"", stderr_has=[
                           b".vsk.sha256 would be 257 bytes long, more than the 255 a name may "
                           b"have there; choose a shorter description name with -o. Nothing was "
                           b"written.", b"Error Creating Vesk Archive"])
        self.assertEqual(self.tree(), before)

    def test_a_description_or_checksum_file_without_room_leaves_neither_and_keeps_the_pieces(self):
        self.write("e.bin", data_of(7000))
        disk = self.mount_small_disk("small")  # 16 pages of 4 KiB
        for filler, failed in [
            # The four pieces and the checksum file, written first, take a page each: none
            # left for the description.
            (11 * 4096, b"small/e.vsk"),
            (12 * 4096, b"small/e.vsk.sha256"),
        ]:
            with self.subTest(filler=filler):
                for name in os.listdir(disk):
                    os.remove(os.path.join(disk, name))
                self.write("small/filler", bytes(filler))
                result = self.run_cli("pack", "e.bin", "-o", "small/e.vsk", "--size", "2K",
                                      "--no-include", "--checksum", "--ignore-space")
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"vesk-cli: " + failed + b": " + DISK_FULL + b". small has no room for the "
                    b"description and the checksum file; nothing of them was left there. The "
                    b"pieces are kept, but they are no archive without them: free some room and "
                    b"pack again, or pack with --prompt to put them on a disk of their own.",
                    b"Error Creating Vesk Archive"])
                self.assertEqual(sorted(os.listdir(disk)),
                                 ["e.001", "e.002", "e.003", "e.004", "filler"])
                self.assertEqual(b"".join(self.pieces("e", 4, "small")), data_of(7000))
                self.assertNoTemporaries()

    def test_a_run_that_fails_over_an_archive_names_its_removed_checksum_file(self):
        self.write("e.bin", data_of(7000))
        self.write("f.bin", data_of(20000, seed=3))
        disk = self.mount_small_disk("small")  # 16 pages of 4 KiB
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "small/e.vsk", "--size", "2K",
                                    "--no-include", "--checksum", "-q"), DONE)
        self.write("small/filler", bytes(8 * 4096))  # two pages left, and the old archive's
        result = self.run_cli("pack", "f.bin", "-o", "small/e.vsk", "--size", "2K",
                              "--no-include", "--checksum", "--ignore-space", "--force")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"vesk-cli: small/e.009: " + DISK_FULL,
            b"Pieces small/e.001 to small/e.008 are kept, but no description or checksum file "
            b"was written: they are no archive until the file is packed again. The earlier "
            b"description small/e.vsk and its checksum file small/e.vsk.sha256 were removed "
            b"when the first piece began, so that they cannot describe or judge a mix of old "
            b"and new pieces.", b"Error Creating Vesk Archive"])
        self.assertEqual(sorted(os.listdir(disk)),
                         ["e.%03d" % k for k in range(1, 9)] + ["filler"])
        self.assertEqual(b"".join(self.pieces("e", 8, "small")), data_of(20000, seed=3)[:16384])

    def test_list_says_whether_the_archive_has_a_checksum_file(self):
        self.write("d.bin", data_of(5000))
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "2K", "--checksum", "-q"), DONE)
        listing = b"d.bin\tVesked File\nd.001\nd.002\nd.003\n"
        good = self.read("d.vsk.sha256")
        for sums, said in [
            (good, b"vesk-cli: Checksum file d.vsk.sha256: unpack and verify check each piece "
                   b"against it.\n"),
            (good + sha256sum(self.work, "d.bin"), b"vesk-cli: Checksum file d.vsk.sha256: "
             b"unpack and verify check each piece against it, verify --whole-file the whole "
             b"file's line too.\n"),
            (good.replace(b"  d.002", b"  x.002"),
             b"vesk-cli: warning: d.vsk.sha256 cannot be used: has a line for x.002, which is "
             b"neither a piece of this archive nor its stored name d.bin. Unpack and verify stop "
             b"on it; unpack --no-verify joins without it.\n"),
            (None, b"vesk-cli: No checksum file (d.vsk.sha256): unpack and verify can check "
                   b"only the pieces' lengths, and nothing proves that a piece belongs to this "
                   b"archive.\n"),
        ]:
            with self.subTest(said=said):
                if sums is None:
                    os.remove(self.path("d.vsk.sha256"))
                else:
                    self.write("d.vsk.sha256", sums)
                result = self.run_cli("list", "d.vsk")
                self.assertRun(result, DONE, stdout=listing)
                self.assertEqual(result.stderr, said)

    def test_with_prompt_the_checksum_file_goes_with_the_description(self):
        self.write("data.bin", data_of(5000))
        result = self.run_cli("pack", "data.bin", "--size", "2K", "--prompt", "--checksum",
                              stdin=b"\n\n\n\n")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n",
                       stderr_has=[b"Insert Disk 1 Again to Continue."])
        self.assertEqual(self.read("data.vsk.sha256"),
                         sha256sum(self.work, "data.001", "data.002", "data.003"))

    def test_an_earlier_checksum_file_on_a_disk_is_asked_about(self):
        self.write("data.bin", data_of(5000))
        old = b"0" * 64 + b"  data.001\n"
        question = (b"./data.vsk.sha256 is already on this disk: the checksum file of an "
                    b"earlier archive.\nReplace it? Enter y to replace it, n to cancel: ")
        # On disk 1, before the first piece.
        for answers, status, extra, left in [
            (b"\nn\n", CANCELLED, [], old),
            (b"\ny\n\n\n\n", DONE, [], None),
            (b"\ny\n\n\n\n", DONE, ["--checksum"], "new"),
        ]:
            with self.subTest(answers=answers, extra=extra):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                self.write("data.vsk.sha256", old)
                result = self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K",
                                      "--prompt", *extra,
                                      stdin=answers)
                self.assertRun(result, status, stderr_has=[question])
                if left is None:
                    self.assertFalse(os.path.exists(self.path("data.vsk.sha256")))
                elif left == "new":
                    self.assertEqual(self.read("data.vsk.sha256"),
                                     sha256sum(self.work, "data.001", "data.002", "data.003"))
                else:
                    self.assertIn(b"./data.vsk.sha256 was left as it is; nothing was written.",
                                  result.stderr)
                    self.assertEqual(self.read("data.vsk.sha256"), left)
        # On the disk put in for the description, found only then.
        for answer, status, said in [
            (b"n\n", CANCELLED, b"./data.vsk.sha256 was left as it is; the pieces stay on their "
                                b"disks and no description file was written."),
            (b"y\n", DONE, b"Vesk Archive Created"),
        ]:
            with self.subTest(answer=answer):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "--size", "2K",
                                             "--prompt",
                                             "--no-include"])
                for k in (1, 2, 3):
                    session.expect(b"This will be Disk %d\n" % k + DISK_QUESTION_END)
                    session.send(b"\n")
                session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
                self.write("data.vsk.sha256", old)  # the blank disk is not blank
                session.send(b"\n")
                session.expect(question)
                session.send(answer)
                code, out, rest = session.finish()
                self.assertEqual(code, status, session.seen)
                self.assertIn(said, out + rest)
                if status == DONE:
                    # Nothing takes its place: it never judges these pieces.
                    self.assertFalse(os.path.exists(self.path("data.vsk.sha256")))
                    result = self.run_cli("unpack", "data.vsk", "-o", "out.bin")
                    self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                    self.assertEqual(result.stderr, b"")
                else:
                    self.assertEqual(self.read("data.vsk.sha256"), old)
                    self.assertFalse(os.path.exists(self.path("data.vsk")))


def mismatch(piece):
    """What unpack says of a piece of arch/d.vsk that does not match its checksum."""
    return (b"arch/%s does not match its checksum: damaged, or a piece of another archive."
            % piece)


class ChecksumUnpackTest(CliTestCase):
    """unpack and verify with a checksum file: a damaged piece is named, taken back out and
    looked for again; no wrong output is ever left."""

    def setUp(self):
        super().setUp()
        self.data = data_of(7000, seed=5)
        self.write("d.bin", self.data)
        os.mkdir(self.path("arch"))
        # Four pieces: 2048 each, the last 856.
        # The whole file's line too, as files written before hold it.
        self.assertRun(self.run_cli("pack", "d.bin", "-o", "arch/d.vsk", "--size", "2K",
                                    "--no-include", "--whole-file-checksum", "-q"), DONE)
        shutil.copytree(self.path("arch"), self.path("good"))

    def fresh(self):
        shutil.rmtree(self.path("arch"))
        shutil.copytree(self.path("good"), self.path("arch"))

    def damage(self, how):
        if how == "flipped":
            flip_byte(self.path("arch/d.002"), 1000)
        elif how == "truncated":
            os.truncate(self.path("arch/d.003"), 2000)
        elif how == "last cut":  # a length the rule allows: only the checksum tells
            os.truncate(self.path("arch/d.004"), 800)
        elif how == "swapped":
            os.rename(self.path("arch/d.002"), self.path("arch/x"))
            os.rename(self.path("arch/d.003"), self.path("arch/d.002"))
            os.rename(self.path("arch/x"), self.path("arch/d.003"))
        elif how == "empty":
            os.truncate(self.path("arch/d.001"), 0)

    # how, the pieces named damaged in turn with what is said of them, verify's lines
    DAMAGE = [
        ("flipped", [(b"d.002", mismatch(b"d.002"))],
         [b"d.002: damaged (arch/d.002 does not match its checksum: damaged, or a piece of "
          b"another archive)"]),
        ("truncated", [(b"d.003", b"arch/d.003 is damaged: its 2,000 bytes do not fit the lengths "
                                  b"of the pieces before it, which match their checksums.")],
         [b"d.003: wrong length (arch/d.003 has 2,000 bytes, not the 2,048 of d.002)"]),
        ("last cut", [(b"d.004", mismatch(b"d.004"))],
         [b"d.004: damaged (arch/d.004 does not match its checksum: damaged, or a piece of "
          b"another archive)"]),
        ("swapped", [(b"d.002", mismatch(b"d.002")),
                     (b"d.003", mismatch(b"d.003"))],
         [b"d.002: damaged (arch/d.002 does not match its checksum: damaged, or a piece of "
          b"another archive)",
          b"d.003: damaged (arch/d.003 does not match its checksum: damaged, or a piece of "
          b"another archive)"]),
        ("empty", [(b"d.001", b"arch/d.001 is damaged: it is empty, and a piece always holds "
                              b"some bytes.")],
         [b"d.001: wrong length (arch/d.001 is empty)"]),
    ]

    def test_a_damaged_piece_fails_the_run_and_leaves_no_wrong_output(self):
        for how, named, _ in self.DAMAGE:
            for earlier in [None, b"the earlier output, kept byte for byte"]:
                with self.subTest(how=how, earlier=earlier):
                    self.fresh()
                    self.damage(how)
                    extra = []
                    if earlier:
                        self.write("out.bin", earlier)
                        os.chmod(self.path("out.bin"), 0o600)
                        extra = ["--force"]
                    elif os.path.exists(self.path("out.bin")):
                        os.remove(self.path("out.bin"))
                    before = self.tree()
                    result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", *extra)
                    piece, said = named[0]
                    left = (b"out.bin was kept as it was." if earlier
                            else b"Nothing was written: out.bin was not created.")
                    self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                        said, b"No good copy of piece " + piece + b" (looked in arch); give the "
                        b"directory of a good copy with --from.", left,
                        b"Errors Unpacking Vesk Archive"])
                    self.assertEqual(self.tree(), before)  # no temporary, out.bin as it was

    def test_a_good_copy_in_a_from_folder_completes_the_join(self):
        os.mkdir(self.path("empty"))
        for how, named, _ in self.DAMAGE:
            with self.subTest(how=how):
                self.fresh()
                self.damage(how)
                if os.path.exists(self.path("out.bin")):
                    os.remove(self.path("out.bin"))
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--from", "empty",
                                      "--from", "good")
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n",
                               stderr_has=[text for _, said in named for text in (
                                   said, b"matches its checksum; it was joined in place of the "
                                         b"damaged copy.")])
                for piece, _ in named:
                    self.assertIn(b"vesk-cli: good/" + piece + b" matches its checksum",
                                  result.stderr)
                self.assertEqual(self.read("out.bin"), self.data)
                self.assertNoTemporaries()

    def test_verify_names_each_piece(self):
        for how, _, lines in self.DAMAGE:
            with self.subTest(how=how):
                self.fresh()
                self.damage(how)
                before = self.tree()
                result = self.run_cli("verify", "arch/d.vsk")
                expected = {line.split(b":")[0]: line for line in lines}
                report = [expected.get(b"d.%03d" % k, b"d.%03d: ok" % k) for k in range(1, 5)]
                self.assertRun(result, FAILED, stdout=b"\n".join(report) + b"\n")
                bad = b", ".join(line.split(b" (")[0].replace(b":", b"").replace(
                    b"wrong length", b"of the wrong length") for line in lines)
                self.assertEqual(result.stderr, b"vesk-cli: %d of 4 pieces %s not good (looked "
                                 b"in arch): %s. Give the folder of a good copy of each with "
                                 b"--from.\n" % (len(lines), b"is" if len(lines) == 1 else b"are",
                                                 bad))
                # With the good copies: every piece good, the damaged copy named.
                result = self.run_cli("verify", "arch/d.vsk", "--from", "good", "--whole-file")
                report = [b"d.%03d: ok" % k for k in range(1, 5)]
                for line in lines:
                    k = int(line[2:5])
                    report[k - 1] = b"d.%03d: ok (good/d.%03d; %s" % (k, k, line.split(b" (")[1])
                self.assertRun(result, DONE, stdout=b"\n".join(report) + b"\nAll 4 pieces are "
                               b"good: each matches its checksum in arch/d.vsk.sha256, and joined "
                               b"they match the whole file's.\n")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.tree(), before)  # verify writes nothing

    def test_a_damaged_piece_into_standard_output_ends_the_run(self):
        for how, out, said in [
            # the damaged piece went out whole before its checksum was known
            ("flipped", lambda: self.data[:2048] + self.read("arch/d.002"),
             b"Piece d.002 is damaged, and what went to standard output cannot be taken back: "
             b"the bytes already written are not to be trusted; discard them."),
            # a length that breaks the rule is seen before a byte of the piece goes out
            ("empty", lambda: b"", b"Nothing was written to standard output."),
            ("truncated", lambda: self.data[:4096],
             b"4096 bytes of the joined file went to standard output before this; they are not "
             b"the whole file, so discard them."),
        ]:
            with self.subTest(how=how):
                self.fresh()
                self.damage(how)
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "-")
                named = next(n for h, n, _ in self.DAMAGE if h == how)
                self.assertRun(result, FAILED, stderr_has=[
                    named[0][1], said, b"Errors Unpacking Vesk Archive"])
                self.assertNotIn(b"Vesk Archive Unpacked", result.stderr)
                self.assertNotIn(b"Inset Next Disk", result.stderr)
                self.assertEqual(result.stdout, out())

    def test_a_checksum_file_that_cannot_be_used_stops_unpack_and_verify(self):
        good = self.read("good/d.vsk.sha256")
        lines = good.split(b"\n")
        for sums, problem in [
            (good.replace(b"  d.002", b" d.002"),
             b"holds a line that is not a checksum line (line 2)"),
            (b"\n".join(lines[:1] + lines[2:]), b"has no line for piece d.002"),
            (good.replace(b"  d.003", b"  e.003"),
             b"has a line for e.003, which is neither a piece of this archive nor its stored "
             b"name d.bin"),
            (b"\n".join(lines[:2]) + b"\n", b"has lines for 2 pieces, but the description "
             b"records 4 pieces: the description is damaged or not this archive's"),
            # Wine cannot look at a Linux FIFO at all; refused all the same.
            ("fifo", b"is not a regular file (a name that cannot be looked at: Invalid parameter)"
             if WINE else b"is not a regular file (a FIFO)"),
            ("folder", b"is not a regular file (a folder)"),
        ]:
            with self.subTest(problem=problem):
                self.fresh()
                if sums == "fifo":
                    os.remove(self.path("arch/d.vsk.sha256"))
                    os.mkfifo(self.path("arch/d.vsk.sha256"))
                elif sums == "folder":
                    os.remove(self.path("arch/d.vsk.sha256"))
                    os.mkdir(self.path("arch/d.vsk.sha256"))
                else:
                    self.write("arch/d.vsk.sha256", sums)
                flip_byte(self.path("arch/d.002"), 10)  # nothing proves it now
                if os.path.exists(self.path("out.bin")):
                    os.remove(self.path("out.bin"))
                said = b"arch/d.vsk.sha256 cannot be used: " + problem + b"."
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    said + b" Nothing proves that the pieces belong to this archive; give "
                    b"--no-verify to join them without checking them.",
                    b"Nothing was written: out.bin was not created."])
                self.assertFalse(os.path.exists(self.path("out.bin")))
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "-", timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    said, b"Nothing was written to standard output."])
                result = self.run_cli("verify", "arch/d.vsk", timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[said])
                # Asked for, joined without it, and said at the end.
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--no-verify",
                                      timeout=20)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n", stderr_has=[
                    b"warning: The pieces were joined without checking them (--no-verify): "
                    + said])
                self.assertEqual(self.read("out.bin"), b"".join(self.pieces("d", 4, "arch")))

    def test_a_description_with_a_lowered_count_is_not_joined_cut_short(self):
        self.fresh()
        self.write("arch/d.vsk", binary_description(3, b"d.bin"))  # the archive has 4 pieces
        said = (b"arch/d.vsk.sha256 cannot be used: has lines for 4 pieces, but the description "
                b"records 3 pieces: the description is damaged or not this archive's.")
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[said])
        self.assertFalse(os.path.exists(self.path("out.bin")))
        self.assertRun(self.run_cli("verify", "arch/d.vsk"), FAILED, stdout=b"",
                       stderr_has=[said])
        # Asked for: the three pieces it records, and the warning at the end.
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--no-verify")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n", stderr_has=[
            b"The pieces were joined without checking them (--no-verify): " + said])
        self.assertEqual(self.read("out.bin"), b"".join(self.pieces("d", 3, "arch")))

    def test_mutated_checksum_files_never_pass_a_damaged_piece(self):
        good = self.read("good/d.vsk.sha256")
        mutations = []
        for at in range(0, len(good), 23):
            mutations.append(good[:at])
            mutations.append(good[:at] + bytes([good[at] ^ 0x20]) + good[at + 1:])
            mutations.append(good[:at] + good[at + 1:])
        mutations += [good.replace(b"\n", b"\r\n"), good[:-1], good.upper(),
                      good + good.split(b"\n")[0] + b"\n"]
        for number, sums in enumerate(mutations):
            with self.subTest(number=number, sums=sums):
                self.fresh()
                self.write("arch/d.vsk.sha256", sums)
                flip_byte(self.path("arch/d.002"), 100)
                if os.path.exists(self.path("out.bin")):
                    os.remove(self.path("out.bin"))
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--no-prompt")
                self.assertNotEqual(result.returncode, DONE, result.stderr)
                self.assertFalse(os.path.exists(self.path("out.bin")))
                self.assertNotEqual(self.run_cli("verify", "arch/d.vsk").returncode, DONE)

    def test_a_wrong_whole_file_line_is_found_by_verify_whole_file_alone(self):
        # Every piece line right, the whole file's wrong: the checksum file is
        # damaged, the pieces are not. Unpack judges by the piece lines.
        good = self.read("good/d.vsk.sha256")
        whole = good.split(b"\n")[4]
        self.write("arch/d.vsk.sha256", good.replace(whole, b"0" * 64 + whole[64:]))
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "new.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(result.stderr, b"vesk-cli: Every piece matches its checksum in "
                                        b"arch/d.vsk.sha256.\n")
        self.assertEqual(self.read("new.bin"), self.data)
        pieces = b"d.001: ok\nd.002: ok\nd.003: ok\nd.004: ok\n"
        result = self.run_cli("verify", "arch/d.vsk")
        self.assertRun(result, DONE, stdout=pieces + b"All 4 pieces are good: each matches its "
                       b"checksum in arch/d.vsk.sha256.\n")
        result = self.run_cli("verify", "arch/d.vsk", "--whole-file")
        self.assertRun(result, FAILED, stdout=pieces,
                       stderr_has=[b"Every piece matches its checksum in arch/d.vsk.sha256, but "
                                   b"joined they do not match the checksum of the whole file "
                                   b"there"])

    @linux_only("questions on a terminal (a pty) and disks in a mount table of the test's own")
    def test_a_damaged_piece_is_asked_for_on_a_terminal_and_found_on_a_removable_disk(self):
        self.fresh()
        self.damage("flipped")
        session = PtySession(self, ["unpack", "arch/d.vsk", "-o", "out.bin"], self.work)
        session.expect(mismatch(b"d.002"))
        session.expect(b"Pathname for Vesk Archive: d.002")
        session.expect(b"cancel): ")
        session.send(b"arch\r")  # the same damaged copy: said again, asked again
        session.expect(mismatch(b"d.002"))
        session.expect(b"cancel): ")
        session.send(b"good\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out.bin"), self.data)

        volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        volumes.disk("STICK", files={"d.002": self.read("good/d.002")})
        volumes.plug("STICK")
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "again.bin")
        self.assertRun(result, DONE, stderr_has=[
            mismatch(b"d.002"),
            volumes.at("STICK", "d.002").encode() + b" matches its checksum; it was joined in "
            b"place of the damaged copy."])
        self.assertEqual(self.read("again.bin"), self.data)


class VerifyTest(CliTestCase):
    """verify without a checksum file: presence, readability and the length rule, the same
    pieces unpack stops at."""

    def setUp(self):
        super().setUp()
        self.data = data_of(7000)
        self.write("d.bin", self.data)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "2K",
                                    "--no-include", "-q"), DONE)

    ONLY_LENGTHS = (b"there is no checksum file (arch/d.vsk.sha256), so only the pieces' "
                    b"lengths could be checked")
    UNCHECKED_SAID = (b"vesk-cli: warning: All 4 pieces are there, readable and of lengths that "
                      b"fit; " + ONLY_LENGTHS + b": nothing proves their bytes (exit status 4). "
                      b"Pack with a checksum file to have them proven.\n")

    def test_every_piece_good(self):
        before = self.tree()
        result = self.run_cli("verify", "arch/d.vsk")
        # Not a success: nothing proves the bytes, so "verify && rm" never passes unchecked.
        for quiet in [[], ["-q"]]:
            result = self.run_cli("verify", "arch/d.vsk", *quiet)
            self.assertRun(result, UNCHECKED,
                           stdout=b"d.001: ok\nd.002: ok\nd.003: ok\nd.004: ok\n")
            self.assertEqual(result.stderr, self.UNCHECKED_SAID)
        self.assertEqual(self.tree(), before)

    # The damage of UnpackDamageTest, the piece unpack stops at and verify's line for it.
    DAMAGE = [
        ("missing", b"d.002: missing"),
        ("folder", b"d.002: damaged (arch/d.002 cannot be read: " +
         said(b"Is a directory", b"Not a regular file (a folder)") + b")"),
        ("fifo", b"d.002: damaged (arch/d.002 cannot be read: Not a regular file (" +
         said(b"a FIFO", b"a pipe") + b"))"),
        ("short", b"d.002: wrong length (arch/d.002 has 1,000 bytes, fewer than d.001's 2,048)"),
        ("empty", b"d.001: wrong length (arch/d.001 is empty)"),
        ("middle short", b"d.003: wrong length (arch/d.003 has 2,047 bytes, not the 2,048 of "
                         b"d.002)"),
        ("last long", b"d.004: wrong length (arch/d.004 has 2,856 bytes, more than d.002's "
                      b"2,048)"),
    ]

    def test_each_bad_piece_is_the_one_unpack_stops_at(self):
        for how, line in self.DAMAGE:
            with self.subTest(how=how):
                shutil.rmtree(self.path("arch"))
                os.mkdir(self.path("arch"))
                self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                            "--size", "2K",
                                            "--no-include", "-q"), DONE)
                UnpackDamageTest.damage(self, how)
                result = self.run_cli("verify", "arch/d.vsk", timeout=20)
                piece = line.split(b":")[0]
                report = [line if b"d.%03d" % k == piece else b"d.%03d: ok" % k
                          for k in range(1, 5)]
                verdict = line.split(b": ")[1].split(b" (")[0].replace(b"wrong length",
                                                                      b"of the wrong length")
                self.assertRun(result, FAILED, stdout=b"\n".join(report) + b"\n")
                self.assertEqual(result.stderr, b"vesk-cli: 1 of 4 pieces is not good (looked in "
                                 b"arch): " + piece + b" " + verdict + b". Give the folder of a "
                                 b"good copy of each with --from. Note that " + self.ONLY_LENGTHS
                                 + b".\n")
                # unpack stops at the same piece, with the words UnpackDamageTest expects.
                messages = dict(UnpackDamageTest.DAMAGE)[how]
                self.assertIn(piece, messages[0])
                self.assertRun(self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", timeout=20),
                               FAILED, stderr_has=messages)

    def test_copies_in_from_folders_are_looked_at_in_order(self):
        os.mkdir(self.path("copy"))
        os.mkdir(self.path("other"))
        os.rename(self.path("arch/d.003"), self.path("other/d.003"))
        shutil.copy(self.path("arch/d.002"), self.path("copy/d.002"))
        os.truncate(self.path("arch/d.002"), 100)
        result = self.run_cli("verify", "arch/d.vsk", "--from", "copy", "--from", "other")
        self.assertRun(result, UNCHECKED, stdout=b"d.001: ok\n"
                       b"d.002: ok (copy/d.002; arch/d.002 has 100 bytes, fewer than d.001's "
                       b"2,048)\nd.003: ok (other/d.003)\nd.004: ok\n")
        self.assertEqual(result.stderr, self.UNCHECKED_SAID)
        result = self.run_cli("verify", "arch/d.vsk", "--from", "copy")
        self.assertRun(result, FAILED, stdout=b"d.001: ok\n"
                       b"d.002: ok (copy/d.002; arch/d.002 has 100 bytes, fewer than d.001's "
                       b"2,048)\nd.003: missing\nd.004: ok\n", stderr_has=[
                           b"1 of 4 pieces is not good (looked in arch, copy): d.003 missing."])

    def test_descriptions_that_cannot_be_read_and_standard_output_that_cannot_be_written(self):
        self.write("none.vsk", b"TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=\r\nx\r\n")
        for args, said in [
            (["missing.vsk"], b"Error opening Vesk Description File (.VSK)"),
            (["none.vsk"], b"none.vsk records no pieces: there is nothing to verify."),
        ]:
            with self.subTest(args=args):
                self.assertRun(self.run_cli("verify", *args), FAILED, stdout=b"",
                               stderr_has=[said])
        disk = self.mount_small_disk("full", size="4k")
        self.write("full/filler", b"x" * 4096)
        with open(os.path.join(disk, "report"), "wb") as out:
            result = subprocess.run(cli_command("verify", "arch/d.vsk"), cwd=self.work,
                                    env=self.env, stdout=out, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, FAILED)
        self.assertIn(b"standard output: No space left on device; the report could not be "
                      b"written in full.", result.stderr)



@unittest.skipUnless(WINE, "the Windows build under Wine: cli_test.py --wine VESK_CLI_EXE")
class WindowsTest(CliTestCase):
    """What only Windows has: its spellings of paths, the bytes of a binary file kept as they
    are, names Windows cannot create, names in an old code page, sizes past 32 bits. The texts
    are compared as the Windows build prints them, '\' and all."""

    def win(self, rel=""):
        """The Windows spelling of a path below the test's folder: Z:\tmp\...\work\rel."""
        return windows_path(self.path(rel).rstrip("/"))

    def shown(self, *args, **kwargs):
        return self.run_cli(*args, as_shown=True, **kwargs)

    def test_a_binary_file_goes_through_byte_for_byte(self):
        # Line ends, the end-of-file mark of text mode, and pieces of no whole number of sectors.
        data = (b"\n\r\n\x1a\r\x00" * 3000) + data_of(7001)
        self.write("src/data.bin", data)
        os.mkdir(self.path("disk"))
        for extra in [["--size", "1000", "--no-include"], ["--size", "2500"]]:
            with self.subTest(extra=extra):
                result = self.shown("pack", "--no-checksum", self.win("src/data.bin"), "-o",
                                    self.win("disk") + "\\", "--force", *extra)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                pieces = sorted(n for n in os.listdir(self.path("disk")) if n != "data.vsk")
                self.assertEqual(b"".join(self.read("disk/" + n) for n in pieces), data)
                size = int(extra[1])
                self.assertTrue(all(len(self.read("disk/" + n)) <= size for n in pieces))
                self.assertEqual(self.read("disk/data.vsk"),
                                 binary_description(len(pieces), b"data.bin"))
                self.assertRun(self.shown("unpack", self.win("disk\\data.vsk"), "-o",
                                          self.win("back.bin"), "--force"),
                               DONE, stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(self.read("back.bin"), data)
                joined = self.shown("unpack", self.win("disk/data.vsk"), "-o", "-", "-q")
                self.assertRun(joined, DONE, stdout=data)
                for name in pieces:
                    os.remove(self.path("disk/" + name))
        self.assertNoTemporaries()

    def test_names_with_letters_of_any_script(self):
        name = "F\u00eate \u00e9t\u00e9 \u2013 \u03a9\u03bc\u03ad\u03b3\u03b1 \u0414\u0438\u0441\u043a"
        data = data_of(5000, seed=3)
        self.write("\u00dcber/" + name + ".tar", data)
        os.mkdir(self.path("\u0434\u0438\u0441\u043a"))
        disk = self.win("\u0434\u0438\u0441\u043a")
        self.assertRun(self.shown("pack", self.win("\u00dcber/" + name + ".tar"), "-o",
                                  disk + "\\", "--size", "2K", "--checksum"),
                       DONE, stdout=b"Vesk Archive Created\n")
        stored = (name + ".tar").encode()
        self.assertEqual(self.read("\u0434\u0438\u0441\u043a/" + name + ".vsk"),
                         binary_description(3, stored))
        description = disk + "\\" + name + ".vsk"
        self.assertRun(self.shown("list", description, "-q"), DONE, stdout=b"".join(
            [stored + b"\tVesked File\n"] +
            [(name + ".%03d\n" % k).encode() for k in (1, 2, 3)]))
        self.assertRun(self.shown("verify", description), DONE,
                       stdout_has=[(name + ".003: ok\n").encode(), b"All 3 pieces are good"])
        os.mkdir(self.path("out"))
        self.assertRun(self.shown("unpack", description, "-o", self.win("out") + "\\"), DONE)
        self.assertEqual(self.read("out/" + name + ".tar"), data)

    def test_a_drive_relative_path_lies_in_the_drive_s_current_folder(self):
        # Z:photos.vsk is photos.vsk in Z:'s current folder, here the test's work folder.
        data = data_of(5000, seed=4)
        self.write("photos.tar", data)
        self.assertRun(self.shown("pack", "--no-checksum", "Z:photos.tar", "-o", "Z:photos.vsk",
                                  "--size", "2K"),
                       DONE, stdout=b"Vesk Archive Created\n")
        self.assertEqual(self.read("photos.vsk"), binary_description(3, b"photos.tar"))
        self.assertEqual(b"".join(self.pieces("photos", 3)), data)
        self.assertRun(self.shown("list", "Z:photos.vsk", "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")
        self.assertRun(self.shown("verify", "Z:photos.vsk"), UNCHECKED, stdout_has=[b"photos.003: ok"])
        self.assertRun(self.shown("unpack", "Z:photos.vsk", "-o", "Z:back.tar"), DONE)
        self.assertEqual(self.read("back.tar"), data)
        # A stored name keeps no drive and no folder.
        self.write("arch/d.vsk", binary_description(1, b"C:photos.bin"))
        self.write("arch/d.001", data)
        self.assertRun(self.shown("unpack", "arch\\d.vsk"), DONE)
        self.assertEqual(self.read("photos.bin"), data)

    def test_mixed_separators_and_a_drive_root(self):
        data = data_of(5000, seed=5)
        self.write("photos.tar", data)
        os.mkdir(self.path("disk"))
        mixed = "z:" + self.path("disk").replace("/", "\\", 3) + "/"  # z:\tmp\x/work/disk/
        self.assertRun(self.shown("pack", "--no-checksum", "photos.tar", "-o", mixed, "--size",
                                  "2K"), DONE)
        self.assertEqual(self.read("disk/photos.vsk"), binary_description(3, b"photos.tar"))
        self.assertRun(self.shown("unpack", mixed + "photos.vsk", "-o", "back.tar"), DONE)
        self.assertEqual(self.read("back.tar"), data)
        # The \\?\ form of a long path, a root of its own: \\?\Z:\ before the folders.
        long_form = "\\\\?\\" + self.win("disk\\photos.vsk")
        self.assertRun(self.shown("list", long_form, "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")
        self.assertRun(self.shown("verify", long_form), UNCHECKED,
                       stdout_has=[b"photos.003: ok"])
        self.assertRun(self.shown("unpack", long_form, "-o", "\\\\?\\" + self.win("long.tar")),
                       DONE)
        self.assertEqual(self.read("long.tar"), data)
        # A drive of the test's own, whose root is a folder here: V:\photos.vsk, V:\photos.001.
        devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
        letter = next((c for c in "vwxyuts" if not os.path.lexists(os.path.join(devices, c + ":"))),
                      None)
        if letter is None:
            self.skipTest("no drive letter is free in the Wine prefix")
        os.mkdir(self.path("root"))
        os.symlink(self.path("root"), os.path.join(devices, letter + ":"))
        self.addCleanup(os.remove, os.path.join(devices, letter + ":"))
        root = letter.upper() + ":\\"
        self.assertRun(self.shown("pack", "--no-checksum", "photos.tar", "-o", root, "--size",
                                  "2K"), DONE)
        self.assertEqual(sorted(os.listdir(self.path("root"))),
                         ["photos.001", "photos.002", "photos.003", "photos.vsk"])
        self.assertRun(self.shown("list", root + "photos.vsk", "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")
        self.assertRun(self.shown("verify", root + "photos.vsk"), UNCHECKED,
                       stdout_has=[b"photos.003: ok"])
        os.remove(self.path("root/photos.002"))
        self.assertRun(self.shown("unpack", root + "photos.vsk", "-o", "again.tar"), FAILED,
                       stderr_has=[b"Piece photos.002 not found (looked in " +
                                   root.encode() + b"); give its directory with --from."])
        self.assertRun(self.shown("unpack", root + "photos.vsk", "-o", root + "back.tar",
                                  "--from", self.win("disk")), DONE)
        self.assertEqual(self.read("root/back.tar"), data)

    def test_two_spellings_of_one_file_are_one_file(self):
        data = data_of(5000, seed=6)
        self.write("data.bin", data)
        os.mkdir(self.path("arch"))
        self.assertRun(self.shown("pack", "--no-checksum", "data.bin", "-o", "arch\\d.vsk",
                                  "--size", "2K", "-q"),
                       DONE)
        other = self.win("arch").lower().replace("\\", "/")  # z:/tmp/.../arch
        for args, said_text in [
            (["unpack", "arch\\d.vsk", "-o", other + "/D.002", "--force"],
             b"would replace the description, its checksum file or one of its pieces"),
            (["unpack", "arch\\d.vsk", "-o", other + "/D.VSK", "--force"],
             b"would replace the description, its checksum file or one of its pieces"),
            (["unpack", "arch\\d.vsk", "-o", self.win("ARCH\\D.003"), "--force"],
             b"would replace the description, its checksum file or one of its pieces"),
            (["pack", "--no-checksum", self.win("data.bin"), "-o",
              self.win("").lower() + "/DATA.BIN", "--force"],
             b"would replace"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.shown(*args), FAILED, stdout=b"", stderr_has=[said_text])
                self.assertEqual(self.tree(), before)

    def test_stored_names_windows_cannot_create_are_refused_before_anything_is_written(self):
        data = data_of(100)
        self.write("arch/d.001", data)
        os.mkdir(self.path("out"))
        for stored, why in [
            (b"aux.tar", b"it is the name of a device on Windows (AUX), whatever its extension"),
            (b"Com1.txt", b"it is the name of a device on Windows (COM1)"),
            (b"photos.tar:hidden", b"it holds ':', with which Windows would write a hidden "
             b"stream inside another file"),
            (b"why?.txt", b"it holds '?', which Windows does not take in a file name"),
            (b'say "hi"', b"it holds '\"'"),
            (b"report.", b"it ends in a full stop, which Windows would take off the name"),
            (b"report ", b"it ends in a blank"),
            (b"dir/nul", b"nul is the name of a device on Windows (NUL)"),
        ]:
            for output in [[], ["-o", "out\\"], ["-o", self.win("out")]]:
                with self.subTest(stored=stored, output=output):
                    self.write("arch/d.vsk", binary_description(1, stored))
                    before = self.tree()
                    result = self.shown("unpack", "arch\\d.vsk", *output)
                    self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                        b'The stored name "' + stored + b'" cannot be a file name here: ' + why,
                        b"Nothing was written; give the output file's name with -o NAME.",
                        b"Errors Unpacking Vesk Archive"])
                    self.assertEqual(self.tree(), before)
            with self.subTest(stored=stored, output="-o NAME"):
                self.assertRun(self.shown("unpack", "arch\\d.vsk", "-o", "out\\given.bin",
                                          "--force"), DONE)
                self.assertEqual(self.read("out/given.bin"), data)

    def test_names_windows_cannot_create_as_given_are_refused_before_anything_is_written(self):
        # Windows would drop a full stop or a blank at the end (pieces x.vsk.001 beside a
        # description x.vsk, which unpack then cannot find) or write a hidden stream.
        data = data_of(5000, seed=8)
        self.write("photos.tar", data)
        self.assertRun(self.shown("pack", "photos.tar", "-o", "arch.vsk", "--size", "2K", "-q"),
                       DONE)
        for args, what, why in [
            (["pack", "photos.tar", "-o", "x.vsk."], b"the description's name x.vsk.",
             b"ends in a full stop, which Windows would take off the name"),
            (["pack", "photos.tar", "-o", "x.vsk "], b"the description's name x.vsk ",
             b"ends in a blank, which Windows would take off the name"),
            (["pack", "photos.tar", "-o", "p.vsk:alt"], b"the description's name p.vsk:alt",
             b"holds ':', with which Windows would write a hidden stream inside another file"),
            (["pack", "photos.tar", "-o", self.win("lpt1.vsk")], b"the description's name lpt1.vsk",
             b"is the name of a device on Windows (LPT1), whatever its extension"),
            (["pack", "photos.tar", "-o", "con", "--checksum"], b"the description's name con",
             b"is the name of a device on Windows (CON), whatever its extension"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.shown(*args, "--size", "2K", "--force"), FAILED, stdout=b"",
                               stderr_has=[what + b" " + why + b"; choose another description "
                                           b"name with -o. Nothing was written.",
                                           b"Error Creating Vesk Archive"])
                self.assertEqual(self.tree(), before)
        for output, why in [
            ("back.tar.", b"ends in a full stop, which Windows would take off the name"),
            ("back.tar  ", b"ends in a blank, which Windows would take off the name"),
            ("back.tar:s", b"holds ':', with which Windows would write a hidden stream"),
            (self.win("nul.tar"), b"is the name of a device on Windows (NUL)"),
        ]:
            with self.subTest(output=output):
                before = self.tree()
                self.assertRun(self.shown("unpack", "arch.vsk", "-o", output, "--force"), FAILED,
                               stdout=b"", stderr_has=[
                                   b"-o " + output.encode() + b": the name " +
                                   output.split("\\")[-1].encode() + b" " + why,
                                   b". Nothing was written; choose another name with -o."])
                self.assertEqual(self.tree(), before)
        self.assertRun(self.shown("unpack", "arch.vsk", "-o", "back.tar", "-q"), DONE)
        self.assertEqual(self.read("back.tar"), data)

    def test_a_stored_name_in_an_old_code_page(self):
        # Not UTF-8: the bytes of a system whose code page was 1252, Wine's by default.
        self.write("arch/d.vsk", binary_description(1, b"caf\xe9.txt"))
        self.write("arch/d.001", b"an old archive's bytes")
        self.assertRun(self.shown("list", "arch\\d.vsk", "-q"), DONE,
                       stdout=b"caf\xc3\xa9.txt\tVesked File\nd.001\n")
        self.assertRun(self.shown("unpack", "arch\\d.vsk"), DONE)
        self.assertEqual(self.read("caf\u00e9.txt"), b"an old archive's bytes")

    def test_a_source_over_4_gib(self):
        length = (4 << 30) + (1 << 20) + 7
        size = 2000 << 20
        if shutil.disk_usage(self.tmp).free < length + (1 << 30):
            self.skipTest("the pieces of a file over 4 GiB need more room than is free here")
        tail = data_of(4096, seed=7)
        with open(self.path("big.bin"), "wb") as f:  # sparse: no room taken but for the tail
            f.truncate(length - len(tail))
            f.seek(length - len(tail))
            f.write(tail)
        if os.stat(self.path("big.bin")).st_blocks * 512 > 1 << 20:
            self.skipTest("the file system here keeps no sparse file")
        os.mkdir(self.path("disk"))
        # Without --checksum: SHA-256 through Wine's CNG would take most of a minute here.
        self.assertRun(self.shown("pack", "--no-checksum", "big.bin", "-o", "disk\\", "--size",
                                  str(size),
                                  "--no-include"),
                       DONE, stdout=b"Vesk Archive Created\n")
        self.assertEqual(self.read("disk/big.vsk"), binary_description(3, b"big.bin"))
        self.assertEqual([os.path.getsize(self.path("disk/big.%03d" % k)) for k in (1, 2, 3)],
                         [size, size, length - 2 * size])
        whole = hashlib.sha256()
        zeros = bytes(1 << 20)
        left = length - len(tail)
        while left:
            whole.update(zeros[:min(left, len(zeros))])
            left -= min(left, len(zeros))
        whole.update(tail)
        joined = hashlib.sha256()
        count = 0
        with subprocess.Popen(cli_command("unpack", "disk\\big.vsk", "-o", "-", "-q"),
                              cwd=self.work, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as proc:
            while chunk := proc.stdout.read(1 << 20):
                joined.update(chunk)
                count += len(chunk)
            err = proc.stderr.read()
            self.assertEqual(proc.wait(timeout=300), DONE, err)
        self.assertEqual(count, length)
        self.assertEqual(joined.hexdigest(), whole.hexdigest())


@unittest.skipUnless(WINE, "the Windows build under Wine: cli_test.py --wine VESK_CLI_EXE")
class WindowsDrivesTest(CliTestCase):
    """Disks in a removable drive A: of the Wine prefix (Wine takes A: for a floppy drive):
    each disk a folder on a shelf with a serial number and a label of its own, put in by
    pointing A: at it and starting Wine's server again, which reads the drives and their
    serial numbers when it starts. A fixed drive beside it is never searched. (A disk swapped
    during a run is tested on Linux, with a mount table of the test's own.)"""

    def setUp(self):
        super().setUp()
        self.drive = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "a:")
        if os.path.lexists(self.drive):
            self.skipTest("drive A: of the Wine prefix is taken")
        self.addCleanup(self.restart_wine)
        self.addCleanup(self.take_out)
        self.data = data_of(5000, seed=10)
        self.write("data.bin", self.data)
        os.mkdir(self.path("disk1"))
        self.assertRun(self.run_cli("pack", "data.bin", "-o", "disk1/", "--size", "2K", "-q"),
                       DONE)
        for serial, label in enumerate(("EMPTY", "STICK2", "STICK3"), start=0x1a2b0001):
            self.write("shelf/%s/.windows-serial" % label, b"%08x\n" % serial)
            self.write("shelf/%s/.windows-label" % label, label.encode() + b"\n")

    def put_in(self, label):
        self.take_out()
        os.symlink(self.path("shelf/" + label), self.drive)
        self.restart_wine()

    def restart_wine(self):
        """A new Wine server for the prefix, one that stays up as scripts/windows.sh keeps it,
        and Wine started once: the services that first start brings up keep its output open,
        which must not be a pipe a test reads to its end."""
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, env=self.env)
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        subprocess.run(["wineserver", "-p"], **quiet)
        subprocess.run([WINE, "cmd", "/c", "exit"], timeout=120, **quiet)

    def take_out(self):
        if os.path.lexists(self.drive):
            os.remove(self.drive)

    def move(self, piece, to):
        os.rename(self.path("disk1/" + piece), self.path(to + "/" + piece))

    def test_missing_pieces_are_found_on_the_removable_drive_only(self):
        self.move("data.002", "shelf/STICK2")
        self.move("data.003", "shelf/EMPTY")
        fixed = self.wine_drive(self.path("shelf/EMPTY"))  # a fixed drive of the same files
        self.put_in("STICK2")
        result = self.shown("unpack", "disk1\\data.vsk", "-o", "joined.bin")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"Piece data.002 found on A:\\ matches its checksum in disk1\\data.vsk.sha256; it "
            b"was joined from there.",
            b"Piece data.003 not found (looked in disk1, and on the 1 removable disk mounted); "
            b"give its directory with --from."])
        self.assertNotIn(fixed.encode(), result.stderr)
        self.assertEqual(os.listdir(self.work), ["data.bin", "disk1", "shelf"])
        os.rename(self.path("shelf/EMPTY/data.003"), self.path("shelf/STICK2/data.003"))
        self.assertRun(self.shown("unpack", "disk1\\data.vsk", "-o", "joined.bin"), DONE,
                       stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("joined.bin"), self.data)

    def shown(self, *args, **kwargs):
        return self.run_cli(*args, as_shown=True, **kwargs)


@unittest.skipUnless(WINE and TMUX, "the Windows build in a Wine console: cli_test.py --wine "
                     "VESK_CLI_EXE, with tmux")
class WindowsConsoleTest(CliTestCase):
    """vesk-cli.exe in a Wine console, as a user sees it: the questions and errors with names
    of any script, an answer typed in, Ctrl+C at a question."""

    NAME = "\u00c9T\u00c9 \u03a9\u039c\u0388\u0393\u0391 \u0414\u0418\u0421\u041a"

    def setUp(self):
        super().setUp()
        self.data = data_of(5000, seed=9)
        self.write(self.NAME + ".tar", self.data)
        for folder in ("disk1", "disk2", "out"):
            os.mkdir(self.path(folder))
        self.assertRun(self.run_cli("pack", self.NAME + ".tar", "-o", "disk1/", "--size", "2K",
                                    "-q"), DONE)
        for k in (2, 3):
            piece = "%s.%03d" % (self.NAME, k)
            os.rename(self.path("disk1/" + piece), self.path("disk2/" + piece))
        self.description = "disk1\\" + self.NAME + ".vsk"

    def test_the_next_disk_question_shows_the_name_and_takes_a_typed_folder(self):
        console = WineConsole(self, ["unpack", self.description, "-o", "out\\" + self.NAME + ".tar"],
                              self.work)
        console.expect("Inset Next Disk or Enter\nPathname for Vesk Archive: " + self.NAME +
                       ".002\n[out] (Enter to use it, a directory, or q to cancel):")
        console.type("disk2")
        console.expect("Pathname for Vesk Archive: " + self.NAME + ".003\n[disk2] (Enter to use "
                       "it, a directory, or q to cancel):")
        console.type("")
        self.assertEqual(console.finish(), DONE, console.screen())
        console.expect("Vesk Archive Unpacked")
        self.assertEqual(self.read("out/" + self.NAME + ".tar"), self.data)
        # Wine says so on the screen each time a fixed drive is asked for its label: while a
        # question waits, only removable drives are asked.
        self.assertNotIn("FS volume label and serial are not available", console.screen())
        self.assertNoTemporaries()

    def test_an_error_shows_the_name_as_it_is(self):
        console = WineConsole(self, ["unpack", self.description, "-o", self.NAME + ".tar."],
                              self.work)
        self.assertEqual(console.finish(), FAILED, console.screen())
        console.expect("vesk-cli: -o " + self.NAME + ".tar.: the name " + self.NAME + ".tar. ends "
                       "in a full stop, which Windows would take off the name. Nothing was "
                       "written; choose another name with -o.")
        self.assertEqual(os.listdir(self.path("out")), [])

    def test_ctrl_c_at_a_question_ends_the_run_and_gives_the_console_back(self):
        console = WineConsole(self, ["unpack", self.description, "-o", "out\\back.tar"],
                              self.work, probe=True)
        console.expect("or q to cancel):")
        console.interrupt()
        self.assertEqual(console.finish(), 0, console.screen())  # the probe's own
        screen = console.screen()
        before = screen.partition("before: ")[2].partition("\n")[0]
        self.assertTrue(before, screen)
        self.assertNotIn("code page 65001", before)  # so that a change would show
        self.assertIn("status 130\nafter: " + before + "\n", screen)
        self.assertEqual(os.listdir(self.path("out")), [])
        self.assertNoTemporaries()


@unittest.skipUnless(WINE and LINUX_VESK,
                     "both builds: cli_test.py --wine VESK_CLI_EXE --linux VESK_CLI")
class InteropTest(CliTestCase):
    """An archive written by one build is read by the other byte for byte: the Windows build
    under Wine, the Linux build as it is."""

    def linux(self, *args):
        return subprocess.run([LINUX_VESK, *args], cwd=self.work, env=self.env,
                              capture_output=True, timeout=60)

    def windows(self, *args):
        return self.run_cli(*args, as_shown=True)

    def test_each_build_reads_what_the_other_wrote(self):
        data = (b"\r\n\x1a" * 1000) + data_of(9000, seed=8)
        self.write("photos.tar", data)
        builds = {"linux": self.linux, "windows": self.windows}
        for form in [[], ["--text"]]:
            written = {}
            for writer in ["windows", "linux"]:
                with self.subTest(form=form, writer=writer):
                    reader = builds["linux" if writer == "windows" else "windows"]
                    disk = writer + "".join(form)
                    os.mkdir(self.path(disk))
                    self.assertRun(builds[writer]("pack", "photos.tar", "-o", disk + "/",
                                                  "--size", "3000", "--checksum", *form),
                                   DONE, stdout=b"Vesk Archive Created\n")
                    written[writer] = {n: self.read(disk + "/" + n)
                                       for n in os.listdir(self.path(disk))}
                    description = disk + "/photos.vsk"
                    self.assertRun(reader("list", description, "-q"), DONE, stdout=b"".join(
                        [b"photos.tar\tVesked File\n"] +
                        [b"photos.%03d\n" % k for k in range(1, 6)]))
                    self.assertRun(reader("verify", description), DONE, stdout_has=[
                        b"All 5 pieces are good: each matches its checksum"])
                    self.assertRun(reader("unpack", description, "-o", disk + "-back.tar"),
                                   DONE, stdout=b"Vesk Archive Unpacked\n")
                    self.assertEqual(self.read(disk + "-back.tar"), data)
            # Both builds write the same files, byte for byte.
            self.assertEqual(written["windows"], written["linux"])


@linux_only("the bar on a terminal (a pty); a Wine console draws the same text")
class MovingProgressTest(CliTestCase):
    """The bar on a terminal at a slow read: it moves within a piece, refreshed several times a
    second with bytes, rate and time left, and never draws over a question."""

    MIB = 1 << 20

    def draws(self, session, quiet_for=None):
        """Each text the bar drew, with the time it came, until the run ends; with quiet_for,
        until nothing came for that many seconds, or at most twice that long."""
        seen, start = [], time.monotonic()
        limit = start + (2 * quiet_for if quiet_for else 60)
        pending = b""
        while time.monotonic() < limit:
            ready, _, _ = select.select([session.master], [], [], quiet_for or 60)
            if not ready:
                break
            try:
                chunk = os.read(session.master, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                break
            session.seen += chunk
            pending += chunk
            *parts, pending = pending.split(b"\r")
            for part in parts:
                text = part.replace(b"\x1b[K", b"")
                if text.startswith(b"["):
                    seen.append((time.monotonic() - start, text))
        if pending.replace(b"\x1b[K", b"").startswith(b"["):
            seen.append((time.monotonic() - start, pending.replace(b"\x1b[K", b"")))
        return seen

    def start(self, args, delay_us):
        self.env["VESK_TEST_DELAY_PER_TRANSFER_US"] = str(delay_us)
        session = PtySession(self, args + ["--memory", "1"], self.work)
        self.addCleanup(lambda: session.proc.poll() is None and session.proc.kill())
        return session

    def test_pack_moves_within_its_one_piece_with_rate_and_time_left(self):
        data = data_of(3 * self.MIB, seed=4)
        self.write("data.bin", data)
        # Three transfers of 1 MiB, each waiting 0.6 s: the one piece takes some 2 s.
        session = self.start(["pack", "data.bin", "--size", "8M", "--no-checksum"], 600000)
        draws = self.draws(session)
        status, out = session.finish()
        self.assertEqual((status, out), (DONE, b"Vesk Archive Created\n"), session.seen)
        self.assertEqual(self.read("data.001"), data)
        texts = [text for _, text in draws]
        self.assertEqual(texts[0], b"[                    ] 0/1 pieces  0 B of 3.0 MiB")
        for done, bar in [(b"1.0", b"[######              ]"), (b"2.0", b"[#############       ]")]:
            self.assertTrue(any(t.startswith(bar + b" 0/1 pieces  " + done + b" MiB of 3.0 MiB")
                                for t in texts), texts)
        within = [t for t in texts if t.startswith(b"[") and b" 0/1 pieces " in t]
        self.assertTrue(any(re.fullmatch(rb"\[#+ +\] 0/1 pieces  [12]\.0 MiB of 3\.0 MiB  "
                                         rb"\d+\.\d (KiB|MiB)/s  0:0\d left", t)
                            for t in within), within)
        self.assertEqual(texts[-1][:50],
                         b"[####################] 1/1 pieces  3.0 MiB of 3.0 MiB"[:50])
        # Refreshed at least twice a second while the piece is copied, though each transfer
        # takes longer than that.
        times = [t for t, text in draws if b" 0/1 pieces " in text]
        self.assertGreater(times[-1] - times[0], 1.0, draws)
        gaps = [b - a for a, b in zip(times, times[1:])]
        self.assertLessEqual(max(gaps), 0.5, draws)

    def test_unpack_moves_within_each_piece_and_reckons_the_rest(self):
        data = data_of(4 * self.MIB, seed=5)
        self.write("data.bin", data)
        self.assertRun(self.run_cli("pack", "data.bin", "--size", "2M", "--no-include",
                                    "--no-checksum"), DONE)
        os.remove(self.path("data.bin"))
        # Two pieces of two transfers each, each transfer waiting 0.6 s: more than two ticks.
        session = self.start(["unpack", "data.vsk", "-o", "data.bin"], 600000)
        draws = self.draws(session)
        status, out = session.finish()
        self.assertEqual((status, out), (DONE, b"Vesk Archive Unpacked\n"), session.seen)
        self.assertEqual(self.read("data.bin"), data)
        texts = [text for _, text in draws]
        # The length is reckoned from the piece in hand until the last piece is.
        self.assertTrue(any(t.startswith(b"[#####               ] 0/2 pieces  1.0 MiB of ~4.0 MiB")
                            for t in texts), texts)
        self.assertTrue(any(t.startswith(b"[###############     ] 1/2 pieces  3.0 MiB of 4.0 MiB")
                            for t in texts), texts)
        self.assertTrue(texts[-1].startswith(b"[####################] 2/2 pieces  4.0 MiB of "
                                             b"4.0 MiB"), texts)

    def test_a_question_on_the_line_is_not_drawn_over(self):
        data = data_of(self.MIB + self.MIB // 2, seed=6)
        self.write("data.bin", data)
        session = self.start(["pack", "data.bin", "--size", "1M", "--no-checksum", "--prompt"],
                             200000)
        session.expect(b"This will be Disk 1")
        session.expect(b"cancel: ")
        session.send(b"\r")
        session.expect(b"This will be Disk 2")
        session.expect(b"cancel: ")
        # The bar ticks on its thread meanwhile; a second later the question is still the
        # last thing on the line.
        asked = len(session.seen)
        self.assertEqual(self.draws(session, quiet_for=1.5), [])
        self.assertTrue(session.seen.endswith(b"cancel: "), session.seen[asked - 200:])
        session.send(b"\r")
        session.expect(b"Insert Disk 1 Again to Continue.")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual((status, out), (DONE, b"Vesk Archive Created\n"), session.seen)
        self.assertEqual(b"".join(self.pieces("data", 2)), data)
        self.assertIn(b"2/2 pieces", session.seen)


if __name__ == "__main__":
    unittest.main()
