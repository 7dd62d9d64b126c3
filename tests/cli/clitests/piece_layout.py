from .support import *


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
