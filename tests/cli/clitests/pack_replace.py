from .support import *


class PackReplaceTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(5000)  # three pieces at --size 2K
        self.write("data.bin", self.data)
        self.write("other/keep.txt", b"a file of the user's own")

    def pack(self, *extra, stdin=b""):
        return self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K", *extra,
                            stdin=stdin)

    def assertPacked(self):
        self.assertEqual(self.read("data.vsk"), binary_description(3, b"data.bin"))
        self.assertEqual(b"".join(self.pieces("data", 3)), self.data)
        for name in ["data.vsk", "data.001", "data.002", "data.003"]:
            self.assertTrue(stat.S_ISREG(os.lstat(self.path(name)).st_mode), name)
        self.assertEqual(self.read("other/keep.txt"), b"a file of the user's own")
        self.assertNoTemporaries()

    PLANTS = [
        # what lies where pack would write, the first named, how many
        ({"data.vsk": b"an old description"}, b"./data.vsk already exists;", None),
        ({"data.002": b"a user's own file"}, b"./data.002 already exists;", None),
        ({"data.001": ("link", "other/keep.txt")}, b"./data.001 already exists;", None),
        ({"data.003": ("link", "data.vsk")}, b"./data.003 already exists;", None),
        ({"data.002": ("link", "/nonexistent/dir/file")}, b"./data.002 already exists;", None),
        ({"data.vsk": b"old", "data.001": b"1", "data.003": b"3"},
         b"3 of the files this run would write already exist, the first being ./data.vsk;", 3),
    ]

    def plant(self, files):
        for name, what in files.items():
            if isinstance(what, tuple):
                os.symlink(what[1], self.path(name))
            else:
                self.write(name, what)

    def test_existing_files_are_refused_before_anything_is_written(self):
        for files, message, many in self.PLANTS:
            with self.subTest(files=files):
                if any(isinstance(what, tuple) for what in files.values()):
                    # Windows finds a link to a file that is missing missing itself.
                    self.skip_under_wine("Wine takes a Linux link for what it points to")
                for name in os.listdir(self.work):
                    if name.startswith("data.") and name != "data.bin":
                        os.remove(self.path(name))
                self.plant(files)
                before = self.tree()
                result = self.pack()
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    message, b"nothing was written. Give --force to replace " +
                    (b"them" if many else b"it") + b", or choose another description name "
                    b"with -o.", b"Error Creating Vesk Archive"])
                self.assertEqual(self.tree(), before)

    def test_force_replaces_files_and_links_but_never_what_a_link_points_to(self):
        for files, _, _ in self.PLANTS:
            with self.subTest(files=files):
                for name in os.listdir(self.work):
                    if name.startswith("data.") and name != "data.bin":
                        os.remove(self.path(name))
                self.plant(files)
                self.assertRun(self.pack("--force"), DONE, stdout=b"Vesk Archive Created\n")
                self.assertPacked()
                self.assertFalse(os.path.exists("/nonexistent"))

    @linux_only("Windows has no POSIX modes")
    def test_a_replaced_piece_keeps_its_mode_and_a_new_one_takes_the_umask(self):
        self.write("data.002", b"old piece")
        os.chmod(self.path("data.002"), 0o640)
        self.assertRun(self.pack("--force"), DONE)
        self.assertPacked()
        self.assertEqual([self.mode(n) for n in ["data.001", "data.002", "data.003", "data.vsk"]],
                         [0o644, 0o640, 0o644, 0o644])

    def test_packing_over_a_larger_archive_removes_its_extra_pieces_and_names_strays(self):
        self.write("big.bin", data_of(9000, seed=3))
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "-o", "data.vsk",
                                    "--size", "2K", "-q"),
                       DONE)
        self.assertEqual(len([n for n in os.listdir(self.work) if n.startswith("data.0")]), 5)
        self.write("data.009", b"not a piece of either archive")
        result = self.pack("--force")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n", stderr_has=[
            b"warning: data.009 in . has a piece name beyond this archive's 3 pieces; left as it "
            b"was, not part of the archive."])
        self.assertPacked()
        self.assertFalse(os.path.exists(self.path("data.004")))  # the old archive's pieces go
        self.assertFalse(os.path.exists(self.path("data.005")))
        self.assertEqual(self.read("data.009"), b"not a piece of either archive")
        self.assertRun(self.run_cli("unpack", "data.vsk", "-o", "back.bin"), DONE)
        self.assertEqual(self.read("back.bin"), self.data)

    def test_prompt_asks_about_a_file_on_the_inserted_disk(self):
        for answer, status in [(b"y\n", DONE), (b"n\n", CANCELLED), (b"", CANCELLED),
                               (b"maybe\nY\n", DONE)]:
            with self.subTest(answer=answer):
                for name in os.listdir(self.work):
                    if name.startswith("data.") and name != "data.bin":
                        os.remove(self.path(name))
                self.write("data.002", b"a user's own file")
                # Disk 1 and disk 2 are inserted, then the question about data.002.
                result = self.pack("--prompt", stdin=b"\n\n" + answer + b"\n\n")
                self.assertIn(b"./data.002 is already on this disk.\nReplace it? Enter y to "
                              b"replace it, n to cancel: ", result.stderr)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == DONE:
                    self.assertPacked()
                    self.assertEqual(result.stdout, b"Vesk Archive Created\n")
                else:
                    self.assertIn(b"./data.002 was left as it is; the pieces this run wrote were "
                                  b"removed", result.stderr)
                    self.assertIn(b"Vesk Archive Aborted", result.stderr)
                    self.assertEqual(sorted(os.listdir(self.work)),
                                     ["data.002", "data.bin", "other"])
                    self.assertEqual(self.read("data.002"), b"a user's own file")
                    self.assertNoTemporaries()

    def test_prompt_asks_about_an_earlier_description_on_disk_1(self):
        self.write("data.vsk", binary_description(7, b"older.bin"))
        self.write("data.007", b"piece 7 of the older archive")
        result = self.pack("--prompt", stdin=b"\nn\n")
        self.assertRun(result, CANCELLED, stdout=b"", stderr_has=[
            b"./data.vsk is already on this disk: the description of an earlier archive.\n"
            b"Replace that archive? Enter y to replace it, n to cancel: ",
            b"./data.vsk was left as it is; nothing was written."])
        self.assertEqual(self.read("data.vsk"), binary_description(7, b"older.bin"))
        self.assertEqual(self.read("data.007"), b"piece 7 of the older archive")
        self.assertFalse(os.path.exists(self.path("data.001")))
        result = self.pack("--prompt", stdin=b"\ny\n\n\n\n")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertPacked()
        self.assertFalse(os.path.exists(self.path("data.007")))  # the older archive's piece
