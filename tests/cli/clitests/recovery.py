"""protect, repair and verify with recovery volumes."""
from .support import *


class RecoveryTest(CliTestCase):
    """protect, repair and verify with recovery volumes in the PAR 2.0 format: each disk's
    files in a folder of its own, lost disks rebuilt byte for byte by vesk-cli repair and by
    par2 repair from what is left."""

    PIECES = 4

    def setUp(self):
        super().setUp()
        self.data = data_of(7000, seed=25)
        self.write("d.bin", self.data)
        os.mkdir(self.path("arch"))

    def pack(self, *extra):
        self.assertRun(self.run_cli("pack", "d.bin", "-o", "arch/d.vsk", "--size", "2K", "-q",
                                    *extra), DONE)
        self.originals = {name: self.read("arch/" + name) for name in os.listdir(self.path("arch"))
                          if name.startswith("d.0")}
        self.assertEqual(len(self.originals), self.PIECES)

    def protect(self, n):
        result = self.run_cli("protect", "arch/d.vsk", "--recovery", str(n))
        self.assertRun(result, DONE)
        return result

    def lay_out_disks(self, n):
        """disk1 ... disk4: a piece each, the first with the description, the checksum file
        and the index; rec1 ... recN: a volume each with the description and the checksum
        file. Gives the disks' names."""
        volumes = sorted(v for v in os.listdir(self.path("arch")) if ".vol" in v)
        self.assertEqual(len(volumes), n)
        disks = {}
        for k in range(1, self.PIECES + 1):
            disks["disk%d" % k] = ["d.%03d" % k]
        disks["disk1"] += ["d.vsk", "d.vsk.sha256", "d.vsk.par2"]
        for r, volume in enumerate(volumes, 1):
            disks["rec%d" % r] = [volume, "d.vsk", "d.vsk.sha256"]
        for disk, names in disks.items():
            os.mkdir(self.path(disk))
            for name in names:
                shutil.copy(self.path("arch/" + name), self.path(disk + "/" + name))
        return disks

    def assertPiecesAsPacked(self, folder):
        for name, data in self.originals.items():
            self.assertEqual(self.read(folder + "/" + name), data, name)

    def losses(self):
        """(what, N, disks lost, damage to what is left) for the table."""
        table = [("disk %d lost" % k, 1, ["disk%d" % k], None)
                 for k in range(2, self.PIECES + 1)]
        table.append(("the description's disk lost", 1, ["disk1"], None))
        table.append(("a recovery disk and a data disk lost", 2, ["rec1", "disk3"], None))
        every = ["disk%d" % k for k in range(1, self.PIECES + 1)] + ["rec1", "rec2"]
        table += [("%s and %s lost" % pair, 2, list(pair), None)
                  for pair in itertools.combinations(every, 2)]
        table.append(("a byte changed mid-piece", 1, [], ("flip", "disk2/d.002")))
        table.append(("a piece cut short", 1, [], ("cut", "disk3/d.003")))
        return table

    def damage(self, how):
        kind, rel = how
        data = bytearray(self.read(rel))
        if kind == "flip":
            data[len(data) // 2] ^= 0x10
        else:
            del data[-300:]
        self.write(rel, bytes(data))

    def test_protected_archive_passes_par2_verify(self):
        if shutil.which("par2") is None:
            self.skipTest("par2 is not installed")
        self.pack()
        for n in (1, 2, 3):
            with self.subTest(n=n):
                result = self.protect(n)
                volumes = ", ".join("d.vsk.vol%d+1.par2" % r for r in range(n))
                self.assertIn(b"Recovery data written: d.vsk.par2 and %d volume" % n,
                              result.stdout)
                self.assertIn(volumes.encode(), result.stdout)
                names = sorted(os.listdir(self.path("arch")))
                self.assertEqual([v for v in names if ".vol" in v],
                                 ["d.vsk.vol%d+1.par2" % r for r in range(n)])
                checked = subprocess.run(["par2", "verify", "d.vsk.par2"],
                                         cwd=self.path("arch"), capture_output=True)
                self.assertEqual(checked.returncode, 0, checked.stdout)
                self.assertIn(b"All files are correct", checked.stdout)
        self.assertNoTemporaries()

    def test_losses_rebuilt_by_vesk_cli_and_by_par2(self):
        have_par2 = shutil.which("par2") is not None
        self.pack()
        packed = dict(self.originals)
        protected = {}
        for n in (1, 2):
            self.protect(n)
            protected[n] = {name: self.read("arch/" + name)
                            for name in os.listdir(self.path("arch"))}
        for what, n, lost, how in self.losses():
            with self.subTest(what=what):
                for entry in os.listdir(self.work):
                    if entry.startswith(("disk", "rec", "all")):
                        shutil.rmtree(self.path(entry))
                for name, data in protected[n].items():
                    self.write("arch/" + name, data)
                for name in [v for v in os.listdir(self.path("arch"))
                             if ".vol" in v and v not in protected[n]]:
                    os.remove(self.path("arch/" + name))
                disks = self.lay_out_disks(n)
                for disk in lost:
                    shutil.rmtree(self.path(disk))
                if how:
                    self.damage(how)
                left = [d for d in disks if d not in lost]
                # Vesk: the description from the first disk left that has one, the other
                # disks given with --from, the pieces rebuilt into a folder of their own.
                home = next(d for d in left if "d.vsk" in disks[d])
                os.mkdir(self.path("all-vesk"))
                from_args = []
                for disk in left:
                    if disk != home:
                        from_args += ["--from", disk]
                result = self.run_cli("repair", home + "/d.vsk", *from_args, "-o", "all-vesk")
                broken = {names[0] for d, names in disks.items()
                          if d in lost and d.startswith("disk")}
                if how:
                    broken.add(os.path.basename(how[1]))
                self.assertRun(result, DONE, stdout_has=[
                    b"Rebuilt " if broken else b"Every piece is good: there is nothing to repair."])
                rebuilt = sorted(os.listdir(self.path("all-vesk")))
                for name in rebuilt:
                    self.assertEqual(self.read("all-vesk/" + name), packed[name], name)
                self.assertEqual(set(rebuilt), broken)
                self.assertNoTemporaries()
                if not have_par2:
                    continue
                # par2: every file left copied into one folder, as a user would.
                os.mkdir(self.path("all-par2"))
                for disk in left:
                    for name in os.listdir(self.path(disk)):
                        shutil.copy(self.path(disk + "/" + name), self.path("all-par2/" + name))
                index = next(name for name in sorted(os.listdir(self.path("all-par2")))
                             if name.endswith(".par2"))
                repaired = subprocess.run(["par2", "repair", index], cwd=self.path("all-par2"),
                                          capture_output=True)
                self.assertEqual(repaired.returncode, 0, repaired.stdout)
                self.assertPiecesAsPacked("all-par2")

    def test_one_loss_too_many_is_refused_naming_what_is_missing(self):
        self.pack()
        self.protect(1)
        os.remove(self.path("arch/d.002"))
        os.remove(self.path("arch/d.004"))
        before = self.tree()
        result = self.run_cli("repair", "arch/d.vsk")
        self.assertRun(result, FAILED)
        self.assertEqual(result.stderr,
                         b"vesk-cli: 2 slices lost (missing: d.002, d.004) and only 1 recovery "
                         b"slices found: too few to rebuild them. No piece was rebuilt.\n")
        self.assertEqual(self.tree(), before)
        # verify says the same, piece by piece, and still fails.
        result = self.run_cli("verify", "arch/d.vsk")
        self.assertRun(result, FAILED)
        self.assertEqual(result.stdout,
                         b"d.001: ok\nd.002: missing\nd.003: ok\nd.004: missing\n"
                         b"recovery: 2 pieces missing, 1 recovery slice here: not repairable, "
                         b"1 more needed\n")

    def test_verify_says_whether_the_recovery_data_here_is_enough(self):
        self.pack()
        self.protect(2)
        os.remove(self.path("arch/d.001"))
        flip_byte(self.path("arch/d.003"), 100)
        result = self.run_cli("verify", "arch/d.vsk")
        self.assertRun(result, FAILED)
        self.assertEqual(result.stdout,
                         b"d.001: missing\nd.002: ok\nd.003: damaged (arch/d.003 does not "
                         b"match its checksum: damaged, or a piece of another archive)\n"
                         b"d.004: ok\n"
                         b"recovery: 1 piece missing, 1 piece damaged, 2 recovery slices here: "
                         b"repairable\n")
        self.assertIn(b"Give the folder of a good copy of each with --from, or rebuild them "
                      b"with vesk-cli repair.", result.stderr)
        # Rebuilt in place: the damaged copy replaced once its rebuilt one checked out.
        self.assertRun(self.run_cli("repair", "arch/d.vsk", "-q"), DONE, stdout=b"")
        self.assertPiecesAsPacked("arch")
        self.assertRun(self.run_cli("verify", "arch/d.vsk"), DONE)
        self.assertRun(self.run_cli("repair", "arch/d.vsk"), DONE,
                       stdout=b"Every piece is good: there is nothing to repair.\n")
        self.assertRun(self.run_cli("unpack", "arch/d.vsk", "-o", "joined.bin", "-q"), DONE)
        self.assertEqual(self.read("joined.bin"), self.data)

    def test_protect_checks_the_pieces_and_writes_a_missing_checksum_file(self):
        self.pack("--no-checksum")
        self.assertFalse(os.path.exists(self.path("arch/d.vsk.sha256")))
        result = self.protect(1)
        self.assertIn(b"Wrote the checksum file arch/d.vsk.sha256.", result.stderr)
        self.assertEqual(self.read("arch/d.vsk.sha256"),
                         sha256sum(self.path("arch"), *sorted(self.originals)))
        # A damaged piece is not taken into a set: nothing is written.
        for name in os.listdir(self.path("arch")):
            if name.endswith(".par2"):
                os.remove(self.path("arch/" + name))
        flip_byte(self.path("arch/d.002"), 5)
        before = self.tree()
        result = self.run_cli("protect", "arch/d.vsk", "--recovery", "2")
        self.assertRun(result, FAILED)
        self.assertEqual(result.stderr,
                         b"vesk-cli: arch/d.002: the piece does not match its checksum\n"
                         b"No recovery data was written.\n")
        self.assertEqual(self.tree(), before)
        self.assertNoTemporaries()

    def test_recovery_counts_outside_one_to_three_are_usage_errors(self):
        self.pack()
        before = self.tree()
        for args, said_ in [
                (["--recovery", "4"], b"--recovery takes 1, 2 or 3: with more, PAR 2.0 cannot "
                                      b"rebuild every choice of lost disks"),
                (["--recovery", "0"], b"--recovery takes 1, 2 or 3"),
                ([], b"protect needs --recovery N: how many recovery disks to make (1, 2 or 3)")]:
            with self.subTest(args=args):
                result = self.run_cli("protect", "arch/d.vsk", *args)
                self.assertRun(result, USAGE, stderr_has=[said_])
        self.assertEqual(self.tree(), before)
