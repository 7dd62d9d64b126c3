from .support import *


class NextDiskTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(5000)
        self.write("data.bin", self.data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "disk1/data.vsk",
                                    "--size", "2K",
                                    "--no-include", "-q"), FAILED)
        for d in ("disk1", "disk2", "disk3", "out", "empty"):
            os.mkdir(self.path(d))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "disk1/data.vsk",
                                    "--size", "2K",
                                    "--no-include", "-q"), DONE)
        os.rename(self.path("disk1/data.002"), self.path("disk2/data.002"))
        os.rename(self.path("disk1/data.003"), self.path("disk3/data.003"))

    def test_from_directories_are_tried_in_order(self):
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin", "--from", "empty",
                              "--from", "disk3", "--from", "disk2")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out/data.bin"), self.data)

    def test_without_a_terminal_the_missing_piece_is_named(self):
        for extra in [[], ["--from", "empty"], ["--from", "disk3"]]:
            with self.subTest(extra=extra):
                result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin",
                                      "--force", *extra, stdin=b"disk2\n")
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"Piece data.002 not found", b"--from", b"Errors Unpacking Vesk Archive"])
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin", "--force",
                              "--from", "disk2")
        self.assertRun(result, FAILED, stderr_has=[
            b"Piece data.003 not found (looked in disk1, disk2)",
            b"Nothing was written: out/data.bin was not created."])
        self.assertEqual(os.listdir(self.path("out")), [])  # two pieces joined, none kept

    @linux_only("FIFOs")
    def test_a_piece_that_is_there_but_unreadable_is_said_and_looked_for_further(self):
        os.rename(self.path("disk2/data.002"), self.path("disk3/data.002"))
        os.mkdir(self.path("disk2/data.002"))  # root reads anything: a folder cannot be read
        os.mkfifo(self.path("empty/data.002"))
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/data.bin", "--from",
                              "disk2", "--from", "empty", "--from", "disk3", timeout=20)
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n", stderr_has=[
            b"disk2/data.002: Is a directory; the piece is there but cannot be read.",
            b"empty/data.002: Not a regular file (a FIFO); the piece is there but cannot be read."])
        self.assertNotIn(b"not found", result.stderr)
        self.assertEqual(self.read("out/data.bin"), self.data)
        # No readable copy anywhere: the end says so, not "not found".
        result = self.run_cli("unpack", "disk1/data.vsk", "-o", "out/again.bin", "--from",
                              "disk2", timeout=20)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"disk2/data.002: Is a directory; the piece is there but cannot be read.",
            b"No readable copy of piece data.002 (looked in disk1, disk2); give the directory "
            b"of a good copy with --from."])
        self.assertFalse(os.path.exists(self.path("out/again.bin")))
        self.assertNoTemporaries()

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_an_unreadable_piece_on_a_terminal_is_said_before_the_question(self):
        os.mkdir(self.path("disk1/data.003"))
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/data.bin",
                                    "--from", "disk2"], self.work)
        session.expect(b"disk1/data.003: Is a directory; the piece is there but cannot be read.")
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"cancel): ")
        session.send(b"disk3\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(self.read("out/data.bin"), self.data)

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_a_typed_folder_where_the_output_takes_a_piece_name_is_not_read(self):
        # The output is named like piece 3; typing its folder would read the output itself.
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/data.003",
                                    "--from", "disk2"], self.work)
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"cancel): ")
        session.send(b"out\r")
        session.expect(b"The output out/data.003 has the name of a piece in out, so no piece is "
                       b"read from there; give another directory.")
        session.expect(b"cancel): ")
        session.send(b"disk3\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(self.read("out/data.003"), self.data)

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_the_next_disk_question_on_a_terminal(self):
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/data.bin"], self.work)
        session.expect(b"Insert Next Disk or Enter")
        session.expect(b"Pathname for Vesk Archive: data.002")  # as the file is named
        session.expect(b"[out]")
        session.expect(b"cancel): ")
        session.send(b"empty\r")  # not there: asked again, proposing what was typed
        session.expect(b"[empty]")
        session.expect(b"cancel): ")
        session.send(b"disk2\r")
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"[disk2]")
        session.expect(b"cancel): ")
        os.rename(self.path("disk3/data.003"), self.path("disk2/data.003"))
        session.send(b"\r")  # Enter retries the directory shown
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out/data.bin"), self.data)

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_q_cancels_and_no_prompt_fails_on_a_terminal(self):
        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/a.bin",
                                    "--from", "disk2"], self.work)
        session.expect(b"data.003")
        session.expect(b"cancel): ")
        session.send(b"q\r")
        status, out = session.finish()
        self.assertEqual(status, CANCELLED, session.seen)
        self.assertEqual(out, b"")
        self.assertIn(b"Nothing was written: out/a.bin was not created.", session.seen)
        self.assertIn(b"Aborted Unpacking Vesk Archive", session.seen)
        self.assertEqual(os.listdir(self.path("out")), [])

        session = PtySession(self, ["unpack", "disk1/data.vsk", "-o", "out/b.bin",
                                    "--no-prompt"], self.work)
        status, out = session.finish()
        self.assertEqual(status, FAILED, session.seen)
        self.assertIn(b"Piece data.002 not found", session.seen)
        self.assertNotIn(b"Insert Next Disk", session.seen)
