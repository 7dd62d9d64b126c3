from .support import *


class SizeOptionTest(CliTestCase):
    """--size as people type it and --pieces, seen in the pieces written."""

    def test_sizes_give_pieces_of_that_many_bytes(self):
        self.write("a.bin", data_of(5000))
        for size, first in [("1.5K", 1536), ("2KB", 2000), ("1KiB", 1024), ("1.2kb", 1200),
                            ("0.5k", 512), ("4999", 4999)]:
            with self.subTest(size=size):
                self.assertRun(self.run_cli("pack", "a.bin", "--size", size, "--no-include",
                                            "--no-checksum", "--force", "-q"), DONE)
                count = -(-5000 // first)
                self.assertEqual([len(p) for p in self.pieces("a", count)],
                                 [first] * (count - 1) + [5000 - first * (count - 1)])
                self.assertFalse(os.path.exists(self.path("a.%03d" % (count + 1))))

    def test_a_size_above_the_largest_piece_is_refused_naming_it(self):
        self.write("a.bin", b"abc")
        for size in ["4G", "4.5GB", "5000M"]:
            with self.subTest(size=size):
                before = self.tree()
                result = self.run_cli("pack", "a.bin", "--size", size)
                self.assertRun(result, USAGE, stdout=b"")
                first = result.stderr.split(b"\n")[0]
                self.assertTrue(first.startswith(b"vesk-cli: --size " + size.encode() + b": "),
                                result.stderr)
                self.assertTrue(first.endswith(
                    b"than the largest piece, 4,294,967,295 bytes (fat32)"), result.stderr)
                self.assertEqual(self.tree(), before)

    def test_pieces_cuts_into_that_many_pieces_of_one_length(self):
        for length, count, lengths in [(5000, 3, [1667, 1667, 1666]), (5000, 1, [5000]),
                                       (4096, 4, [1024] * 4), (10, 10, [1] * 10)]:
            with self.subTest(length=length, count=count):
                data = data_of(length, seed=count)
                self.write("a.bin", data)
                self.assertRun(self.run_cli("pack", "a.bin", "--pieces", str(count), "--force",
                                            "-q"), DONE)
                self.assertEqual([len(p) for p in self.pieces("a", count)], lengths)
                self.assertFalse(os.path.exists(self.path("a.%03d" % (count + 1))))
                self.assertEqual(self.read("a.vsk"), binary_description(count, b"a.bin"))
                self.assertRun(self.run_cli("unpack", "a.vsk", "-o", "back.bin", "--force",
                                            "-q"), DONE)
                self.assertEqual(self.read("back.bin"), data)
                for k in range(1, count + 1):
                    os.remove(self.path("a.%03d" % k))

    def test_pieces_that_cannot_be_had_are_refused_before_writing(self):
        self.write("nine.bin", data_of(9))
        for args, status, message in [
            (["nine.bin", "--pieces", "4"], FAILED,
             b"vesk-cli: --pieces 4: a source of 9 bytes cannot be cut into 4 pieces of one "
             b"length with a last one no longer; 3 or 5 can\n"),
            (["nine.bin", "--pieces", "10"], FAILED,
             b"vesk-cli: --pieces 10: a source of 9 bytes cannot be cut into 10 pieces\n"),
            (["missing.bin", "--pieces", "2"], FAILED, b"vesk-cli: missing.bin: " + NO_FILE),
            (["nine.bin", "--pieces", "0"], USAGE, b"--pieces takes a number of pieces from 1"),
            (["nine.bin", "--pieces", "65536"], USAGE, b"from 1 to 65,535"),
            (["nine.bin", "--pieces", "3", "--size", "zip"], USAGE,
             b"--size sets the pieces' length and --pieces their number; give one of them"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                result = self.run_cli("pack", *args)
                self.assertRun(result, status, stdout=b"", stderr_has=[message])
                if status == FAILED:
                    self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertEqual(self.tree(), before)
