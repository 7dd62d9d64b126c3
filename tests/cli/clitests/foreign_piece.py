from .support import *


@linux_only("/proc/self/mountinfo and real mounts")
class ForeignPieceTest(CliTestCase):
    """An older archive's piece of the same name and length on a stick: a real tmpfs mounted
    at media/u/OLDSTICK below the removable place, read from the system's own mount table.
    Only the checksum file tells it from this archive's piece."""

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.tmp, "media")
        self.env.pop("VESK_TEST_MOUNTINFO")  # /proc/self/mountinfo
        self.env["VESK_TEST_REMOVABLE_PLACES"] = self.media
        self.old_stick = self.mount_tmpfs(os.path.join(self.media, "u", "OLDSTICK"), "64k")
        self.data = data_of(5000, seed=21)  # pieces of 2,048, 2,048 and 904 bytes
        self.older = data_of(5000, seed=22)  # the older archive's, of the same length
        self.write("old/data.bin", self.older)
        self.assertRun(self.run_cli("pack", "old/data.bin", "-o", "old/", "--size", "2K",
                                    "--no-include", "-q"), DONE)
        shutil.copy(self.path("old/data.002"), os.path.join(self.old_stick, "data.002"))
        self.write("data.bin", self.data)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "data.bin", "-o", "arch/", "--size", "2K",
                                    "--no-include", "--checksum", "-q"), DONE)
        os.remove(self.path("arch/data.002"))  # on a stick not plugged in

    def new_stick(self):
        """A second stick, mounted after OLDSTICK, that holds this archive's own piece 2."""
        stick = self.mount_tmpfs(os.path.join(self.media, "u", "NEWSTICK"), "64k")
        with open(os.path.join(stick, "data.002"), "wb") as f:
            f.write(self.data[2048:4096])
        return stick

    def seen(self):
        return (b"A file data.002 lies on %s, but without a checksum file nothing shows it is "
                b"this archive's piece and not an older archive's of the same name and length, "
                b"so it was not used; if it is this archive's, give --from %s."
                % (self.old_stick.encode(), self.old_stick.encode()))

    def not_matching(self):
        return (b"%s/data.002: does not match its checksum: damaged, or a piece of another "
                b"archive; it was not used." % self.old_stick.encode())

    def test_without_a_checksum_file_the_piece_on_the_stick_is_not_taken(self):
        os.remove(self.path("arch/data.vsk.sha256"))
        for extra, stdin in [(["--no-prompt"], b""), ([], b"\n")]:  # no terminal: no question
            for output in (["-o", "joined.bin"], ["-o", "-"]):
                with self.subTest(extra=extra, output=output):
                    before = self.tree()
                    result = self.run_cli("unpack", "arch/data.vsk", *output, *extra,
                                          stdin=stdin)
                    self.assertRun(result, FAILED, stderr_has=[self.seen()])
                    self.assertNotIn(b"found on", result.stderr)
                    # standard output got piece 1 only, none of the stranger's bytes
                    self.assertEqual(result.stdout, self.data[:2048] if "-" in output else b"")
                    self.assertEqual(self.tree(), before)
        # taken once the user points there
        result = self.run_cli("unpack", "arch/data.vsk", "-o", "joined.bin", "--from",
                              self.old_stick)
        self.assertRun(result, DONE)
        self.assertEqual(self.read("joined.bin"), self.data[:2048] + self.older[2048:4096] +
                         self.data[4096:])

    def test_with_a_checksum_file_only_a_matching_piece_on_a_stick_is_taken(self):
        for output in ("joined.bin", "-"):
            with self.subTest(output=output, stick="only the older archive's"):
                before = self.tree()
                result = self.run_cli("unpack", "arch/data.vsk", "-o", output, "--no-prompt")
                self.assertRun(result, FAILED, stderr_has=[
                    self.not_matching(), b"No good copy of piece data.002"])
                # the stranger's piece was hashed before a byte of it went out
                self.assertEqual(result.stdout, self.data[:2048] if output == "-" else b"")
                self.assertEqual(self.tree(), before)
        stick = self.new_stick()
        for output in ("joined.bin", "-"):
            with self.subTest(output=output, stick="and this archive's on another"):
                result = self.run_cli("unpack", "arch/data.vsk", "-o", output, "--no-prompt")
                self.assertRun(result, DONE, stderr_has=[
                    self.not_matching(),
                    b"Piece data.002 found on %s matches its checksum in "
                    b"arch/data.vsk.sha256; it was joined from there." % stick.encode()])
                joined = result.stdout if output == "-" else self.read("joined.bin")
                self.assertEqual(joined, self.data)
        self.assertNoTemporaries()

    def test_on_a_terminal_enter_takes_the_piece_and_another_answer_asks_for_the_disk(self):
        os.remove(self.path("arch/data.vsk.sha256"))
        offer = (b"Piece data.002 found on %s, Enter to use it." % self.old_stick.encode())
        session = PtySession(self, ["unpack", "arch/data.vsk", "-o", "joined.bin"], self.work)
        session.expect(offer)
        session.expect(b"anything else asks for the disk: ")
        self.assertFalse(os.path.exists(self.path("joined.bin")))
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("joined.bin"), self.data[:2048] + self.older[2048:4096] +
                         self.data[4096:])

        os.remove(self.path("joined.bin"))
        before = self.tree()
        session = PtySession(self, ["unpack", "arch/data.vsk", "-o", "joined.bin"], self.work)
        session.expect(b"anything else asks for the disk: ")
        session.send(b"no\r")
        session.expect(b"Pathname for Vesk Archive: data.002")
        session.expect(b"cancel): ")
        session.send(b"q\r")
        status, out = session.finish()
        self.assertEqual(status, CANCELLED, session.seen)
        self.assertEqual(self.tree(), before)
