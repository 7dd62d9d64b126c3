from .support import *


class OneRunTest(CliTestCase):
    """Two runs on one archive at once: the one that comes second stops before it writes, and
    what the first wrote is whole. The file layer's delay seam makes the first one slow."""

    SIZE = 8 << 20  # two pieces of 4 MiB, each written in four parts

    def setUp(self):
        super().setUp()
        self.first = data_of(self.SIZE, seed=1)
        self.second = data_of(self.SIZE, seed=2)
        self.write("first.bin", self.first)
        self.write("second.bin", self.second)

    def start_slow(self, *args, prefix=""):
        """Starts vesk-cli with every transfer slowed down; waits until a temporary of it (whose
        name begins with prefix, where another run writes beside it) has bytes and gives the
        process and that temporary's name."""
        env = dict(self.env, VESK_TEST_DELAY_PER_TRANSFER_US="20000")
        before = set(os.listdir(self.work))
        proc = subprocess.Popen(cli_command(*args, "--memory", "1"), cwd=self.work, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.addCleanup(lambda: proc.poll() is None or proc.communicate())
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and proc.poll() is None:
            for name in set(os.listdir(self.work)) - before:
                try:
                    if (PARTIAL in name and name.startswith(prefix)
                            and os.path.getsize(self.path(name)) > 0):
                        return proc, name
                except FileNotFoundError:
                    pass
            time.sleep(0.005)
        self.fail("no temporary of %r seen; it ended with %r" % (args, proc.poll()))

    def archive_files(self, base):
        return {name: self.read(name) for name in os.listdir(self.work)
                if name.startswith(base + ".")}

    def test_a_pack_over_an_archive_being_packed_is_refused_and_the_first_unpacks(self):
        slow, _ = self.start_slow("pack", "first.bin", "-o", "x.vsk", "--size", "4M")
        refused = self.run_cli("pack", "second.bin", "-o", "X.VSK", "--force", "--size", "4M")
        self.assertRun(refused, FAILED, stderr_has=[
            b"X.VSK: another Vesk run is writing this archive. Wait until that run has ended",
            b"Nothing was written."])
        # An unpack or a verify reads nothing of it meanwhile: the description may be the
        # earlier archive's, or not there yet.
        for command in ("unpack", "verify"):
            with self.subTest(command=command):
                self.assertRun(self.run_cli(command, "x.vsk"), FAILED, stderr_has=[
                    b"x.vsk: another Vesk run is writing this archive. Wait until that run has "
                    b"ended, then " + command.encode() + b" again."])
        # No output of theirs was begun: no temporary of first.bin, name by name.
        self.assertEqual([n for n in os.listdir(self.work) if "first.bin." in n], [])
        out, err = slow.communicate(timeout=120)
        self.assertEqual(slow.returncode, DONE, err)
        self.assertRun(self.run_cli("unpack", "x.vsk", "-o", "joined.bin"), DONE)
        self.assertEqual(self.read("joined.bin"), self.first)
        self.assertNoTemporaries()

    def test_a_pack_over_an_archive_being_unpacked_is_refused_and_the_join_is_whole(self):
        self.assertRun(self.run_cli("pack", "first.bin", "-o", "x.vsk", "--size", "4M"), DONE)
        archive = self.archive_files("x")
        slow, _ = self.start_slow("unpack", "x.vsk", "-o", "joined.bin")
        for args in (["pack", "second.bin", "-o", "x.vsk", "--force", "--size", "4M"],
                     ["pack", "second.bin", "-o", "x.vsk", "--force", "--size", "4M",
                      "--checksum"]):
            with self.subTest(args=args):
                self.assertRun(self.run_cli(*args), FAILED, stderr_has=[
                    b"x.vsk: another Vesk run is reading this archive"])
        # A second reader shares the archive with the first.
        self.assertRun(self.run_cli("list", "x.vsk"), DONE)
        out, err = slow.communicate(timeout=120)
        self.assertEqual(slow.returncode, DONE, err)
        self.assertEqual(self.read("joined.bin"), self.first)
        self.assertEqual(self.archive_files("x"), archive)
        self.assertNoTemporaries()
        # Once the unpack has ended, the pack goes.
        self.assertRun(self.run_cli("pack", "second.bin", "-o", "x.vsk", "--force",
                                    "--size", "4M"), DONE)

    @linux_only("SIGKILL")
    def test_a_killed_runs_temporary_is_removed_by_the_next_run_there_and_a_live_ones_kept(self):
        # Another run writes in the same folder meanwhile, to an archive of its own.
        live, held = self.start_slow("pack", "second.bin", "-o", "y.vsk", "--size", "4M",
                                     prefix=".y.")
        # The live run's next temporary is not this one's.
        killed, left = self.start_slow("pack", "first.bin", "-o", "x.vsk", "--size", "4M",
                                       prefix=".x.")
        killed.kill()
        killed.communicate(timeout=60)
        self.assertIn(left, os.listdir(self.work))  # nothing could remove it

        again = self.run_cli("pack", "first.bin", "-o", "x.vsk", "--force", "--size", "4M")
        self.assertRun(again, DONE, stderr_has=[
            ("vesk-cli: Removed %s, a temporary file left behind by an earlier run that was "
             "cut off (killed, or a power failure)." % left).encode()])
        self.assertNotIn(b" .y.", again.stderr)
        self.assertNotIn(left, os.listdir(self.work))
        # Had its temporary been taken, the live run could not give it its name.
        out, err = live.communicate(timeout=120)
        self.assertEqual(live.returncode, DONE, err)
        self.assertNoTemporaries()
        for description, data in (("x.vsk", self.first), ("y.vsk", self.second)):
            self.assertRun(self.run_cli("unpack", description, "-o", "joined.bin", "--force"),
                           DONE)
            self.assertEqual(self.read("joined.bin"), data)

    @linux_only("SIGKILL")
    def test_a_killed_unpacks_output_temporary_is_removed_by_the_next_unpack(self):
        self.assertRun(self.run_cli("pack", "first.bin", "-o", "x.vsk", "--size", "4M"), DONE)
        killed, left = self.start_slow("unpack", "x.vsk", "-o", "joined.bin")
        killed.kill()
        killed.communicate(timeout=60)
        self.assertEqual(self.temporaries(), [self.path(left)])
        again = self.run_cli("unpack", "x.vsk", "-o", "joined.bin")
        self.assertRun(again, DONE, stderr_has=[("Removed %s," % left).encode()])
        self.assertEqual(self.read("joined.bin"), self.first)
        self.assertNoTemporaries()
