from .support import *


class SlowMountTest(CliTestCase):
    """A mount whose statfs sleeps 20 seconds, as a dead network server's (the tests' FUSE file
    system), in the system's own mount table: a run beside it, or into it, waits for it a
    second at most."""

    BOUND = 5  # seconds a run may take here; the mount alone would hold it 20

    def setUp(self):
        super().setUp()
        self.skip_under_wine("a FUSE mount of the Linux host")
        program = os.environ.get("VESK_SLOW_STATFS_FS")
        if not program:
            self.skipTest("the test file system was not built: pkg-config found no fuse3 "
                          "(libfuse3-dev)")
        if os.geteuid() != 0:
            self.skipTest("mounting a FUSE file system for a test needs root")
        if not os.access("/dev/fuse", os.R_OK | os.W_OK):
            self.skipTest("there is no /dev/fuse to mount a FUSE file system with")
        self.env.pop("VESK_TEST_MOUNTINFO")  # /proc/self/mountinfo
        self.env["VESK_TEST_REMOVABLE_PLACES"] = os.path.join(self.tmp, "media")
        self.backing = os.path.join(self.tmp, "slow-backing")
        self.slow = os.path.join(self.tmp, "slow")
        os.mkdir(self.backing)
        os.mkdir(self.slow)
        server = subprocess.Popen(
            [program, self.backing, self.slow, "-f", "-o",
             "fsname=slow-statfs,subtype=slow-statfs-fs"],
            env=dict(os.environ, SLOW_STATFS_SECONDS="20"), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        # Killed, not asked to end: it would wait for its sleeping statfs first.
        self.addCleanup(subprocess.run, ["umount", "-l", self.slow], capture_output=True)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        until = time.monotonic() + 10
        while not self.mounted():
            if server.poll() is not None or time.monotonic() > until:
                self.skipTest("the FUSE file system could not be mounted here")
            time.sleep(0.02)
        # The fault is there for real: statfs on it does not come back in a second.
        asker = threading.Thread(target=self.statvfs_quietly, daemon=True)
        asker.start()
        asker.join(1)
        self.assertTrue(asker.is_alive(), "statfs on the slow mount answered at once")

    def mounted(self):
        with open("/proc/self/mountinfo") as table:
            return any(" %s " % self.slow in line and " fuse." in line for line in table)

    def statvfs_quietly(self):
        try:
            os.statvfs(self.slow)
        except OSError:
            pass  # the file system was killed under it

    def timed_run(self, *args):
        start = time.monotonic()
        result = self.run_cli(*args)
        seconds = time.monotonic() - start
        self.assertLess(seconds, self.BOUND, "vesk-cli %s took %.1f s: %r" %
                        (" ".join(args), seconds, result.stderr))
        return result

    def test_pack_and_unpack_beside_it_do_not_wait_for_it(self):
        data = data_of(10000, seed=21)
        self.write("data.bin", data)
        os.mkdir(self.path("out"))
        self.assertRun(self.timed_run("pack", "data.bin", "-o", "out/", "--size", "4K"), DONE)
        os.mkdir(self.path("moved"))
        os.rename(self.path("out/data.002"), self.path("moved/data.002"))
        # A piece missing: the removable disks are looked through, and it is not there.
        self.assertRun(self.timed_run("unpack", "out/data.vsk", "-o", "joined.bin",
                                      "--no-prompt"), FAILED, stderr_has=[b"data.002"])
        self.assertFalse(os.path.exists(self.path("joined.bin")))
        self.assertRun(self.timed_run("unpack", "out/data.vsk", "-o", "joined.bin", "--from",
                                      "moved", "--no-prompt"), DONE)
        self.assertEqual(self.read("joined.bin"), data)

    def test_pack_and_unpack_on_it_wait_for_its_room_a_second_at_most(self):
        data = data_of(10000, seed=22)
        self.write("data.bin", data)
        self.assertRun(self.timed_run("pack", "data.bin", "-o", self.slow + "/", "--size", "4K"),
                       DONE)
        self.assertEqual(sorted(os.listdir(self.backing)),
                         ["data.001", "data.002", "data.003", "data.vsk", "data.vsk.sha256"])
        self.assertRun(self.timed_run("unpack", os.path.join(self.slow, "data.vsk"), "-o",
                                      "joined.bin", "--no-prompt"), DONE)
        self.assertEqual(self.read("joined.bin"), data)
