#!/usr/bin/env python3
"""Prints what vesk-cli does over a fixed table of runs: for each run its exit
status, what it printed on standard output and standard error (or on its
terminal, for the runs that answer prompts), and every file left in its folder
with its length and SHA-256. Two builds behave alike when their tables are
identical:

    scripts/cli_behaviour_table.py OLD/vesk-cli > old.txt
    scripts/cli_behaviour_table.py NEW/vesk-cli > new.txt
    diff old.txt new.txt

The table covers every option of every command, each refusal of the command
line, the refusals of a run (files in the way, damaged pieces, unusable
checksum files) and each answer to each prompt. Runs that need mounted volumes
are left to the CLI's process tests, which fake the mount table.
"""

import hashlib
import os
import pty
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import termios

FLOPPY = 1457664


def data_of(length, seed=1):
    return random.Random(seed).randbytes(length)


# The bar redraws itself with the rate of the moment: only that it was drawn is compared.
BAR = re.compile(rb"\[[# ]*\] \d+/\d+ pieces[^\x1b\r\n]*")


class Run:
    def __init__(self, vesk, root):
        self.vesk = vesk
        self.root = root
        self.work = os.path.join(root, "work")
        os.makedirs(self.work)
        home = os.path.join(root, "home")
        os.makedirs(home)
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime)
        no_volumes = os.path.join(root, "no-volumes")
        open(no_volumes, "wb").close()
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_RUNTIME_DIR=runtime, VESK_TEST_MOUNTINFO=no_volumes, LC_ALL="C.UTF-8")
        self.env.pop("COLUMNS", None)

    def write(self, rel, data):
        path = os.path.join(self.work, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def cli(self, *args, stdin=b""):
        p = subprocess.run([self.vesk] + list(args), cwd=self.work, env=self.env, input=stdin,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return p.returncode, p.stdout, p.stderr

    def terminal(self, args, answers):
        """Runs with standard input and standard error on a terminal; each answer is sent
        once its prompt's text has appeared since the last answer."""
        master, slave = pty.openpty()
        # No echo: what is typed would land among the prompts at the whim of the scheduler.
        attrs = termios.tcgetattr(slave)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        p = subprocess.Popen([self.vesk] + list(args), cwd=self.work, env=self.env, stdin=slave,
                             stdout=subprocess.PIPE, stderr=slave, close_fds=True)
        os.close(slave)
        seen = b""
        since = 0
        pending = list(answers)
        while True:
            if pending and pending[0][0].encode() in seen[since:]:
                os.write(master, pending.pop(0)[1].encode())
                since = len(seen)
            ready, _, _ = select.select([master], [], [], 10)
            if not ready:
                seen += b"\n[no output for 10 s; killed]\n"
                p.kill()
                break
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                break
            seen += chunk
        out = p.stdout.read()
        p.wait()
        os.close(master)
        if pending:
            seen += b"\n[prompts never seen: %r]\n" % [w for w, _ in pending]
        return p.returncode, out, seen

    def files(self):
        rows = []
        for folder, dirs, names in os.walk(self.work):
            dirs.sort()
            for name in sorted(names):
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, self.work)
                if os.path.islink(path):
                    rows.append("  %s -> %s" % (rel, os.readlink(path)))
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                if name.startswith(".") and "vesk-partial" in name:
                    rel = "(temporary) " + rel.split("vesk-partial")[0] + "vesk-partial-XXXXXX"
                rows.append("  %s %d %s" % (rel, len(data), hashlib.sha256(data).hexdigest()[:16]))
            for name in dirs:
                if not os.listdir(os.path.join(folder, name)):
                    rows.append("  %s/ (empty)" % os.path.relpath(os.path.join(folder, name), self.work))
        return rows


def source(run, length=3 * FLOPPY + 1000, name="photos.bin"):
    run.write(name, data_of(length))


def packed(run, *extra, length=3 * FLOPPY + 1000):
    source(run, length)
    code, _, err = run.cli("pack", "photos.bin", "-q", *extra)
    assert code == 0, err
    os.remove(os.path.join(run.work, "photos.bin"))


def flip(run, rel, at=1000):
    path = os.path.join(run.work, rel)
    with open(path, "r+b") as f:
        f.seek(at)
        byte = f.read(1)
        f.seek(at)
        f.write(bytes([byte[0] ^ 0xFF]))


def cut(run, rel, length):
    os.truncate(os.path.join(run.work, rel), length)


def move(run, rel, to):
    os.makedirs(os.path.join(run.work, os.path.dirname(to)), exist_ok=True)
    os.rename(os.path.join(run.work, rel), os.path.join(run.work, to))


def nothing(run):
    pass


# (name, set-up, arguments, answers on a terminal or None for pipes)
CASES = [
    ("no arguments", nothing, [], None),
    ("help", nothing, ["--help"], None),
    ("version", nothing, ["--version"], None),
    ("unknown command", nothing, ["squash", "x"], None),
    ("unknown option", source, ["pack", "photos.bin", "--squash"], None),
    ("pack without source", nothing, ["pack"], None),
    ("pack two sources", source, ["pack", "photos.bin", "other.bin"], None),
    ("pack option of another command", source, ["pack", "photos.bin", "--no-verify"], None),
    ("pack default", source, ["pack", "photos.bin"], None),
    ("pack quiet", source, ["pack", "photos.bin", "-q"], None),
    ("pack --quiet", source, ["pack", "photos.bin", "--quiet"], None),
    ("pack zip", lambda r: source(r, 5000), ["pack", "photos.bin", "--size", "zip"], None),
    ("pack floppy", source, ["pack", "photos.bin", "--size", "floppy"], None),
    ("pack size bytes", lambda r: source(r, 10000), ["pack", "photos.bin", "--size", "3000"], None),
    ("pack size K", lambda r: source(r, 10000), ["pack", "photos.bin", "--size", "4K"], None),
    ("pack size M", source, ["pack", "photos.bin", "--size", "1M"], None),
    ("pack size =", lambda r: source(r, 10000), ["pack", "photos.bin", "--size=3000"], None),
    ("pack size 0", source, ["pack", "photos.bin", "--size", "0"], None),
    ("pack size word", source, ["pack", "photos.bin", "--size", "big"], None),
    ("pack size too large", source, ["pack", "photos.bin", "--size", "5000M"], None),
    ("pack size missing", source, ["pack", "photos.bin", "--size"], None),
    ("pack cluster", lambda r: source(r, 10000), ["pack", "photos.bin", "--size", "3000", "--cluster", "1024"], None),
    ("pack cluster 0", source, ["pack", "photos.bin", "--cluster", "0"], None),
    ("pack cluster word", source, ["pack", "photos.bin", "--cluster", "x"], None),
    ("pack text", source, ["pack", "photos.bin", "--text"], None),
    ("pack no include", source, ["pack", "photos.bin", "--no-include"], None),
    ("pack no checksum", source, ["pack", "photos.bin", "--no-checksum"], None),
    ("pack whole-file checksum", source, ["pack", "photos.bin", "--whole-file-checksum"], None),
    ("pack both checksum choices", source, ["pack", "photos.bin", "--no-checksum", "--whole-file-checksum"], None),
    ("pack old checksum flag", source, ["pack", "photos.bin", "--checksum"], None),
    ("pack memory 1", source, ["pack", "photos.bin", "--memory", "1"], None),
    ("pack memory 16", source, ["pack", "photos.bin", "--memory", "16"], None),
    ("pack memory 3", source, ["pack", "photos.bin", "--memory", "3"], None),
    ("pack ignore space", source, ["pack", "photos.bin", "--ignore-space"], None),
    ("pack into folder", lambda r: (source(r), os.makedirs(os.path.join(r.work, "out"))),
     ["pack", "photos.bin", "-o", "out"], None),
    ("pack into folder/", source, ["pack", "photos.bin", "-o", "disk/"], None),
    ("pack named description", source, ["pack", "photos.bin", "-o", "holiday.vsk"], None),
    ("pack description in missing folder", source, ["pack", "photos.bin", "-o", "no/such/x.vsk"], None),
    ("pack missing source", nothing, ["pack", "nosuch.bin"], None),
    ("pack folder as source", lambda r: os.makedirs(os.path.join(r.work, "dir")), ["pack", "dir"], None),
    ("pack empty source", lambda r: source(r, 0), ["pack", "photos.bin"], None),
    ("pack one-byte source", lambda r: source(r, 1), ["pack", "photos.bin"], None),
    ("pack exactly one piece", lambda r: source(r, FLOPPY), ["pack", "photos.bin", "--no-include"], None),
    ("pack description exists", lambda r: (source(r), r.write("photos.vsk", b"old")), ["pack", "photos.bin"], None),
    ("pack description exists forced", lambda r: (source(r), r.write("photos.vsk", b"old")),
     ["pack", "photos.bin", "--force"], None),
    ("pack piece exists", lambda r: (source(r), r.write("photos.002", b"old")), ["pack", "photos.bin"], None),
    ("pack piece exists forced", lambda r: (source(r), r.write("photos.002", b"old")),
     ["pack", "photos.bin", "--force"], None),
    ("pack other piece-named file", lambda r: (source(r), r.write("photos.009", b"old")), ["pack", "photos.bin"], None),
    ("pack folder at a piece's name", lambda r: (source(r), os.makedirs(os.path.join(r.work, "photos.002"))),
     ["pack", "photos.bin", "--force"], None),
    ("pack checksum file exists", lambda r: (source(r), r.write("photos.vsk.sha256", b"old")),
     ["pack", "photos.bin"], None),
    ("pack source in place of its piece", lambda r: source(r, 1000, "photos.001"), ["pack", "photos.001"], None),
    ("pack prompt all disks", source, ["pack", "photos.bin", "--prompt"],
     [("Disk 1", "\n"), ("Disk 2", "\n"), ("Disk 3", "\n"), ("Disk 4", "\n"), ("Disk 1", "\n")]),
    ("pack prompt cancel at disk 2", source, ["pack", "photos.bin", "--prompt"], [("Disk 1", "\n"), ("Disk 2", "q\n")]),
    ("pack prompt end of input", source, ["pack", "photos.bin", "--prompt"], [("Disk 1", "\n"), ("Disk 2", "\x04")]),
    ("pack prompt replace yes", lambda r: (source(r), r.write("photos.002", b"old")),
     ["pack", "photos.bin", "--prompt"], [("Disk 1", "\n"), ("Disk 2", "\n"), ("eplace", "y\n"), ("Disk 3", "\n"),
                                          ("Disk 4", "\n"), ("Disk 1", "\n")]),
    ("pack prompt replace no", lambda r: (source(r), r.write("photos.002", b"old")),
     ["pack", "photos.bin", "--prompt"], [("Disk 1", "\n"), ("Disk 2", "\n"), ("eplace", "n\n")]),
    ("pack prompt into folder", lambda r: (source(r), os.makedirs(os.path.join(r.work, "disk"))), ["pack", "photos.bin", "--prompt", "-o", "disk/"],
     [("Disk 1", "\n"), ("Disk 2", "\n"), ("Disk 3", "\n"), ("Disk 4", "\n"), ("Disk 1", "\n")]),
    ("pack prompt text no include", source, ["pack", "photos.bin", "--prompt", "--text", "--no-include"],
     [("Disk 1", "\n"), ("Disk 2", "\n"), ("Disk 3", "\n"), ("Disk 4", "\n"), ("VESK", "\n")]),
    ("list", packed, ["list", "photos.vsk"], None),
    ("list quiet", packed, ["list", "photos.vsk", "-q"], None),
    ("list text", lambda r: packed(r, "--text"), ["list", "photos.vsk"], None),
    ("list without checksum file", lambda r: packed(r, "--no-checksum"), ["list", "photos.vsk"], None),
    ("list whole-file line", lambda r: packed(r, "--whole-file-checksum"), ["list", "photos.vsk"], None),
    ("list missing", nothing, ["list", "nosuch.vsk"], None),
    ("list damaged", lambda r: r.write("bad.vsk", b"VESK\x01"), ["list", "bad.vsk"], None),
    ("list not a description", lambda r: r.write("bad.vsk", b"hello world\n"), ["list", "bad.vsk"], None),
    ("list folder", lambda r: os.makedirs(os.path.join(r.work, "d.vsk")), ["list", "d.vsk"], None),
    ("list two", packed, ["list", "photos.vsk", "photos.vsk"], None),
    ("unpack", packed, ["unpack", "photos.vsk"], None),
    ("unpack quiet", packed, ["unpack", "photos.vsk", "-q"], None),
    ("unpack text", lambda r: packed(r, "--text"), ["unpack", "photos.vsk"], None),
    ("unpack to name", packed, ["unpack", "photos.vsk", "-o", "joined.bin"], None),
    ("unpack to folder", lambda r: (packed(r), os.makedirs(os.path.join(r.work, "out"))),
     ["unpack", "photos.vsk", "-o", "out"], None),
    ("unpack to standard output", packed, ["unpack", "photos.vsk", "-o", "-"], None),
    ("unpack output exists", lambda r: (packed(r), r.write("photos.bin", b"old")), ["unpack", "photos.vsk"], None),
    ("unpack output exists forced", lambda r: (packed(r), r.write("photos.bin", b"old")),
     ["unpack", "photos.vsk", "--force"], None),
    ("unpack folder at output", lambda r: (packed(r), os.makedirs(os.path.join(r.work, "photos.bin"))),
     ["unpack", "photos.vsk", "--force"], None),
    ("unpack memory 8", packed, ["unpack", "photos.vsk", "--memory", "8"], None),
    ("unpack memory bad", packed, ["unpack", "photos.vsk", "--memory", "0"], None),
    ("unpack missing description", nothing, ["unpack", "nosuch.vsk"], None),
    ("unpack missing piece no prompt", lambda r: (packed(r), os.remove(os.path.join(r.work, "photos.003"))),
     ["unpack", "photos.vsk", "--no-prompt"], None),
    ("unpack missing piece without terminal", lambda r: (packed(r), os.remove(os.path.join(r.work, "photos.003"))),
     ["unpack", "photos.vsk"], None),
    ("unpack from folder", lambda r: (packed(r), move(r, "photos.003", "other/photos.003")),
     ["unpack", "photos.vsk", "--from", "other"], None),
    ("unpack from two folders", lambda r: (packed(r), move(r, "photos.003", "b/photos.003"),
                                           os.makedirs(os.path.join(r.work, "a"))),
     ["unpack", "photos.vsk", "--from", "a", "--from", "b"], None),
    ("unpack from missing folder", packed, ["unpack", "photos.vsk", "--from", "nosuch"], None),
    ("unpack from empty", packed, ["unpack", "photos.vsk", "--from", ""], None),
    ("unpack damaged piece", lambda r: (packed(r), flip(r, "photos.002")), ["unpack", "photos.vsk", "--no-prompt"], None),
    ("unpack damaged piece, good copy", lambda r: (packed(r), shutil.copy(os.path.join(r.work, "photos.002"), os.path.join(r.work, "photos.002.good")),
                                                   flip(r, "photos.002"), move(r, "photos.002.good", "copy/photos.002")),
     ["unpack", "photos.vsk", "--from", "copy"], None),
    ("unpack damaged piece no verify", lambda r: (packed(r), flip(r, "photos.002")),
     ["unpack", "photos.vsk", "--no-verify"], None),
    ("unpack damaged piece no checksum file", lambda r: (packed(r, "--no-checksum"), flip(r, "photos.002")),
     ["unpack", "photos.vsk"], None),
    ("unpack short piece", lambda r: (packed(r, "--no-checksum"), cut(r, "photos.002", 1000)),
     ["unpack", "photos.vsk", "--no-prompt"], None),
    ("unpack short piece ignore lengths", lambda r: (packed(r, "--no-checksum"), cut(r, "photos.002", 1000)),
     ["unpack", "photos.vsk", "--ignore-lengths"], None),
    ("unpack short piece with checksums", lambda r: (packed(r), cut(r, "photos.002", 1000)),
     ["unpack", "photos.vsk", "--no-prompt"], None),
    ("unpack short last piece", lambda r: (packed(r, "--no-checksum"), cut(r, "photos.004", 10)),
     ["unpack", "photos.vsk"], None),
    ("unpack long last piece", lambda r: (packed(r, "--no-checksum"), r.write("photos.004", data_of(FLOPPY))),
     ["unpack", "photos.vsk"], None),
    ("unpack unusable checksum file", lambda r: (packed(r), r.write("photos.vsk.sha256", b"garbage\n")),
     ["unpack", "photos.vsk"], None),
    ("unpack unusable checksum file no verify", lambda r: (packed(r), r.write("photos.vsk.sha256", b"garbage\n")),
     ["unpack", "photos.vsk", "--no-verify"], None),
    ("unpack checksum file of other count", lambda r: (packed(r), r.write("photos.vsk.sha256",
                                                       open(os.path.join(r.work, "photos.vsk.sha256"), "rb").read().split(b"\n", 1)[1])),
     ["unpack", "photos.vsk"], None),
    ("unpack folder at checksum file", lambda r: (packed(r), os.remove(os.path.join(r.work, "photos.vsk.sha256")),
                                                  os.makedirs(os.path.join(r.work, "photos.vsk.sha256"))),
     ["unpack", "photos.vsk"], None),
    ("unpack whole-file line", lambda r: packed(r, "--whole-file-checksum"), ["unpack", "photos.vsk"], None),
    ("unpack prompt missing piece, cancel",
     lambda r: (packed(r), os.remove(os.path.join(r.work, "photos.003"))),
     ["unpack", "photos.vsk"], [("photos.003", "q\n")]),
    ("unpack prompt missing piece, end of input",
     lambda r: (packed(r), os.remove(os.path.join(r.work, "photos.003"))),
     ["unpack", "photos.vsk"], [("photos.003", "\x04")]),
    ("unpack prompt missing piece, folder typed",
     lambda r: (packed(r), move(r, "photos.003", "later/photos.003")),
     ["unpack", "photos.vsk"], [("photos.003", "later\n")]),
    ("unpack prompt missing piece, put back",
     lambda r: (packed(r), move(r, "photos.003", "photos.003.away")),
     ["unpack", "photos.vsk"], [("photos.003", "\n"), ("photos.003", "q\n")]),
    ("unpack prompt damaged piece, cancel", lambda r: (packed(r), flip(r, "photos.002")),
     ["unpack", "photos.vsk"], [("photos.002", "q\n")]),
    ("unpack prompt short piece", lambda r: (packed(r, "--no-checksum"), cut(r, "photos.002", 1000)),
     ["unpack", "photos.vsk"], [("photos.002", "q\n")]),
    ("verify", packed, ["verify", "photos.vsk"], None),
    ("verify quiet", packed, ["verify", "photos.vsk", "-q"], None),
    ("verify whole file", lambda r: packed(r, "--whole-file-checksum"), ["verify", "photos.vsk", "--whole-file"], None),
    ("verify whole file without line", packed, ["verify", "photos.vsk", "--whole-file"], None),
    ("verify without checksum file", lambda r: packed(r, "--no-checksum"), ["verify", "photos.vsk"], None),
    ("verify missing piece", lambda r: (packed(r), os.remove(os.path.join(r.work, "photos.003"))),
     ["verify", "photos.vsk"], None),
    ("verify damaged piece", lambda r: (packed(r), flip(r, "photos.002")), ["verify", "photos.vsk"], None),
    ("verify short piece", lambda r: (packed(r), cut(r, "photos.002", 1000)), ["verify", "photos.vsk"], None),
    ("verify from folder", lambda r: (packed(r), move(r, "photos.003", "other/photos.003")),
     ["verify", "photos.vsk", "--from", "other"], None),
    ("verify unusable checksum file", lambda r: (packed(r), r.write("photos.vsk.sha256", b"garbage\n")),
     ["verify", "photos.vsk"], None),
    ("verify memory 4", packed, ["verify", "photos.vsk", "--memory", "4"], None),
    ("verify missing description", nothing, ["verify", "nosuch.vsk"], None),
]


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    vesk = os.path.abspath(sys.argv[1])
    for name, setup, args, answers in CASES:
        root = tempfile.mkdtemp(prefix="vesk-behaviour-")
        try:
            run = Run(vesk, root)
            setup(run)
            if answers is None:
                code, out, err = run.cli(*args)
            else:
                code, out, err = run.terminal(args, answers)
            shown = lambda b: BAR.sub(b"[bar]", b).decode("utf-8", "replace").replace(root, "$ROOT")
            print("== %s: vesk-cli %s" % (name, " ".join(args)))
            print("exit %d" % code)
            if len(out) > 4096:
                print("stdout: %d bytes %s" % (len(out), hashlib.sha256(out).hexdigest()[:16]))
            else:
                print("stdout:\n" + shown(out).rstrip("\n"))
            print(("terminal:\n" if answers is not None else "stderr:\n") + shown(err).rstrip("\n"))
            print("files:")
            print("\n".join(run.files()))
        finally:
            shutil.rmtree(root, True)


if __name__ == "__main__":
    main()
