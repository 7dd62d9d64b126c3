from .support import *


@linux_only("disks made up in a mount table of the test's own")
class VolumeSearchTest(CliTestCase):
    """unpack looks for a missing piece on the removable disks mounted, and on a terminal
    watches for one put in while it asks."""

    def setUp(self):
        super().setUp()
        self.data = data_of(5000, seed=9)
        self.write("data.bin", self.data)
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K",
                                    "--no-include", "-q"),
                       DONE)
        self.volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))

    def pieces_onto(self, layout):
        """layout: label or folder for the description and each piece, with the folder below."""
        for (name, (label, rel)) in zip(["data.vsk", "data.001", "data.002", "data.003"],
                                        layout):
            where = os.path.join(self.volumes.at(label) if label in self.volumes.disks
                                 else self.path(label), rel)
            os.makedirs(where, exist_ok=True)
            shutil.copy(self.path(name), os.path.join(where, name))

    def test_missing_pieces_are_found_on_the_removable_disks(self):
        """With the checksum file a copy found there is proven and joined; without it nothing
        shows it is this archive's, so it is not used and the run names where it lies."""
        self.assertRun(self.run_cli("pack", "data.bin", "--size", "2K", "--no-include", "-q",
                                    "--force", "--checksum"), DONE)
        v = self.volumes
        for label in ("STICK1", "STICK2", "STICK3"):
            v.disk(label)
        v.disk("FIXED", at=os.path.join(v.root, "srv/fixed"))  # mounted, but not removable
        v.plug("STICK1", "STICK2", "STICK3", "FIXED")
        folder = lambda label, rel="": os.path.join(v.at(label), rel).rstrip("/").encode()
        home, root = folder("STICK1", "photos"), folder("STICK1")  # where each description is

        def found(k, at, where):
            return (b"Piece data.%03d found on %s matches its checksum in %s/data.vsk.sha256; it "
                    b"was joined from there." % (k, where, at))

        def seen(k, tried, where):
            return (b"Piece data.%03d not found (looked in %s). A file data.%03d lies on %s, but "
                    b"without a checksum file nothing shows it is this archive's piece and not "
                    b"an older archive's of the same name and length, so it was not used; if it "
                    b"is this archive's, give --from %s." % (k, tried, k, where, where))

        for layout, extra, status, said, unsaid, failing in [
            # the same folder below each disk as the previous piece's, or the disk's root
            ([("STICK1", "photos"), ("STICK1", "photos"), ("STICK2", "photos"),
              ("STICK3", "")], [], DONE,
             [found(2, home, folder("STICK2", "photos")), found(3, home, folder("STICK3"))], [],
             seen(2, home, folder("STICK2", "photos"))),
            # --from is looked in first
            ([("STICK1", ""), ("STICK1", ""), ("copy", ""), ("STICK3", "")],
             ["--from", "copy"], DONE, [found(3, root, folder("STICK3"))], [b"data.002 found"],
             seen(3, root + b", copy", folder("STICK3"))),
            # a disk that is not removable is not looked at
            ([("STICK1", ""), ("STICK1", ""), ("STICK2", ""), ("FIXED", "")], [], FAILED,
             [found(2, root, folder("STICK2")), b"Piece data.003 not found (looked in %s, and "
              b"on the 3 removable disks mounted); give its directory with --from." % root],
             [b"data.003 found"], seen(2, root, folder("STICK2"))),
        ]:
            for checksums in (True, False):
                with self.subTest(layout=layout, checksums=checksums):
                    for label in ("STICK1", "STICK2", "STICK3", "FIXED"):
                        shutil.rmtree(v.at(label))
                        os.mkdir(v.at(label))
                    shutil.rmtree(self.path("copy"), ignore_errors=True)
                    self.pieces_onto(layout)
                    if checksums:
                        shutil.copy(self.path("data.vsk.sha256"),
                                    os.path.join(v.at(*layout[0]), "data.vsk.sha256"))
                    before = self.tree()
                    result = self.run_cli("unpack", os.path.join(v.at(*layout[0]), "data.vsk"),
                                          "-o", "joined.bin", *extra)
                    if checksums:
                        self.assertRun(result, status, stderr_has=said)
                        for text in unsaid:
                            self.assertNotIn(text, result.stderr)
                        if status == DONE:
                            self.assertEqual(self.read("joined.bin"), self.data)
                            os.remove(self.path("joined.bin"))
                        else:
                            self.assertEqual(self.tree(), before)
                    else:
                        self.assertRun(result, FAILED, stderr_has=[
                            failing, b"Nothing was written: joined.bin was not created."])
                        self.assertNotIn(b"found on", result.stderr)
                        self.assertEqual(self.tree(), before)

    def test_on_a_terminal_a_disk_put_in_while_it_asks_is_found(self):
        v = self.volumes
        for label in ("STICK1", "STICK2", "STICK3", "EMPTY"):
            v.disk(label)
        self.pieces_onto([("STICK1", "photos"), ("STICK1", "photos"), ("STICK2", "photos"),
                          ("STICK3", "")])
        v.plug("STICK1")
        session = PtySession(self, ["unpack", v.at("STICK1", "photos/data.vsk"), "-o",
                                    "joined.bin"], self.work)
        session.expect(b"Pathname for Vesk Archive: data.002")
        session.expect(b"cancel): ")
        v.plug("EMPTY")  # a disk without the piece
        v.plug("STICK2")
        folder = v.at("STICK2", "photos").encode()
        session.expect(b"Insert the disk with data.002 \xe2\x80\x94 found on " + folder +
                       b", Enter to use it")
        session.expect(b"[" + folder + b"] (Enter to use it, a directory, or q to cancel): ")
        session.send(b"\r")
        session.expect(b"Pathname for Vesk Archive: data.003")
        session.expect(b"cancel): ")
        v.unplug("STICK2")
        v.plug("STICK3")
        session.expect(b"Insert the disk with data.003 \xe2\x80\x94 found on " +
                       v.at("STICK3").encode() + b", Enter to use it")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertNotIn(v.at("EMPTY").encode(), session.seen)
        self.assertEqual(self.read("joined.bin"), self.data)
