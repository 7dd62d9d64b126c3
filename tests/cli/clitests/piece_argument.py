from .support import *


class PieceArgumentTest(CliTestCase):
    """A piece named where a description is asked for, and names in another case."""

    def setUp(self):
        super().setUp()
        self.data = data_of(5000, seed=3)
        self.write("arch/photos.tar", self.data)
        self.assertRun(self.run_cli("pack", "photos.tar", "--size", "2K", "-q",
                                    cwd=self.path("arch")), DONE)
        os.remove(self.path("arch/photos.tar"))

    def test_any_piece_reads_the_description_beside_it(self):
        for piece, cwd, shown in [("arch/photos.003", None, b"arch/photos.vsk"),
                                  ("photos.001", "arch", b"photos.vsk")]:
            with self.subTest(piece=piece):
                result = self.run_cli("unpack", piece, "-o", "../out.tar" if cwd else "out.tar",
                                      "--force", cwd=self.path(cwd) if cwd else None)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                self.assertIn(b"vesk-cli: " + piece.encode() +
                              b" is a piece; reading its description " + shown + b".\n",
                              result.stderr)
                self.assertEqual(self.read("out.tar"), self.data)
        self.assertRun(self.run_cli("list", "arch/photos.002", "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")
        self.assertRun(self.run_cli("verify", "arch/photos.002", "-q"), DONE,
                       stdout_has=[b"photos.003: ok\n"])

    def test_a_piece_without_its_description_says_which_was_looked_for(self):
        os.rename(self.path("arch/photos.vsk"), self.path("arch/kept"))
        for command in ["list", "unpack", "verify"]:
            with self.subTest(command=command):
                before = self.tree()
                self.assertRun(self.run_cli(command, "arch/photos.002"), FAILED, stdout=b"")
                result = self.run_cli(command, "arch/photos.002")
                self.assertEqual(
                    result.stderr,
                    b"vesk-cli: arch/photos.002: a piece, and its description arch/photos.vsk "
                    b"is not beside it; vesk-cli describe arch/photos.002 writes one from the "
                    b"pieces.\n" + (b"Errors Unpacking Vesk Archive\n" if command == "unpack"
                                    else b""))
                self.assertEqual(self.tree(), before)

    def test_a_description_named_like_a_piece_is_read_as_one(self):
        os.rename(self.path("arch/photos.vsk"), self.path("arch/photos.900"))
        self.assertRun(self.run_cli("list", "arch/photos.900", "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")

    @linux_only("Windows names are case-blind: one name in two cases is one file")
    def test_pieces_in_another_case_are_found_when_the_exact_name_is_missing(self):
        for old, new in [("photos.001", "PHOTOS.001"), ("photos.003", "Photos.003"),
                         ("photos.vsk", "PHOTOS.VSK")]:
            os.rename(self.path("arch/" + old), self.path("arch/" + new))
        result = self.run_cli("unpack", "arch/PHOTOS.VSK", "-o", "out.tar", "--no-verify")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out.tar"), self.data)
        # photos.vsk, looked for beside a piece, is found as PHOTOS.VSK.
        result = self.run_cli("unpack", "arch/photos.002", "-o", "out2.tar", "--no-verify")
        self.assertRun(result, DONE, stderr_has=[b"reading its description arch/PHOTOS.VSK."])
        self.assertEqual(self.read("out2.tar"), self.data)
        # The exact name wins over one in another case.
        self.write("arch/photos.003", self.read("arch/Photos.003"))
        self.write("arch/Photos.003", b"not this one")
        self.assertRun(self.run_cli("verify", "arch/PHOTOS.VSK", "-q"), UNCHECKED,
                       stdout=b"PHOTOS.001: ok\nPHOTOS.002: ok\nPHOTOS.003: ok\n")

    @linux_only("Windows names are case-blind: one name in two cases is one file")
    def test_pack_warns_of_a_name_that_differs_only_in_case(self):
        self.write("new/data.bin", data_of(5000))
        self.write("new/DATA.002", b"old")
        self.write("new/Data.Vsk", b"older")
        result = self.run_cli("pack", "data.bin", "--size", "2K", "--no-include",
                              "--no-checksum", cwd=self.path("new"))
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertIn(b"vesk-cli: warning: DATA.002, Data.Vsk in . have names that differ only "
                      b"in case from this archive's; on a FAT disk or Windows one would replace "
                      b"the other. Rename them before copying the folder there.\n",
                      result.stderr)
        self.assertEqual(self.read("new/DATA.002"), b"old")
        self.assertEqual(self.read("new/Data.Vsk"), b"older")
        self.assertEqual(self.read("new/data.002"), data_of(5000)[2048:4096])
        result = self.run_cli("pack", "data.bin", "--size", "2K", "--force", "-q",
                              cwd=self.path("arch"))
        self.assertNotIn(b"differ only in case", result.stderr)
