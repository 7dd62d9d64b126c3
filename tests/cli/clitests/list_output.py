from .support import *


class ListOutputTest(CliTestCase):
    def test_standard_output_that_cannot_be_written_is_said(self):
        self.write("many.vsk", text_description(1001, b"big.bin"))
        self.write("one.vsk", binary_description(1, b"x"))
        for name in ["many.vsk", "one.vsk"]:
            with self.subTest(name=name):
                # Only written through this redirection; /dev/full itself is never replaced.
                with open("/dev/full", "wb") as full:
                    result = subprocess.run(cli_command("list", name), cwd=self.work, env=self.env,
                                            stdout=full, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, FAILED)
                self.assertEqual(result.stderr, b"vesk-cli: standard output: No space left on "
                                                b"device; the list could not be written in full.\n")

    @linux_only("Windows has no SIGPIPE")
    def test_a_reader_that_stops_early_ends_the_list_quietly(self):
        self.write("many.vsk", text_description(65535, b"big.bin"))
        proc = subprocess.Popen(cli_command("list", "many.vsk"), cwd=self.work, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.stdout.readline(), b"big.bin\tVesked File\n")
        proc.stdout.close()
        err = proc.stderr.read()
        proc.stderr.close()
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, -signal.SIGPIPE)
        self.assertEqual(err, b"")
