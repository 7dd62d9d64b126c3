from .support import *


class StandardOutputTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = data_of(7000)
        self.write("d.bin", self.data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "2K",
                                    "--no-include", "-q"), DONE)

    def test_the_joined_bytes_go_to_standard_output_and_the_words_to_standard_error(self):
        before = self.tree()
        result = self.run_cli("unpack", "d.vsk", "-o", "-")
        self.assertRun(result, DONE, stdout=self.data)
        self.assertEqual(result.stderr, b"Vesk Archive Unpacked\n")
        result = self.run_cli("unpack", "d.vsk", "-o", "-", "-q")
        self.assertRun(result, DONE, stdout=self.data)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(self.tree(), before)  # no file, no temporary
        # Into tar, the natural use.
        os.mkdir(self.path("t"))
        self.write("t/inner.txt", b"inside the tar")
        subprocess.run(["tar", "cf", "../t.tar", "inner.txt"], cwd=self.path("t"), check=True)
        self.assertRun(self.run_cli("pack", "--no-checksum", "t.tar", "--size", "4K", "-q"), DONE)
        os.mkdir(self.path("x"))
        unpack = " ".join("'%s'" % word
                          for word in cli_command("unpack", "../t.vsk", "-o", "-", "-q"))
        piped = subprocess.run(unpack + " | tar xf -", shell=True, cwd=self.path("x"),
                               env=self.env, capture_output=True, timeout=60)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(self.read("x/inner.txt"), b"inside the tar")

    def test_a_failure_says_whether_bytes_went_out(self):
        for missing, stdout, message in [
            ("d.001", b"", b"Nothing was written to standard output."),
            ("d.003", self.data[:4096],
             b"4096 bytes of the joined file went to standard output before this; they are not "
             b"the whole file, so discard them."),
        ]:
            with self.subTest(missing=missing):
                os.rename(self.path(missing), self.path("aside"))
                result = self.run_cli("unpack", "d.vsk", "-o", "-")
                os.rename(self.path("aside"), self.path(missing))
                self.assertRun(result, FAILED, stdout=stdout, stderr_has=[
                    b"Piece " + missing.encode() + b" not found", message,
                    b"Errors Unpacking Vesk Archive"])
                self.assertNotIn(b"Vesk Archive Unpacked", result.stderr)

    def test_a_reader_that_goes_away_is_a_failure_said_on_standard_error(self):
        self.write("big.bin", data_of(3 << 20, seed=2))
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "--size", "1M", "-q"),
                                    DONE)
        proc = subprocess.Popen(cli_command("unpack", "big.vsk", "-o", "-"), cwd=self.work,
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.stdout.read(10), data_of(3 << 20, seed=2)[:10])
        proc.stdout.close()
        err = proc.stderr.read()
        proc.stderr.close()
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, FAILED, err)
        self.assertIn(b"vesk-cli: standard output: " + said(b"Broken pipe", b"Pipe not connected"),
                      err)
        self.assertIn(b"standard output before this", err)
        self.assertIn(b"Errors Unpacking Vesk Archive", err)

    def test_standard_output_that_is_a_file_of_the_archive_is_refused(self):
        os.mkdir(self.path("aside"))
        os.rename(self.path("d.003"), self.path("aside/d.003"))
        for target, extra in [("d.002", []), ("d.vsk", []), ("aside/d.003", ["--from", "aside"])]:
            with self.subTest(target=target):
                before = self.tree()
                with open(self.path(target), "ab") as appended:  # as >> would
                    result = subprocess.run(cli_command("unpack", "d.vsk", "-o", "-", *extra),
                                            cwd=self.work, env=self.env, stdout=appended,
                                            stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, FAILED)
                self.assertIn(b"Standard output is ", result.stderr)
                self.assertIn(b", a file of this archive: joining into it would destroy it. "
                              b"Send standard output elsewhere.", result.stderr)
                self.assertEqual(self.tree(), before)

    @linux_only("a Linux terminal is no Windows console")
    def test_a_terminal_is_not_given_the_bytes(self):
        master, slave = pty.openpty()
        proc = subprocess.run(cli_command("unpack", "d.vsk", "-o", "-"), cwd=self.work,
                              env=self.env, stdout=slave, stderr=subprocess.PIPE, timeout=60)
        os.close(slave)
        os.close(master)
        self.assertEqual(proc.returncode, FAILED)
        self.assertIn(b"Standard output is a terminal; send it into a program or a file, or give "
                      b"-o a file name.", proc.stderr)
