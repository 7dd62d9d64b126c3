from .support import *


class DescribeTest(CliTestCase):
    """describe writes a lost description again from the pieces."""

    def pack(self, *args, length=5000):
        self.data = data_of(length, seed=5)
        self.write("photos.tar", self.data)
        os.makedirs(self.path("arch"), exist_ok=True)
        self.assertRun(self.run_cli("pack", "photos.tar", "-o", "arch/", "-q", "--force",
                                    *args), DONE)

    def test_the_description_written_is_the_one_pack_wrote(self):
        for form, stored_from in [([], "whole-file line"), (["--text"], "whole-file line"),
                                  ([], "--name"), (["--text"], "--name")]:
            with self.subTest(form=form, stored_from=stored_from):
                self.pack("--size", "2K", *form, *(["--whole-file-checksum"]
                                                   if stored_from == "whole-file line" else []))
                packed = self.read("arch/photos.vsk")
                os.remove(self.path("arch/photos.vsk"))
                name = ["--name", "photos.tar"] if stored_from == "--name" else []
                result = self.run_cli("describe", "arch/photos.002", *form, *name)
                self.assertRun(result, DONE,
                               stdout=b"Wrote arch/photos.vsk: 3 pieces of photos.tar.\n",
                               stderr_has=[b"Checked against arch/photos.vsk.sha256: it lists "
                                           b"these 3 pieces"])
                self.assertNotIn(b"warning", result.stderr)
                self.assertEqual(self.read("arch/photos.vsk"), packed)
                self.assertRun(self.run_cli("unpack", "arch/photos.vsk", "-o", "back.tar",
                                            "--force", "-q"), DONE)
                self.assertEqual(self.read("back.tar"), self.data)
                self.assertNoTemporaries()

    def test_without_a_checksum_file_a_full_last_piece_is_warned_about(self):
        for length, warned in [(6144, True), (5000, False)]:
            with self.subTest(length=length):
                self.pack("--size", "2K", "--no-include", "--no-checksum", length=length)
                os.remove(self.path("arch/photos.vsk"))
                result = self.run_cli("describe", "arch/photos.001", "--name", "photos.tar")
                self.assertRun(result, DONE, stderr_has=[
                    b"No checksum file (arch/photos.vsk.sha256): nothing shows that these "
                    b"pieces are all of one archive.\n"])
                warning = (b"vesk-cli: warning: arch/photos.003 is as long as the pieces before "
                           b"it, so it may not be the last: a missing last disk cannot be seen. "
                           b"Look for arch/photos.004 on your other disks.\n")
                if warned:
                    self.assertIn(warning, result.stderr)
                else:
                    self.assertNotIn(b"warning", result.stderr)
                self.assertEqual(self.read("arch/photos.vsk"), binary_description(3, b"photos.tar"))

    def test_the_count_comes_from_the_highest_piece_found(self):
        self.pack("--size", "1K", "--no-include", "--no-checksum")
        os.remove(self.path("arch/photos.vsk"))
        os.remove(self.path("arch/photos.002"))
        os.rename(self.path("arch/photos.003"), self.path("arch/PHOTOS.003"))
        self.write("arch/photos.01", b"not a piece's name")
        self.write("arch/photos.0007", b"nor this")
        result = self.run_cli("describe", "arch/photos.005")
        self.assertRun(result, DONE, stdout=b"Wrote arch/photos.vsk: 5 pieces of photos.\n",
                       stderr_has=[b"vesk-cli: warning: arch/photos.002 is not here: unpack asks "
                                   b"for it.\n",
                                   b"The joined file will be called photos; describe --force "
                                   b"--name NAME gives it its own name.\n"])
        self.assertEqual(self.read("arch/photos.vsk"), binary_description(5, b"photos"))

    def test_refusals_write_nothing(self):
        self.pack("--size", "2K")
        os.remove(self.path("arch/photos.vsk"))
        self.write("arch/other.vsk", b"x")
        os.remove(self.path("arch/photos.003"))
        for args, message in [
            (["arch/photos.001"], b"vesk-cli: arch/photos.vsk.sha256: lists 3 pieces, and the "
                                  b"pieces here end at arch/photos.002; put the missing one "
                                  b"beside it and describe again. Nothing was written.\n"),
            (["arch/photos.vsk"], b"vesk-cli: arch/photos.vsk: not a piece's name; give one of "
                                  b"the archive's pieces, such as photos.001.\n"),
            (["arch/nothing.001"], b"vesk-cli: arch/nothing.001: " + NO_FILE +
                                   b", nor any other piece nothing.NNN beside it.\n"),
            (["arch/other.001"], b"vesk-cli: arch/other.001: " + NO_FILE +
                                 b", nor any other piece other.NNN beside it.\n"),
            (["arch/photos.001", "--text", "--name", "n" * 100],
             b"keeps at most 99 bytes of a name; give a shorter one.\n"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                result = self.run_cli("describe", *args)
                self.assertRun(result, FAILED, stdout=b"")
                self.assertTrue(result.stderr.endswith(message), result.stderr)
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertEqual(self.tree(), before)
        # A name with a folder is refused with the command line, as pack refuses it.
        before = self.tree()
        result = self.run_cli("describe", "arch/photos.001", "--name", "a/b")
        self.assertRun(result, USAGE, stdout=b"")
        self.assertTrue(result.stderr.startswith(
            b"vesk-cli: --name a/b: the joined file's name, without a folder\n"), result.stderr)
        self.assertEqual(self.tree(), before)
        # A description there is replaced only with --force.
        os.remove(self.path("arch/photos.vsk.sha256"))
        self.write("arch/photos.vsk", b"old")
        before = self.tree()
        self.assertRun(self.run_cli("describe", "arch/photos.001"), FAILED, stdout=b"",
                       stderr_has=[b"vesk-cli: arch/photos.vsk: already there; vesk-cli list "
                                   b"arch/photos.vsk reads it, --force replaces it.\n"])
        self.assertEqual(self.tree(), before)
        self.assertRun(self.run_cli("describe", "arch/photos.001", "--force", "-q",
                                    "--name", "photos.tar"), DONE, stdout=b"")
        self.assertEqual(self.read("arch/photos.vsk"), binary_description(2, b"photos.tar"))
