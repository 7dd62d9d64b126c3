from .support import *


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
