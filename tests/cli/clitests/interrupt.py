from .support import *


@linux_only("signals are Linux's; Ctrl+C is a console's")
class InterruptTest(CliTestCase):
    """A signal mid-run removes the file being written and ends with 128 plus its number."""

    SIGNALS = [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129),
               (signal.SIGQUIT, 131)]
    SIZE = 256 << 20  # long enough to be caught while its pieces are written

    def setUp(self):
        super().setUp()
        with open(self.path("big.bin"), "wb") as f:  # sparse, but every byte is written out
            f.truncate(self.SIZE)
            f.seek(self.SIZE // 3)
            f.write(b"a few bytes that are not zero")

    def interrupt(self, args, growing, sig):
        """Starts vesk-cli, waits until a temporary whose name starts with growing has bytes,
        freezes the run there, sends sig and lets it go on; returns the exit status."""
        proc = subprocess.Popen(cli_command(*args), cwd=self.work, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        folder = self.work
        deadline = time.monotonic() + 60
        seen = None
        while seen is None and time.monotonic() < deadline and proc.poll() is None:
            for entry in os.scandir(folder):
                if entry.name.startswith(growing) and PARTIAL in entry.name:
                    try:
                        if entry.stat().st_size > 0:
                            seen = entry.path
                    except FileNotFoundError:
                        pass
            if seen is None:
                time.sleep(0.001)
        self.assertIsNotNone(seen, "no growing temporary seen; the run ended with %r"
                             % (proc.poll(),))
        proc.send_signal(signal.SIGSTOP)
        time.sleep(0.05)  # stopped for certain
        present = [e.name for e in os.scandir(folder) if PARTIAL in e.name]
        proc.send_signal(sig)
        proc.send_signal(signal.SIGCONT)
        out, err = proc.communicate(timeout=60)
        self.assertTrue(present, "the run was past its temporary when it was stopped")
        return proc.returncode, out, err

    def test_unpack_interrupted_keeps_the_earlier_output(self):
        self.assertRun(self.run_cli("pack", "--no-checksum", "big.bin", "--size", "64M", "-q"),
                                    DONE)
        pieces = self.tree()
        for sig, status in self.SIGNALS:
            with self.subTest(signal=sig):
                self.write("out.bin", b"the earlier output")
                os.chmod(self.path("out.bin"), 0o640)
                code, out, err = self.interrupt(
                    ["unpack", "big.vsk", "-o", "out.bin", "--force", "--memory", "1"],
                    ".out.bin" + PARTIAL, sig)
                self.assertEqual(code, status, err)
                self.assertEqual(out, b"")
                self.assertNotIn(b"Vesk Archive Unpacked", err)
                self.assertEqual(self.read("out.bin"), b"the earlier output")
                self.assertEqual(self.mode("out.bin"), 0o640)
                self.assertNoTemporaries()
                after = self.tree()
                del after["work/out.bin"]
                self.assertEqual(after, pieces)  # the pieces untouched

    def test_pack_interrupted_leaves_no_partial_piece_and_no_description(self):
        for sig, status in self.SIGNALS:
            with self.subTest(signal=sig):
                for name in os.listdir(self.work):
                    if name != "big.bin":
                        os.remove(self.path(name))
                code, out, err = self.interrupt(
                    ["pack", "--no-checksum", "big.bin", "--size", "32M", "--memory", "1"],
                     ".big.00", sig)
                self.assertEqual(code, status, err)
                self.assertEqual(out, b"")
                self.assertNoTemporaries()
                names = sorted(os.listdir(self.work))
                self.assertNotIn("big.vsk", names)
                # Whatever pieces were complete are whole: the first smaller by the room kept
                # for the description, the others their full 32 MiB.
                for name in names:
                    if name != "big.bin":
                        full = (32 << 20) - (512 if name == "big.001" else 0)
                        self.assertEqual(os.path.getsize(self.path(name)), full, name)
