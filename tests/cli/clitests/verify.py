from .support import *
from .unpack_damage import UnpackDamageTest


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
            (["missing.vsk"], b"vesk-cli: missing.vsk: "),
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
