"""What every group of vesk-cli's process tests shares: how the build under test is
started, the texts it says in Linux's words or in Windows', the test case's own folders
and environment, and the sessions on a terminal, a Wine console, a pipe or made-up disks."""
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

# What cli_test.py was asked to test, handed over in its environment.
VESK = os.environ.get("VESK_CLI_UNDER_TEST", "vesk-cli")
WINE = os.environ.get("VESK_CLI_WINE") or None  # the wine program when the Windows build is tested
LINUX_VESK = os.environ.get("VESK_CLI_LINUX") or None  # with --linux beside --wine, for InteropTest
SANITIZED = os.environ.get("VESK_SANITIZED") == "1"
# The source tree these tests belong to (tests/cli/clitests/support.py in it).
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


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
        result.wine_notes = b""
        if WINE:
            data = any(a == "-o" and b == "-" for a, b in zip(args, args[1:]))
            result.wine_notes = b"".join(line for line in result.stderr.splitlines(keepends=True)
                                         if line.startswith(b"wine: "))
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
        if getattr(result, "wine_notes", b""):
            # Left out of stderr above, but what Wine said of a run that went wrong.
            detail += " wine's notes=%r" % result.wine_notes
        self.assertEqual(result.returncode, status, detail)
        if stdout is not None:
            self.assertEqual(result.stdout, stdout, detail)
        for text in stderr_has:
            self.assertIn(text, result.stderr, detail)
        for text in stdout_has:
            self.assertIn(text, result.stdout, detail)

    def pieces(self, base, count, where=""):
        return [self.read(os.path.join(where, "%s.%03d" % (base, k))) for k in range(1, count + 1)]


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


def mismatch(piece):
    """What unpack says of a piece of arch/d.vsk that does not match its checksum."""
    return (b"arch/%s does not match its checksum: damaged, or a piece of another archive."
            % piece)
