from .support import *


@unittest.skipUnless(WINE, "the Windows build under Wine: cli_test.py --wine VESK_CLI_EXE")
class WindowsDrivesTest(CliTestCase):
    """Disks in a removable drive A: of the Wine prefix (Wine takes A: for a floppy drive):
    each disk a folder on a shelf with a serial number and a label of its own, put in by
    pointing A: at it and starting Wine's server again, which reads the drives and their
    serial numbers when it starts. A fixed drive beside it is never searched. (A disk swapped
    during a run is tested on Linux, with a mount table of the test's own.)"""

    def setUp(self):
        super().setUp()
        self.drive = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "a:")
        if os.path.lexists(self.drive):
            self.skipTest("drive A: of the Wine prefix is taken")
        self.addCleanup(self.restart_wine)
        self.addCleanup(self.take_out)
        self.data = data_of(5000, seed=10)
        self.write("data.bin", self.data)
        os.mkdir(self.path("disk1"))
        self.assertRun(self.run_cli("pack", "data.bin", "-o", "disk1/", "--size", "2K", "-q"),
                       DONE)
        for serial, label in enumerate(("EMPTY", "STICK2", "STICK3"), start=0x1a2b0001):
            self.write("shelf/%s/.windows-serial" % label, b"%08x\n" % serial)
            self.write("shelf/%s/.windows-label" % label, label.encode() + b"\n")

    def put_in(self, label):
        self.take_out()
        os.symlink(self.path("shelf/" + label), self.drive)
        self.restart_wine()

    def restart_wine(self):
        """A new Wine server for the prefix, one that stays up as scripts/windows.sh keeps it,
        and Wine started once: the services that first start brings up keep its output open,
        which must not be a pipe a test reads to its end."""
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, env=self.env)
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        subprocess.run(["wineserver", "-p"], **quiet)
        subprocess.run([WINE, "cmd", "/c", "exit"], timeout=120, **quiet)

    def take_out(self):
        if os.path.lexists(self.drive):
            os.remove(self.drive)

    def move(self, piece, to):
        os.rename(self.path("disk1/" + piece), self.path(to + "/" + piece))

    def test_missing_pieces_are_found_on_the_removable_drive_only(self):
        self.move("data.002", "shelf/STICK2")
        self.move("data.003", "shelf/EMPTY")
        fixed = self.wine_drive(self.path("shelf/EMPTY"))  # a fixed drive of the same files
        self.put_in("STICK2")
        result = self.shown("unpack", "disk1\\data.vsk", "-o", "joined.bin")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"Piece data.002 found on A:\\ matches its checksum in disk1\\data.vsk.sha256; it "
            b"was joined from there.",
            b"Piece data.003 not found (looked in disk1, and on the 1 removable disk mounted); "
            b"give its directory with --from."])
        self.assertNotIn(fixed.encode(), result.stderr)
        self.assertEqual(os.listdir(self.work), ["data.bin", "disk1", "shelf"])
        os.rename(self.path("shelf/EMPTY/data.003"), self.path("shelf/STICK2/data.003"))
        self.assertRun(self.shown("unpack", "disk1\\data.vsk", "-o", "joined.bin"), DONE,
                       stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("joined.bin"), self.data)

    def shown(self, *args, **kwargs):
        return self.run_cli(*args, as_shown=True, **kwargs)
