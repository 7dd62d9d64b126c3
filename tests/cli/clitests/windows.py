from .support import *


@unittest.skipUnless(WINE, "the Windows build under Wine: cli_test.py --wine VESK_CLI_EXE")
class WindowsTest(CliTestCase):
    """What only Windows has: its spellings of paths, the bytes of a binary file kept as they
    are, names Windows cannot create, names in an old code page, sizes past 32 bits. The texts
    are compared as the Windows build prints them, '\' and all."""

    def win(self, rel=""):
        """The Windows spelling of a path below the test's folder: Z:\tmp\...\work\rel."""
        return windows_path(self.path(rel).rstrip("/"))

    def shown(self, *args, **kwargs):
        return self.run_cli(*args, as_shown=True, **kwargs)

    def test_a_binary_file_goes_through_byte_for_byte(self):
        # Line ends, the end-of-file mark of text mode, and pieces of no whole number of sectors.
        data = (b"\n\r\n\x1a\r\x00" * 3000) + data_of(7001)
        self.write("src/data.bin", data)
        os.mkdir(self.path("disk"))
        for extra in [["--size", "1000", "--no-include"], ["--size", "2500"]]:
            with self.subTest(extra=extra):
                result = self.shown("pack", "--no-checksum", self.win("src/data.bin"), "-o",
                                    self.win("disk") + "\\", "--force", *extra)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                pieces = sorted(n for n in os.listdir(self.path("disk")) if n != "data.vsk")
                self.assertEqual(b"".join(self.read("disk/" + n) for n in pieces), data)
                size = int(extra[1])
                self.assertTrue(all(len(self.read("disk/" + n)) <= size for n in pieces))
                self.assertEqual(self.read("disk/data.vsk"),
                                 binary_description(len(pieces), b"data.bin"))
                self.assertRun(self.shown("unpack", self.win("disk\\data.vsk"), "-o",
                                          self.win("back.bin"), "--force"),
                               DONE, stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(self.read("back.bin"), data)
                joined = self.shown("unpack", self.win("disk/data.vsk"), "-o", "-", "-q")
                self.assertRun(joined, DONE, stdout=data)
                for name in pieces:
                    os.remove(self.path("disk/" + name))
        self.assertNoTemporaries()

    def test_names_with_letters_of_any_script(self):
        name = "F\u00eate \u00e9t\u00e9 \u2013 \u03a9\u03bc\u03ad\u03b3\u03b1 \u0414\u0438\u0441\u043a"
        data = data_of(5000, seed=3)
        self.write("\u00dcber/" + name + ".tar", data)
        os.mkdir(self.path("\u0434\u0438\u0441\u043a"))
        disk = self.win("\u0434\u0438\u0441\u043a")
        self.assertRun(self.shown("pack", self.win("\u00dcber/" + name + ".tar"), "-o",
                                  disk + "\\", "--size", "2K", "--checksum"),
                       DONE, stdout=b"Vesk Archive Created\n")
        stored = (name + ".tar").encode()
        self.assertEqual(self.read("\u0434\u0438\u0441\u043a/" + name + ".vsk"),
                         binary_description(3, stored))
        description = disk + "\\" + name + ".vsk"
        self.assertRun(self.shown("list", description, "-q"), DONE, stdout=b"".join(
            [stored + b"\tVesked File\n"] +
            [(name + ".%03d\n" % k).encode() for k in (1, 2, 3)]))
        self.assertRun(self.shown("verify", description), DONE,
                       stdout_has=[(name + ".003: ok\n").encode(), b"All 3 pieces are good"])
        os.mkdir(self.path("out"))
        self.assertRun(self.shown("unpack", description, "-o", self.win("out") + "\\"), DONE)
        self.assertEqual(self.read("out/" + name + ".tar"), data)

    def test_a_drive_relative_path_lies_in_the_drive_s_current_folder(self):
        # Z:photos.vsk is photos.vsk in Z:'s current folder, here the test's work folder.
        data = data_of(5000, seed=4)
        self.write("photos.tar", data)
        self.assertRun(self.shown("pack", "--no-checksum", "Z:photos.tar", "-o", "Z:photos.vsk",
                                  "--size", "2K"),
                       DONE, stdout=b"Vesk Archive Created\n")
        self.assertEqual(self.read("photos.vsk"), binary_description(3, b"photos.tar"))
        self.assertEqual(b"".join(self.pieces("photos", 3)), data)
        self.assertRun(self.shown("list", "Z:photos.vsk", "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")
        self.assertRun(self.shown("verify", "Z:photos.vsk"), UNCHECKED, stdout_has=[b"photos.003: ok"])
        self.assertRun(self.shown("unpack", "Z:photos.vsk", "-o", "Z:back.tar"), DONE)
        self.assertEqual(self.read("back.tar"), data)
        # A stored name keeps no drive and no folder.
        self.write("arch/d.vsk", binary_description(1, b"C:photos.bin"))
        self.write("arch/d.001", data)
        self.assertRun(self.shown("unpack", "arch\\d.vsk"), DONE)
        self.assertEqual(self.read("photos.bin"), data)

    def test_mixed_separators_and_a_drive_root(self):
        data = data_of(5000, seed=5)
        self.write("photos.tar", data)
        os.mkdir(self.path("disk"))
        mixed = "z:" + self.path("disk").replace("/", "\\", 3) + "/"  # z:\tmp\x/work/disk/
        self.assertRun(self.shown("pack", "--no-checksum", "photos.tar", "-o", mixed, "--size",
                                  "2K"), DONE)
        self.assertEqual(self.read("disk/photos.vsk"), binary_description(3, b"photos.tar"))
        self.assertRun(self.shown("unpack", mixed + "photos.vsk", "-o", "back.tar"), DONE)
        self.assertEqual(self.read("back.tar"), data)
        # The \\?\ form of a long path, a root of its own: \\?\Z:\ before the folders.
        long_form = "\\\\?\\" + self.win("disk\\photos.vsk")
        self.assertRun(self.shown("list", long_form, "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")
        self.assertRun(self.shown("verify", long_form), UNCHECKED,
                       stdout_has=[b"photos.003: ok"])
        self.assertRun(self.shown("unpack", long_form, "-o", "\\\\?\\" + self.win("long.tar")),
                       DONE)
        self.assertEqual(self.read("long.tar"), data)
        # A drive of the test's own, whose root is a folder here: V:\photos.vsk, V:\photos.001.
        devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
        letter = next((c for c in "vwxyuts" if not os.path.lexists(os.path.join(devices, c + ":"))),
                      None)
        if letter is None:
            self.skipTest("no drive letter is free in the Wine prefix")
        os.mkdir(self.path("root"))
        os.symlink(self.path("root"), os.path.join(devices, letter + ":"))
        self.addCleanup(os.remove, os.path.join(devices, letter + ":"))
        root = letter.upper() + ":\\"
        self.assertRun(self.shown("pack", "--no-checksum", "photos.tar", "-o", root, "--size",
                                  "2K"), DONE)
        self.assertEqual(sorted(os.listdir(self.path("root"))),
                         ["photos.001", "photos.002", "photos.003", "photos.vsk"])
        self.assertRun(self.shown("list", root + "photos.vsk", "-q"), DONE,
                       stdout=b"photos.tar\tVesked File\nphotos.001\nphotos.002\nphotos.003\n")
        self.assertRun(self.shown("verify", root + "photos.vsk"), UNCHECKED,
                       stdout_has=[b"photos.003: ok"])
        os.remove(self.path("root/photos.002"))
        self.assertRun(self.shown("unpack", root + "photos.vsk", "-o", "again.tar"), FAILED,
                       stderr_has=[b"Piece photos.002 not found (looked in " +
                                   root.encode() + b"); give its directory with --from."])
        self.assertRun(self.shown("unpack", root + "photos.vsk", "-o", root + "back.tar",
                                  "--from", self.win("disk")), DONE)
        self.assertEqual(self.read("root/back.tar"), data)

    def test_two_spellings_of_one_file_are_one_file(self):
        data = data_of(5000, seed=6)
        self.write("data.bin", data)
        os.mkdir(self.path("arch"))
        self.assertRun(self.shown("pack", "--no-checksum", "data.bin", "-o", "arch\\d.vsk",
                                  "--size", "2K", "-q"),
                       DONE)
        other = self.win("arch").lower().replace("\\", "/")  # z:/tmp/.../arch
        for args, said_text in [
            (["unpack", "arch\\d.vsk", "-o", other + "/D.002", "--force"],
             b"would replace the description, its checksum file or one of its pieces"),
            (["unpack", "arch\\d.vsk", "-o", other + "/D.VSK", "--force"],
             b"would replace the description, its checksum file or one of its pieces"),
            (["unpack", "arch\\d.vsk", "-o", self.win("ARCH\\D.003"), "--force"],
             b"would replace the description, its checksum file or one of its pieces"),
            (["pack", "--no-checksum", self.win("data.bin"), "-o",
              self.win("").lower() + "/DATA.BIN", "--force"],
             b"would replace"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.shown(*args), FAILED, stdout=b"", stderr_has=[said_text])
                self.assertEqual(self.tree(), before)

    def test_stored_names_windows_cannot_create_are_refused_before_anything_is_written(self):
        data = data_of(100)
        self.write("arch/d.001", data)
        os.mkdir(self.path("out"))
        for stored, why in [
            (b"aux.tar", b"it is the name of a device on Windows (AUX), whatever its extension"),
            (b"Com1.txt", b"it is the name of a device on Windows (COM1)"),
            (b"photos.tar:hidden", b"it holds ':', with which Windows would write a hidden "
             b"stream inside another file"),
            (b"why?.txt", b"it holds '?', which Windows does not take in a file name"),
            (b'say "hi"', b"it holds '\"'"),
            (b"report.", b"it ends in a full stop, which Windows would take off the name"),
            (b"report ", b"it ends in a blank"),
            (b"dir/nul", b"nul is the name of a device on Windows (NUL)"),
        ]:
            for output in [[], ["-o", "out\\"], ["-o", self.win("out")]]:
                with self.subTest(stored=stored, output=output):
                    self.write("arch/d.vsk", binary_description(1, stored))
                    before = self.tree()
                    result = self.shown("unpack", "arch\\d.vsk", *output)
                    self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                        b'The stored name "' + stored + b'" cannot be a file name here: ' + why,
                        b"Nothing was written; give the output file's name with -o NAME.",
                        b"Errors Unpacking Vesk Archive"])
                    self.assertEqual(self.tree(), before)
            with self.subTest(stored=stored, output="-o NAME"):
                self.assertRun(self.shown("unpack", "arch\\d.vsk", "-o", "out\\given.bin",
                                          "--force"), DONE)
                self.assertEqual(self.read("out/given.bin"), data)

    def test_names_windows_cannot_create_as_given_are_refused_before_anything_is_written(self):
        # Windows would drop a full stop or a blank at the end (pieces x.vsk.001 beside a
        # description x.vsk, which unpack then cannot find) or write a hidden stream.
        data = data_of(5000, seed=8)
        self.write("photos.tar", data)
        self.assertRun(self.shown("pack", "photos.tar", "-o", "arch.vsk", "--size", "2K", "-q"),
                       DONE)
        for args, what, why in [
            (["pack", "photos.tar", "-o", "x.vsk."], b"the description's name x.vsk.",
             b"ends in a full stop, which Windows would take off the name"),
            (["pack", "photos.tar", "-o", "x.vsk "], b"the description's name x.vsk ",
             b"ends in a blank, which Windows would take off the name"),
            (["pack", "photos.tar", "-o", "p.vsk:alt"], b"the description's name p.vsk:alt",
             b"holds ':', with which Windows would write a hidden stream inside another file"),
            (["pack", "photos.tar", "-o", self.win("lpt1.vsk")], b"the description's name lpt1.vsk",
             b"is the name of a device on Windows (LPT1), whatever its extension"),
            (["pack", "photos.tar", "-o", "con", "--checksum"], b"the description's name con",
             b"is the name of a device on Windows (CON), whatever its extension"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.shown(*args, "--size", "2K", "--force"), FAILED, stdout=b"",
                               stderr_has=[what + b" " + why + b"; choose another description "
                                           b"name with -o. Nothing was written.",
                                           b"Error Creating Vesk Archive"])
                self.assertEqual(self.tree(), before)
        for output, why in [
            ("back.tar.", b"ends in a full stop, which Windows would take off the name"),
            ("back.tar  ", b"ends in a blank, which Windows would take off the name"),
            ("back.tar:s", b"holds ':', with which Windows would write a hidden stream"),
            (self.win("nul.tar"), b"is the name of a device on Windows (NUL)"),
        ]:
            with self.subTest(output=output):
                before = self.tree()
                self.assertRun(self.shown("unpack", "arch.vsk", "-o", output, "--force"), FAILED,
                               stdout=b"", stderr_has=[
                                   b"-o " + output.encode() + b": the name " +
                                   output.split("\\")[-1].encode() + b" " + why,
                                   b". Nothing was written; choose another name with -o."])
                self.assertEqual(self.tree(), before)
        self.assertRun(self.shown("unpack", "arch.vsk", "-o", "back.tar", "-q"), DONE)
        self.assertEqual(self.read("back.tar"), data)

    def test_a_stored_name_in_an_old_code_page(self):
        # Not UTF-8: the bytes of a system whose code page was 1252, Wine's by default.
        self.write("arch/d.vsk", binary_description(1, b"caf\xe9.txt"))
        self.write("arch/d.001", b"an old archive's bytes")
        self.assertRun(self.shown("list", "arch\\d.vsk", "-q"), DONE,
                       stdout=b"caf\xc3\xa9.txt\tVesked File\nd.001\n")
        self.assertRun(self.shown("unpack", "arch\\d.vsk"), DONE)
        self.assertEqual(self.read("caf\u00e9.txt"), b"an old archive's bytes")

    def test_a_source_over_4_gib(self):
        length = (4 << 30) + (1 << 20) + 7
        size = 2000 << 20
        if shutil.disk_usage(self.tmp).free < length + (1 << 30):
            self.skipTest("the pieces of a file over 4 GiB need more room than is free here")
        tail = data_of(4096, seed=7)
        with open(self.path("big.bin"), "wb") as f:  # sparse: no room taken but for the tail
            f.truncate(length - len(tail))
            f.seek(length - len(tail))
            f.write(tail)
        if os.stat(self.path("big.bin")).st_blocks * 512 > 1 << 20:
            self.skipTest("the file system here keeps no sparse file")
        os.mkdir(self.path("disk"))
        # Without --checksum: SHA-256 through Wine's CNG would take most of a minute here.
        self.assertRun(self.shown("pack", "--no-checksum", "big.bin", "-o", "disk\\", "--size",
                                  str(size),
                                  "--no-include"),
                       DONE, stdout=b"Vesk Archive Created\n")
        self.assertEqual(self.read("disk/big.vsk"), binary_description(3, b"big.bin"))
        self.assertEqual([os.path.getsize(self.path("disk/big.%03d" % k)) for k in (1, 2, 3)],
                         [size, size, length - 2 * size])
        whole = hashlib.sha256()
        zeros = bytes(1 << 20)
        left = length - len(tail)
        while left:
            whole.update(zeros[:min(left, len(zeros))])
            left -= min(left, len(zeros))
        whole.update(tail)
        joined = hashlib.sha256()
        count = 0
        with subprocess.Popen(cli_command("unpack", "disk\\big.vsk", "-o", "-", "-q"),
                              cwd=self.work, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as proc:
            while chunk := proc.stdout.read(1 << 20):
                joined.update(chunk)
                count += len(chunk)
            err = proc.stderr.read()
            self.assertEqual(proc.wait(timeout=300), DONE, err)
        self.assertEqual(count, length)
        self.assertEqual(joined.hexdigest(), whole.hexdigest())
