from .support import *


class RefusalTest(CliTestCase):
    def test_pack_refusals_write_nothing(self):
        self.write("data.bin", data_of(5000))
        self.write("empty.bin", b"")
        self.write("many.bin", data_of(65536))
        self.write("x.001", data_of(10))
        self.write("n" * 100 + ".bin", data_of(10))  # a name of 104 bytes
        self.write("two\nlines.bin", data_of(10))
        os.mkdir(self.path("adir"))
        for args, message in [
            (["missing.bin"], said(b"missing.bin: No such file or directory",
                                   b"missing.bin: File not found")),
            (["adir", "-o", "a.vsk"], said(b"adir: Is a directory",
                                           b"adir: Not a regular file (a folder)")),
            (["empty.bin"], b"empty.bin is empty"),
            (["data.bin", "--size", "512"], b"choose a larger --size, a smaller --cluster, or"),
            (["data.bin", "--size", "19", "--cluster", "1"], b"no room beside the 19 bytes"),
            (["many.bin", "--size", "1", "--no-include"], b"more than 65,535 pieces"),
            (["x.001", "-o", "x.vsk"], b"would replace x.001"),
            (["data.bin", "-o", "data.bin"], b"would replace data.bin"),
            (["data.bin", "-o", "data.001"], b"over one of its own pieces"),
            (["n" * 100 + ".bin", "-o", "n.vsk", "--text"], b"drop --text to write the binary"),
            (["two\nlines.bin", "-o", "t.vsk", "--text"], b"drop --text to write the binary"),
            (["data.bin", "-o", "nodir/"], b"-o nodir/: the folder nodir does not exist"),
            (["data.bin", "-o", "nodir//"], b"the folder nodir does not exist"),
            (["data.bin", "-o", "x.001/"], b"the folder x.001 is not a folder"),
        ]:
            with self.subTest(args=args):
                if "\n" in args[0]:
                    self.skip_under_wine("a Windows file name holds no line feed")
                before = self.tree()
                self.assertRun(self.run_cli("pack", "--no-checksum", *args), FAILED, stdout=b"",
                               stderr_has=[message, b"Nothing was written.",
                                           b"Error Creating Vesk Archive"])
                self.assertEqual(self.tree(), before)
        # The same names pack in the binary form, and read back whole.
        for name in ["n" * 100 + ".bin", "two\nlines.bin"]:
            with self.subTest(binary=name):
                if "\n" in name:
                    self.skip_under_wine("a Windows file name holds no line feed")
                self.assertRun(self.run_cli("pack", "--no-checksum", name, "-o", "b.vsk",
                                            "--force", "-q"), DONE)
                self.assertRun(self.run_cli("unpack", "b.vsk", "-o", "back.bin", "--force"), DONE)
                self.assertEqual(self.read("back.bin"), self.read(name))

    def test_a_trailing_separator_names_a_folder(self):
        data = data_of(3000)
        self.write("photos.tar", data)
        os.mkdir(self.path("disk"))
        for spelling in ["disk/", "disk//", self.path("disk") + "/"]:
            with self.subTest(spelling=spelling):
                self.assertRun(self.run_cli("pack", "--no-checksum", "photos.tar", "-o", spelling,
                                            "--size", "2K",
                                            "--force"), DONE, stdout=b"Vesk Archive Created\n")
                self.assertEqual(sorted(os.listdir(self.path("disk"))),
                                 ["photos.001", "photos.002", "photos.vsk"])
                self.assertEqual(self.read("disk/photos.vsk"), binary_description(2, b"photos.tar"))
                os.mkdir(self.path("out"))
                self.assertRun(self.run_cli("unpack", "disk/photos.vsk", "-o", "out/"), DONE)
                self.assertEqual(os.listdir(self.path("out")), ["photos.tar"])
                self.assertEqual(self.read("out/photos.tar"), data)
                shutil.rmtree(self.path("out"))

    def test_a_piece_that_cannot_be_created_keeps_the_pieces_before_it(self):
        # The stem leaves room for .001 to .999 but not for .1000 in a 255-byte name.
        stem = "s" * 251
        data = data_of(1000)
        self.write("one.bin", data)
        result = self.run_cli("pack", "--no-checksum", "one.bin", "-o", stem + ".vsk", "--size",
                              "1",
                              "--no-include")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            stem.encode() + b".1000: File name too long; choose a shorter description "
            b"name with -o", b"no description was written", b"Vesk Archive Aborted"])
        self.assertEqual(b"".join(self.pieces(stem, 999)), data[:999])
        self.assertEqual(len(os.listdir(self.work)), 1 + 999)
        self.assertNoTemporaries()
        # A folder that is not there fails at the first piece, with the system's reason.
        before = self.tree()
        self.assertRun(self.run_cli("pack", "--no-checksum", "one.bin", "-o", "nodir/x.vsk"),
                                    FAILED, stdout=b"",
                       stderr_has=[b"nodir/x.001: cannot be created. " + NO_FOLDER,
                                   b"Nothing was written.", b"Vesk Archive Aborted"])
        self.assertEqual(self.tree(), before)

    def test_a_description_that_cannot_be_created_fails(self):
        # The pieces' names fit in 255 bytes, the description's does not.
        stem = "s" * 250
        data = data_of(3000)
        self.write("a.bin", data)
        for form in [[], ["--text"]]:
            with self.subTest(form=form):
                self.assertRun(self.run_cli("pack", "--no-checksum", "a.bin", "-o",
                                            stem + ".vskxx", "--size",
                                            "2K", "--force", *form), FAILED, stdout=b"",
                               stderr_has=[b"File name too long; choose a shorter description "
                                           b"name with -o",
                                           b"The pieces are written, the description is not.",
                                           b"Error Creating Vesk Archive"])
                self.assertEqual(b"".join(self.pieces(stem, 2)), data)
                self.assertEqual(sorted(os.listdir(self.work)),
                                 ["a.bin", stem + ".001", stem + ".002"])

    @linux_only("Wine cannot start within an address-space limit (ulimit -v)")
    def test_memory_that_cannot_be_had(self):
        if SANITIZED:
            self.skipTest("an address-space limit does not suit the sanitizers")
        self.write("a.bin", data_of(100))

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (16 << 20, 16 << 20))

        ok = self.run_cli("pack", "--no-checksum", "a.bin", "--size", "16M", "--memory", "1",
                          "-q", limit=limit)
        self.assertEqual(ok.returncode, DONE, ok.stderr)  # the limit leaves room for 1 MB...
        os.remove(self.path("a.001"))
        os.remove(self.path("a.vsk"))
        result = self.run_cli("pack", "--no-checksum", "a.bin", "--size", "64M", "--memory", "16",
                              limit=limit)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[  # ...but not for 16 MB
            b"Unable to allocate memory for a transfer buffer of 16 MB; give a smaller --memory.",
            b"Nothing was written.", b"Vesk Archive Aborted"])
        self.assertNotIn(b"settings", result.stderr)  # the command line has none
        self.assertEqual(os.listdir(self.work), ["a.bin"])

        # unpack has the same choice: a piece of 17 MB takes a 16 MB buffer.
        with open(self.path("big.bin"), "wb") as f:
            f.truncate(17 << 20)
            f.seek(5 << 20)
            f.write(b"middle")
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "--size", "20M", "-q"),
                                    DONE)
        self.write("out.bin", b"earlier output")
        result = self.run_cli("unpack", "big.vsk", "-o", "out.bin", "--force", "--memory", "16",
                              limit=limit)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"Unable to allocate memory for a transfer buffer of 16 MB; give a smaller --memory.",
            b"out.bin was kept as it was.", b"Errors Unpacking Vesk Archive"])
        self.assertEqual(self.read("out.bin"), b"earlier output")
        self.assertNoTemporaries()
        result = self.run_cli("unpack", "big.vsk", "-o", "out.bin", "--force", "--memory", "1",
                              limit=limit)
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out.bin"), self.read("big.bin"))

    def test_unpack_refusals(self):
        data = data_of(3000)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "1K"), FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "1K", "-q"),
                       DONE)
        os.mkdir(self.path("other"))
        os.rename(self.path("arch/d.004"), self.path("other/d.004"))  # its only copy
        self.write("none.vsk", b"TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=0\r\nx\r\n")
        for args, messages in [
            (["none.vsk"], [b"records no pieces"]),
            (["arch/d.vsk"], [b"d.bin already exists and was left as it is; give --force"]),
            # A piece's name is refused whether or not --force is given: --force would not help.
            (["arch/d.vsk", "-o", "arch/d.002"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "arch/d.002", "--force"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "arch/d.vsk", "--force"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "arch/D.003", "--force"], [b"would replace the description"]),
            # The name of a piece that is not there yet, beside the description or in --from.
            (["arch/d.vsk", "-o", "arch/d.004"], [b"would replace the description"]),
            (["arch/d.vsk", "-o", "other/d.004", "--from", "other", "--force"],
             [b"in a --from directory); choose another -o."]),
            (["arch/d.vsk", "-o", "other/d.001", "--from", "other/"],
             [b"would replace the description"]),
            (["arch/d.vsk", "-o", "nodir/out.bin"],
             [b"vesk-cli: nodir/out.bin: cannot be created. " + NO_FOLDER +
              b"; choose another -o.",
              b"Nothing was written: nodir/out.bin was not created."]),
            (["arch/d.vsk", "-o", "nodir/"],
             [b"-o nodir/: the folder nodir does not exist; create it first"]),
            (["missing.vsk"], [b"vesk-cli: missing.vsk: " + NO_FILE + b"\nErrors Unpacking"]),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli("unpack", *args), FAILED, stdout=b"",
                               stderr_has=messages + [b"Errors Unpacking Vesk Archive"])
                self.assertEqual(self.tree(), before)

    def test_an_output_at_the_checksum_files_name_is_refused_even_with_force(self):
        # A file stored as photos.vsk.sha256 would be unpacked, by default, over the
        # archive's own checksum file beside the description.
        data = data_of(9000, seed=9)
        self.write("src/photos.vsk.sha256", data)
        self.assertRun(self.run_cli("pack", "src/photos.vsk.sha256", "-o", "photos.vsk",
                                    "--size", "4K", "--checksum", "-q"), DONE)
        checksums = self.read("photos.vsk.sha256")
        for args in [["--force"], ["-o", "PHOTOS.VSK.SHA256", "--force"],
                     ["-o", "src/../photos.vsk.sha256"]]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli("unpack", "photos.vsk", *args), FAILED, stdout=b"",
                               stderr_has=[b"would replace the description, its checksum file "
                                           b"or one of its pieces",
                                           b"Errors Unpacking Vesk Archive"])
                self.assertEqual(self.tree(), before)
                self.assertEqual(self.read("photos.vsk.sha256"), checksums)
        self.assertRun(self.run_cli("verify", "photos.vsk"), DONE)
        self.assertRun(self.run_cli("unpack", "photos.vsk", "-o", "back.bin"), DONE)
        self.assertEqual(self.read("back.bin"), data)

    @linux_only("Windows has no POSIX modes, and Wine takes a Linux link for its target")
    def test_force_replaces_an_existing_output_and_keeps_its_mode(self):
        data = data_of(3000)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "1K", "-q"), DONE)
        self.write("out.bin", b"old content that is longer than nothing" * 200)
        os.chmod(self.path("out.bin"), 0o600)
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "out.bin", "--force"), DONE)
        self.assertEqual(self.read("out.bin"), data)
        self.assertEqual(self.mode("out.bin"), 0o600)
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "new.bin"), DONE)
        self.assertEqual(self.mode("new.bin"), 0o644)  # 0666 less the umask 022
        # A link at the output's name is replaced; what it points to is not touched.
        self.write("keep/target.txt", b"not to be touched")
        os.symlink("keep/target.txt", self.path("link.bin"))
        self.assertRun(self.run_cli("unpack", "d.vsk", "-o", "link.bin", "--force"), DONE)
        self.assertFalse(os.path.islink(self.path("link.bin")))
        self.assertEqual(self.read("link.bin"), data)
        self.assertEqual(self.read("keep/target.txt"), b"not to be touched")
        self.assertNoTemporaries()
