from .support import *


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
