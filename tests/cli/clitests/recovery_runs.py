"""pack --recovery N and unpack with lost disks: the recovery disks written by the pack run,
the join that gives up a lost piece and rebuilds it from them."""
from .support import *

SIZE = 64 * 1024
CLUSTER = 512


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


class RecoveryRunTest(CliTestCase):
    """Each disk's files in a folder of its own: disk1 holds piece 1, the description, the
    checksum file and the set's index; diskK piece K; recR recovery volume R with the
    description and the checksum file beside it."""

    def setUp(self):
        super().setUp()
        self.data = data_of(300000, seed=7)
        self.write("d.bin", self.data)

    def pack(self, n, *extra):
        os.mkdir(self.path("arch"))
        result = self.run_cli("pack", "d.bin", "-o", "arch/d.vsk", "--size", str(SIZE),
                              "--cluster", str(CLUSTER), "--recovery", str(n), *extra)
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        return result

    def files(self):
        return sorted(os.listdir(self.path("arch")))

    def lay_out_disks(self):
        names = self.files()
        pieces = [name for name in names if name.startswith("d.0")]
        volumes = [name for name in names if ".vol" in name]
        disks = {"disk%d" % k: [piece] for k, piece in enumerate(pieces, 1)}
        disks["disk1"] += ["d.vsk", "d.vsk.sha256", "d.vsk.par2"]
        for r, volume in enumerate(volumes, 1):
            disks["rec%d" % r] = [volume, "d.vsk", "d.vsk.sha256"]
        for disk, files in disks.items():
            os.mkdir(self.path(disk))
            for name in files:
                shutil.copy(self.path("arch/" + name), self.path(disk + "/" + name))
        return disks

    def unpack_from(self, left, *extra):
        """unpack --rebuild with the description of the first disk left that has one and
        every other disk left given with --from."""
        first = next(d for d in sorted(left) if os.path.exists(self.path(d + "/d.vsk")))
        args = ["unpack", first + "/d.vsk", "-o", "out.bin", "--rebuild", "--no-prompt"]
        for disk in sorted(left):
            if disk != first:
                args += ["--from", disk]
        return self.run_cli(*args, *extra)

    def assertNothingOfTheOutput(self):
        self.assertFalse(os.path.exists(self.path("out.bin")))
        self.assertEqual([name for name in os.listdir(self.work) if "vesk-rebuild" in name], [])
        self.assertNoTemporaries()

    def test_pack_says_its_plan_and_every_disk_holds_its_files(self):
        for n in (1, 2, 3):
            with self.subTest(n=n):
                shutil.rmtree(self.path("arch"), ignore_errors=True)
                # Recovery writes the checksum file whatever --no-checksum says.
                result = self.pack(n, "--no-checksum")
                names = self.files()
                pieces = [name for name in names if name.startswith("d.0")]
                self.assertEqual([name for name in names if ".vol" in name],
                                 ["d.vsk.vol%d+1.par2" % r for r in range(n)])
                self.assertIn("d.vsk.sha256", names)
                self.assertIn("d.vsk.par2", names)
                size = {name: os.path.getsize(self.path("arch/" + name)) for name in names}
                piece = size["d.002"]
                disks = b"" if n == 1 else b"s"
                self.assertIn(b"With %d recovery disk%s: pieces of %s bytes, %d disks in all "
                              b"(%d pieces and %d recovery disk%s)."
                              % (n, disks, "{:,}".format(piece).encode(), len(pieces) + n,
                                 len(pieces), n, disks), result.stderr)
                self.assertGreater(piece, SIZE * 0.9)
                used = lambda *files: sum(round_up(size[f], CLUSTER) for f in files)
                self.assertLessEqual(used("d.001", "d.vsk", "d.vsk.sha256", "d.vsk.par2"), SIZE)
                for name in pieces:
                    self.assertLessEqual(used(name), SIZE)
                for r in range(n):
                    self.assertLessEqual(used("d.vsk.vol%d+1.par2" % r, "d.vsk", "d.vsk.sha256"),
                                         SIZE)
                checked = subprocess.run(["par2", "verify", "d.vsk.par2"], cwd=self.path("arch"),
                                         capture_output=True)
                self.assertEqual(checked.returncode, 0, checked.stdout)
                self.assertIn(b"All files are correct", checked.stdout)
                self.assertNoTemporaries()

    def test_any_n_lost_disks_rebuilt_by_unpack_and_by_par2(self):
        for n in (1, 2, 3):
            for entry in os.listdir(self.work):
                if entry != "d.bin":
                    remove(self.path(entry))
            self.pack(n)
            originals = {name: self.read("arch/" + name) for name in self.files()}
            disks = self.lay_out_disks()
            for lost in itertools.combinations(sorted(disks), n):
                with self.subTest(n=n, lost=lost):
                    for name in ("out.bin", "all"):
                        remove(self.path(name))
                    left = [d for d in disks if d not in lost]
                    for disk in lost:
                        os.rename(self.path(disk), self.path("gone-" + disk))
                    try:
                        result = self.unpack_from(left)
                        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                        self.assertEqual(self.read("out.bin"), self.data)
                        self.assertEqual([e for e in os.listdir(self.work)
                                          if "vesk-rebuild" in e], [])
                        # par2 from what the disks left hold, in one folder.
                        os.mkdir(self.path("all"))
                        for disk in left:
                            for name in os.listdir(self.path(disk)):
                                shutil.copy(self.path(disk + "/" + name),
                                            self.path("all/" + name))
                        start = sorted(f for f in os.listdir(self.path("all"))
                                       if f.endswith(".par2"))[0]
                        repaired = subprocess.run(["par2", "r", start], cwd=self.path("all"),
                                                  capture_output=True)
                        self.assertEqual(repaired.returncode, 0, repaired.stdout)
                        for name, data in originals.items():
                            if name.startswith("d.0"):
                                self.assertEqual(self.read("all/" + name), data, name)
                    finally:
                        for disk in lost:
                            os.rename(self.path("gone-" + disk), self.path(disk))

    def test_a_damaged_piece_given_up_is_rebuilt(self):
        self.pack(1)
        disks = self.lay_out_disks()
        flip_byte(self.path("disk3/d.003"), 1000)
        result = self.unpack_from(disks)
        self.assertRun(result, DONE, stderr_has=[b"d.003", b"Rebuilding d.003"])
        self.assertEqual(self.read("out.bin"), self.data)

    @linux_only("a small tmpfs for the output")
    def test_the_rebuild_takes_no_more_room_than_the_output(self):
        """The output's disk holds the output and a little more, too little for a copy of the
        pieces joined beside it: the lost piece is rebuilt from the output read back."""
        self.pack(1)
        disks = self.lay_out_disks()
        shutil.rmtree(self.path("disk3"))
        # 80 pages of 4 KiB: the output takes 74; the pieces joined again would take 58 more.
        disk = self.mount_small_disk("small", "320k")
        first = "disk1/d.vsk"
        args = ["unpack", first, "-o", "small/out.bin", "--rebuild", "--no-prompt"]
        for name in sorted(disks):
            if name not in ("disk1", "disk3"):
                args += ["--from", name]
        result = self.run_cli(*args)
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n",
                       stderr_has=[b"Rebuilding d.003 from the recovery data into its place in "
                                   b"small/out.bin, from the pieces joined there: no more room "
                                   b"is taken than the output's."])
        self.assertEqual(self.read("small/out.bin"), self.data)
        self.assertEqual(os.listdir(disk), ["out.bin"])
        self.assertNoTemporaries()

    def test_one_loss_more_than_recovery_disks_is_refused_naming_what_is_missing(self):
        for n, lost, named in [(1, ["disk2", "disk4"], b"2 pieces are lost (d.002, d.004) and "
                                b"only 1 recovery volume was found: 1 more needed"),
                               (2, ["disk1", "rec1", "disk5"], b"2 pieces are lost (d.001, "
                                b"d.005) and only 1 recovery volume was found: 1 more needed")]:
            with self.subTest(n=n, lost=lost):
                for entry in os.listdir(self.work):
                    if entry != "d.bin":
                        remove(self.path(entry))
                self.pack(n)
                disks = self.lay_out_disks()
                for disk in lost:
                    shutil.rmtree(self.path(disk))
                result = self.unpack_from([d for d in disks if d not in lost])
                self.assertRun(result, FAILED, stdout=b"",
                               stderr_has=[named, b"Errors Unpacking Vesk Archive"])
                self.assertNothingOfTheOutput()

    def test_without_rebuild_a_lost_piece_is_not_found_as_before(self):
        self.pack(1)
        disks = self.lay_out_disks()
        shutil.rmtree(self.path("disk2"))
        result = self.run_cli("unpack", "disk1/d.vsk", "-o", "out.bin", "--no-prompt",
                              *[a for d in sorted(disks) if d not in ("disk1", "disk2")
                                for a in ("--from", d)])
        self.assertRun(result, FAILED, stderr_has=[b"Piece d.002 not found"])
        self.assertNothingOfTheOutput()

    @linux_only("questions on a terminal (a pty); a Wine console's are in WindowsConsoleTest")
    def test_r_at_the_question_gives_the_piece_up_and_the_recovery_disk_is_asked_for(self):
        self.pack(1)
        disks = self.lay_out_disks()
        shutil.rmtree(self.path("disk2"))
        session = PtySession(self, ["unpack", "disk1/d.vsk", "-o", "out.bin"], self.work)
        piece = b"d.%03d"
        session.expect(b"Pathname for Vesk Archive: " + piece % 2)
        session.expect(b"r if the piece is lost, or q to cancel): ")
        session.send(b"r\r")
        for k in range(3, len([d for d in disks if d.startswith("disk")]) + 1):
            session.expect(b"Pathname for Vesk Archive: " + piece % k)
            session.expect(b"cancel): ")
            session.send(b"disk%d\r" % k)
        session.expect(b"Insert Recovery Disk or Enter\r\nPathname for 1 more recovery volume "
                       b"(0 found) to rebuild 1 piece")
        session.expect(b"cancel): ")
        session.send(b"rec1\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out.bin"), self.data)

    def test_prompt_asks_for_the_recovery_disks_in_order(self):
        os.mkdir(self.path("arch"))
        result = self.run_cli("pack", "d.bin", "-o", "arch/d.vsk", "--size", str(SIZE),
                              "--recovery", "3", "--prompt", stdin=b"\n" * 20)
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        pieces = [name for name in self.files() if name.startswith("d.0")]
        asked = [b"This will be Disk %d\n" % k for k in range(1, len(pieces) + 1)]
        asked += [b"Insert Disk 1 Again to Continue."]
        asked += [b"Insert Recovery Disk %d of 3." % r for r in (1, 2, 3)]
        position = 0
        for text in asked:
            found = result.stderr.find(text, position)
            self.assertGreaterEqual(found, 0, (text, result.stderr))
            position = found + len(text)
        self.assertNotIn(b"Recovery Disk 4", result.stderr)
        self.assertEqual([name for name in self.files() if ".par2" in name],
                         ["d.vsk.par2", "d.vsk.vol0+1.par2", "d.vsk.vol1+1.par2",
                          "d.vsk.vol2+1.par2"])
        # The volumes were made beside the source, and moved onto their disks.
        self.assertEqual(sorted(os.listdir(self.work)), ["arch", "d.bin"])
        checked = subprocess.run(["par2", "verify", "d.vsk.par2"], cwd=self.path("arch"),
                                 capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stdout)

    def test_recovery_refused_before_anything_is_written(self):
        with open(self.path("big.bin"), "wb") as big:
            big.truncate(600 * 1024 ** 3)  # sparse: 38,400 pieces of 16M
        for args, status, said in [
            (["d.bin", "--recovery", "4"], USAGE,
             b"--recovery takes 0 to 3: with more, PAR 2.0 cannot rebuild every choice of lost "
             b"disks"),
            (["big.bin", "--size", "16M", "--recovery", "1"], FAILED,
             b"and a PAR 2.0 recovery set takes at most 32,768: choose a larger disk size. "
             b"Nothing was written."),
            (["-", "--name", "x.bin", "--recovery", "1"], FAILED, b"standard input cannot give"),
        ]:
            with self.subTest(args=args):
                result = self.run_cli("pack", *args, "-o", "x.vsk")
                self.assertRun(result, status, stdout=b"", stderr_has=[said])
                self.assertEqual(sorted(os.listdir(self.work)), ["big.bin", "d.bin"])
