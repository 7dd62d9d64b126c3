"""Runs the built vesk-cli as a user would and checks what it prints, its exit
status and what the files hold, byte for byte.

Usage: cli_test.py PATH_TO_VESK_CLI [unittest arguments, e.g. a test class]
"""

import os
import pty
import random
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

VESK = os.path.abspath(sys.argv.pop(1))
SANITIZED = os.environ.get("VESK_SANITIZED") == "1"

DONE, FAILED, USAGE, CANCELLED = 0, 1, 2, 3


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
        """Every file and directory under the temporary folder, with file contents."""
        found = {}
        for root, dirs, files in os.walk(self.tmp):
            for d in dirs:
                found[os.path.relpath(os.path.join(root, d), self.tmp) + "/"] = None
            for f in files:
                full = os.path.join(root, f)
                with open(full, "rb") as fh:
                    found[os.path.relpath(full, self.tmp)] = fh.read()
        return found

    def run_cli(self, *args, cwd=None, stdin=b""):
        return subprocess.run([VESK, *args], cwd=cwd or self.work, env=self.env, input=stdin,
                              capture_output=True, timeout=60)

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
                self.assertRun(self.run_cli("pack", "src/photos.tar", "-o", "disk/photos.vsk",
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
        self.assertRun(self.run_cli("pack", "src/report.final.doc", "--size", "2K", "-q"), DONE,
                       stdout=b"")
        self.assertEqual(self.read("report.final.vsk"),
                         binary_description(2, b"report.final.doc"))
        self.assertEqual(b"".join(self.pieces("report.final", 2)), data)

    def test_directory_as_output_receives_the_stored_name(self):
        data = data_of(3000)
        self.write("a.bin", data)
        os.mkdir(self.path("arch"))
        os.mkdir(self.path("out"))
        self.assertRun(self.run_cli("pack", "a.bin", "-o", "arch", "--size", "1K"), DONE)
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
                self.assertRun(self.run_cli("pack", "f.bin", "--no-include", "--size", size_arg,
                                            "-q"), DONE)
                os.mkdir(self.path("split"))
                subprocess.run(["split", "-b", str(size), "-a", "4", "-d", "../f.bin", "p."],
                               cwd=self.path("split"), check=True)
                expected = [self.read("split/" + n) for n in sorted(os.listdir(self.path("split")))]
                self.assertEqual(self.pieces("f", len(expected)), expected)
                self.assertFalse(os.path.exists(self.path("f.%03d" % (len(expected) + 1))))
                self.assertEqual(self.read("f.vsk"), binary_description(len(expected), b"f.bin"))

    def test_include_makes_the_first_piece_smaller_by_the_reserve(self):
        # data.bin has 8 characters: binary reserve 19, text reserve 46 (47 from ten pieces),
        # rounded up to whole clusters.
        for extra, size, first in [
            (["--cluster", "512"], 2048, 2048 - 512),
            (["--cluster", "16"], 1000, 1000 - 32),
            (["--cluster", "1"], 1000, 1000 - 19),
            (["--text", "--cluster", "1"], 1000, 1000 - 46),
            (["--text", "--cluster", "1"], 100, 100 - 47),
            (["--text"], 4096, 4096 - 512),
        ]:
            with self.subTest(extra=extra, size=size):
                shutil.rmtree(self.work)
                os.mkdir(self.work)
                data = data_of(5000)
                self.write("data.bin", data)
                self.assertRun(self.run_cli("pack", "data.bin", "--size", str(size), *extra),
                               DONE, stdout=b"Vesk Archive Created\n")
                rest = data[first:]
                expected = [data[:first]] + [rest[i:i + size] for i in range(0, len(rest), size)]
                self.assertEqual(self.pieces("data", len(expected)), expected)
                self.assertFalse(os.path.exists(self.path("data.%03d" % (len(expected) + 1))))
                description = self.read("data.vsk")
                if "--text" in extra:
                    self.assertEqual(description, text_description(len(expected), b"data.bin"))
                else:
                    self.assertEqual(description, binary_description(len(expected), b"data.bin"))
                if "--text" not in extra:  # the text form's estimate is two bytes short
                    self.assertLessEqual(len(description) + first, size)  # both fit on disk 1

    def test_zip_size_keeps_a_cluster_of_2048(self):
        data = data_of(100431872 - 2048 + 10, seed=7)
        self.write("big.bin", data)
        self.assertRun(self.run_cli("pack", "big.bin", "--size", "zip", "-q"), DONE)
        self.assertEqual(len(self.read("big.001")), 100431872 - 2048)
        self.assertEqual(self.read("big.002"), data[100431872 - 2048:])


class ListTest(CliTestCase):
    def test_list_shows_the_stored_name_and_the_pieces_in_both_forms(self):
        self.write("src/Holiday Photos.zip", data_of(2500))
        for form in [[], ["--text"]]:
            with self.subTest(form=form):
                self.assertRun(self.run_cli("pack", "src/Holiday Photos.zip", "-o", "hol.vsk",
                                            "--size", "1K", "--no-include", "-q", *form), DONE)
                self.assertRun(self.run_cli("list", "hol.vsk"), DONE,
                               stdout=b"Holiday Photos.zip\tVesked File\nhol.001\nhol.002\n"
                                      b"hol.003\n")
                self.assertEqual(self.run_cli("list", "hol.vsk").stderr, b"")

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
            (["pack", "a.bin", "--force"], b"unknown option --force"),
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

    def test_size_units_and_equals_form(self):
        self.write("a.bin", data_of(5 * 1024 + 1))
        for args, first in [(["--size", "5K"], 5120), (["--size=5k"], 5120),
                            (["--size", "5121"], 5121), (["--size", "floppy"], 5121)]:
            with self.subTest(args=args):
                self.assertRun(self.run_cli("pack", "a.bin", "--no-include", "-q", *args), DONE)
                self.assertEqual(len(self.read("a.001")), first)


class RefusalTest(CliTestCase):
    def test_pack_refusals_write_nothing(self):
        self.write("data.bin", data_of(5000))
        self.write("empty.bin", b"")
        self.write("many.bin", data_of(65536))
        self.write("x.001", data_of(10))
        os.mkdir(self.path("adir"))
        for args, message in [
            (["missing.bin"], b"missing.bin: No such file or directory"),
            (["adir", "-o", "a.vsk"], b"adir: Is a directory"),
            (["empty.bin"], b"empty.bin is empty"),
            (["data.bin", "--size", "512"], b"choose a larger --size, a smaller --cluster, or"),
            (["data.bin", "--size", "19", "--cluster", "1"], b"no room beside the 19 bytes"),
            (["many.bin", "--size", "1", "--no-include"], b"more than 65,535 pieces"),
            (["x.001", "-o", "x.vsk"], b"would replace x.001"),
            (["data.bin", "-o", "data.bin"], b"would replace data.bin"),
            (["data.bin", "-o", "data.001"], b"over one of its own pieces"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli("pack", *args), FAILED, stdout=b"",
                               stderr_has=[message, b"Error Creating Vesk Archive"])
                self.assertEqual(self.tree(), before)

    def test_a_piece_that_cannot_be_created_aborts(self):
        data = data_of(5000)
        self.write("data.bin", data)
        os.mkdir(self.path("data.002"))
        self.assertRun(self.run_cli("pack", "data.bin", "--size", "2K", "--no-include"), FAILED,
                       stdout=b"", stderr_has=[b"./data.002: Is a directory",
                                               b"Vesk Archive Aborted"])
        self.assertEqual(self.read("data.001"), data[:2048])
        self.assertFalse(os.path.exists(self.path("data.vsk")))

    def test_a_description_that_cannot_be_created_fails(self):
        data = data_of(3000)
        self.write("a.bin", data)
        os.symlink("/nonexistent/dir/file", self.path("link.vsk"))
        for form in [[], ["--text"]]:
            with self.subTest(form=form):
                self.assertRun(self.run_cli("pack", "a.bin", "-o", "link.vsk", "--size", "2K",
                                            *form), FAILED, stdout=b"", stderr_has=[
                    b"link.vsk: No such file or directory", b"Error Creating Vesk Archive"])
                self.assertEqual(self.read("link.001") + self.read("link.002"), data)

    def test_memory_that_cannot_be_had(self):
        if SANITIZED:
            self.skipTest("an address-space limit does not suit the sanitizers")
        import resource
        self.write("a.bin", data_of(100))

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (16 << 20, 16 << 20))

        ok = subprocess.run([VESK, "pack", "a.bin", "--size", "16M", "--memory", "1", "-q"],
                            cwd=self.work, env=self.env, capture_output=True, preexec_fn=limit)
        self.assertEqual(ok.returncode, DONE, ok.stderr)  # the limit leaves room for 1 MB...
        os.remove(self.path("a.001"))
        os.remove(self.path("a.vsk"))
        result = subprocess.run([VESK, "pack", "a.bin", "--size", "64M", "--memory", "16"],
                                cwd=self.work, env=self.env, capture_output=True,
                                preexec_fn=limit)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[  # ...but not for 16 MB
            b"Unable to allocate memory.  Lower maximum memory to allocate in settings.",
            b"--memory"])
        self.assertFalse(os.path.exists(self.path("a.001")))

    def test_unpack_refusals(self):
        data = data_of(3000)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "d.bin", "-o", "arch/d.vsk", "--size", "1K"), FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "d.bin", "-o", "arch/d.vsk", "--size", "1K", "-q"),
                       DONE)
        self.write("none.vsk", b"TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=0\r\nx\r\n")
        for args, message in [
            (["none.vsk"], b"records no pieces"),
            (["arch/d.vsk"], b"d.bin already exists; give --force"),
            (["arch/d.vsk", "-o", "arch/d.002"], b"already exists"),
            (["arch/d.vsk", "-o", "arch/d.002", "--force"], b"would replace the description"),
            (["arch/d.vsk", "-o", "arch/d.vsk", "--force"], b"would replace the description"),
            (["arch/d.vsk", "-o", "nodir/out.bin"], b"Error creating output file."),
            (["missing.vsk"], b"Error opening Vesk Description File (.VSK)"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli("unpack", *args), FAILED, stdout=b"",
                               stderr_has=[message, b"Errors Unpacking Vesk Archive"])
                self.assertEqual(self.tree(), before)

    def test_force_replaces_an_existing_output(self):
        data = data_of(3000)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "1K", "-q"), DONE)
        self.write("out.bin", b"old content that is longer than nothing" * 200)
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "out.bin", "--force"), DONE)
        self.assertEqual(self.read("out.bin"), data)

    def test_a_write_that_fails_reports_the_path_and_the_reason(self):
        self.write("d.bin", data_of(3000))
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "1K", "-q"), DONE)
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "/dev/full", "--force"), FAILED,
                       stdout=b"", stderr_has=[b"/dev/full: No space left on device",
                                               b"Errors Unpacking Vesk Archive"])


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
                self.assertEqual(after["work/a/b/" + written], b"first-second")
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
        self.proc = subprocess.Popen([VESK, *args], cwd=cwd, env=test.env, stdin=slave,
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


class PromptTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(5000)
        self.write("data.bin", self.data)

    def pack_with_answers(self, answers, *extra):
        return self.run_cli("pack", "data.bin", "--size", "2K", "--prompt", *extra,
                            stdin=answers)

    def test_pack_prompts_for_every_disk_and_the_description(self):
        for extra, last in [([], b"Insert Disk 1 Again to Continue."),
                            (["--no-include"], b"Insert Blank Disk for VESK (.vsk) file.")]:
            with self.subTest(extra=extra):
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
        proc = subprocess.Popen([VESK, "pack", "data.bin", "--size", "2K", "--prompt"],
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

    def test_pack_on_a_terminal_asks_and_shows_progress(self):
        session = PtySession(self, ["pack", "data.bin", "--size", "2K", "--prompt"], self.work)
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
        result = self.run_cli("pack", "data.bin", "--size", "1K")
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
        self.assertRun(self.run_cli("pack", "data.bin", "-o", "disk1/data.vsk", "--size", "2K",
                                    "--no-include", "-q"), FAILED)
        for d in ("disk1", "disk2", "disk3", "out", "empty"):
            os.mkdir(self.path(d))
        self.assertRun(self.run_cli("pack", "data.bin", "-o", "disk1/data.vsk", "--size", "2K",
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
        self.assertRun(result, FAILED, stderr_has=[b"Piece data.003 not found"])
        self.assertEqual(self.read("out/data.bin"), self.data[:4096])  # the partial output

    def test_the_next_disk_question_on_a_terminal(self):
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/data.bin"], self.work)
        session.expect(b"Inset Next Disk or Enter")
        session.expect(b"Pathname for Vesk Archive: DATA.002")
        session.expect(b"[out]")
        session.expect(b"cancel): ")
        session.send(b"empty\r")  # not there: asked again, proposing what was typed
        session.expect(b"[empty]")
        session.expect(b"cancel): ")
        session.send(b"disk2\r")
        session.expect(b"Pathname for Vesk Archive: DATA.003")
        session.expect(b"[disk2]")
        session.expect(b"cancel): ")
        os.rename(self.path("disk3/data.003"), self.path("disk2/data.003"))
        session.send(b"\r")  # Enter retries the directory shown
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out/data.bin"), self.data)

    def test_q_cancels_and_no_prompt_fails_on_a_terminal(self):
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/a.bin",
                                    "--from", "disk2"], self.work)
        session.expect(b"DATA.003")
        session.expect(b"cancel): ")
        session.send(b"q\r")
        status, out = session.finish()
        self.assertEqual(status, CANCELLED, session.seen)
        self.assertEqual(out, b"")
        self.assertIn(b"Aborted Unpacking Vesk Archive", session.seen)

        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/b.bin",
                                    "--no-prompt"], self.work)
        status, out = session.finish()
        self.assertEqual(status, FAILED, session.seen)
        self.assertIn(b"Piece data.002 not found", session.seen)
        self.assertNotIn(b"Inset Next Disk", session.seen)


if __name__ == "__main__":
    unittest.main()
