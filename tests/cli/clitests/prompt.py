from .support import *


class PromptTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(5000)
        self.write("data.bin", self.data)

    def pack_with_answers(self, answers, *extra):
        return self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K", "--prompt",
                            *extra,
                            stdin=answers)

    def test_pack_prompts_for_every_disk_and_the_description(self):
        for extra, last in [([], b"Insert Disk 1 Again to Continue."),
                            (["--no-include"], b"Insert Blank Disk for VESK (.vsk) file.")]:
            with self.subTest(extra=extra):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                result = self.pack_with_answers(b"\n\n\n\n", *extra)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                prompts = [b"Insert Blank Disk to Continue.\nThis will be Disk %d\n" % k
                           for k in (1, 2, 3)]
                position = 0
                for text in prompts + [last]:
                    found = result.stderr.find(text, position)
                    self.assertGreaterEqual(found, 0, result.stderr)
                    position = found + len(text)
                self.assertNotIn(b"Disk 4", result.stderr)
                self.assertEqual(len(self.read("data.vsk")), 18)

    def test_cancel_at_each_prompt(self):
        for answers, pieces, status_text in [
            (b"q\n", 0, b"Vesk Archive Aborted"),
            (b"", 0, b"Vesk Archive Aborted"),  # end of input cancels
            (b"\nQ\n", 1, b"Vesk Archive Aborted"),
            (b"\nwhat?\nq\n", 1, b"Vesk Archive Aborted"),  # asked again, then cancelled
            (b"\n\n\nq\n", 3, b"New Vesk Archive Aborted"),
        ]:
            with self.subTest(answers=answers):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                result = self.pack_with_answers(answers)
                self.assertRun(result, CANCELLED, stdout=b"", stderr_has=[status_text])
                self.assertEqual(sorted(os.listdir(self.work)),
                                 sorted(["data.bin"] +
                                        ["data.%03d" % k for k in range(1, pieces + 1)]))

    def test_a_source_that_shrinks_between_disks_is_not_reported_as_created(self):
        proc = subprocess.Popen(cli_command("pack", "--no-checksum", "data.bin", "--size", "2K",
                                            "--prompt"),
                                cwd=self.work, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = b""
        for _ in range(2):
            proc.stdin.write(b"\n")
            proc.stdin.flush()
            while seen.count(b"or q to cancel: ") < 2:
                chunk = os.read(proc.stderr.fileno(), 4096)
                self.assertTrue(chunk, seen)
                seen += chunk
        os.truncate(self.path("data.bin"), 3000)  # piece 2 ends early
        out, err = proc.communicate(b"\n\n\n", timeout=60)
        self.assertEqual(proc.returncode, FAILED, err)
        self.assertEqual(out, b"")
        self.assertIn(b"End of file reached before expected.", err)
        self.assertIn(b"Error Creating Vesk Archive", err)
        self.assertFalse(os.path.exists(self.path("data.vsk")))

    def test_a_source_that_grows_while_it_is_packed_is_a_failure(self):
        proc = subprocess.Popen(cli_command("pack", "--no-checksum", "data.bin", "--size", "2K",
                                            "--prompt"),
                                cwd=self.work, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = b""
        for disk in (1, 2):
            proc.stdin.write(b"\n")
            proc.stdin.flush()
            while seen.count(b"or q to cancel: ") < disk + 1:  # the next disk is asked for
                chunk = os.read(proc.stderr.fileno(), 4096)
                self.assertTrue(chunk, seen)
                seen += chunk
        with open(self.path("data.bin"), "ab") as f:  # pieces 1 and 2 are written
            f.write(b"written meanwhile")
        out, err = proc.communicate(b"\n\n", timeout=60)
        err = as_written(err)
        self.assertEqual(proc.returncode, FAILED, err)
        self.assertEqual(out, b"")
        self.assertIn(b"data.bin changed while it was packed: it is longer now than when packing "
                      b"began. The piece in progress was removed; pack the file again once "
                      b"nothing writes to it.", err)
        self.assertIn(b"Pieces ./data.001 to ./data.002 are on their disks, but no description "
                      b"was written", err)
        self.assertIn(b"Error Creating Vesk Archive", err)
        self.assertEqual(sorted(os.listdir(self.work)), ["data.001", "data.002", "data.bin"])
        self.assertEqual(self.read("data.001") + self.read("data.002"), self.data[:3584])

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_pack_on_a_terminal_asks_and_shows_progress(self):
        session = PtySession(self, ["pack", "--no-checksum", "data.bin", "--size", "2K",
                                    "--prompt"], self.work)
        for k in (1, 2, 3):
            session.expect(b"This will be Disk %d" % k)
            session.expect(b"cancel: ")
            session.send(b"\r")
        session.expect(b"Insert Disk 1 Again to Continue.")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        self.assertIn(b"3/3 pieces", session.seen)
        self.assertEqual(b"".join(self.pieces("data", 3)), self.data)

    def test_no_progress_bar_when_standard_error_is_not_a_terminal(self):
        result = self.run_cli("pack", "--no-checksum", "data.bin", "--size", "1K")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertEqual(result.stderr, b"")
        result = self.run_cli("unpack", "data.vsk", "-o", "out.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(result.stderr, b"")
