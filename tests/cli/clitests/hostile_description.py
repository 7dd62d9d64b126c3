from .support import *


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
                self.assertEqual(after["work/a/b/" + written], (0o644, b"first-second"))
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
                                   b"vesk-cli: arch.vsk: not a Vesk description file, or a "
                                   b"damaged one.\nErrors Unpacking Vesk Archive"])
                self.assertEqual(self.tree(), before)
