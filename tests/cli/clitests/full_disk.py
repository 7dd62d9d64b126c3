from .support import *


class FullDiskTest(CliTestCase):
    """A disk that fills, and a file-size limit, end the run with nothing half written."""

    def setUp(self):
        super().setUp()
        self.data = data_of(200 * 1024)
        self.write("d.bin", self.data)

    def test_unpack_onto_a_full_disk(self):
        disk = self.mount_small_disk("small")
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "64K", "-q"), DONE)
        for earlier in [None, b"the earlier output, kept byte for byte"]:
            with self.subTest(earlier=earlier):
                extra = []
                if earlier:
                    self.write("small/out.bin", earlier)
                    extra = ["--force"]
                result = self.run_cli("unpack", "d.vsk", "-o", "small/out.bin", *extra)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"small/out.bin: " + DISK_FULL,
                    b"small/out.bin was kept as it was." if earlier
                    else b"Nothing was written: small/out.bin was not created.",
                    b"Errors Unpacking Vesk Archive"])
                self.assertEqual(os.listdir(disk), ["out.bin"] if earlier else [])
                if earlier:
                    self.assertEqual(self.read("small/out.bin"), earlier)

    def test_repacking_the_full_floppy_that_holds_the_earlier_archive(self):
        disk = self.mount_small_disk("floppy", size="1440k")
        old, new = data_of(1 << 20, seed=11), data_of(1 << 20, seed=12)
        self.write("old.bin", old)
        self.write("x", new)
        for extra, answers in [([], b""), (["--prompt"], b"\n\n")]:
            with self.subTest(extra=extra):
                self.assertRun(self.run_cli("pack", "old.bin", "-o", "floppy/x.vsk", "--size",
                                            "1M", "--no-include", "--force", "-q"), DONE)
                # The earlier piece counts as free, and it goes first: both do not fit.
                result = self.run_cli("pack", "x", "-o", "floppy/x.vsk", "--size", "1M",
                                      "--no-include", "--force", *extra, stdin=answers)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                self.assertEqual(sorted(os.listdir(disk)), ["x.001", "x.vsk", "x.vsk.sha256"])
                self.assertEqual(self.read("floppy/x.001"), new)
                self.assertRun(self.run_cli("unpack", "floppy/x.vsk", "-o", "joined", "--force"),
                               DONE)
                self.assertEqual(self.read("joined"), new)

    def test_the_earlier_floppy_archive_is_kept_unless_replacing_it_makes_room(self):
        disk = self.mount_small_disk("floppy", size="1440k")
        old = data_of(1 << 20, seed=11)
        self.write("old.bin", old)
        self.write("x", data_of(2 << 20, seed=12))
        self.assertRun(self.run_cli("pack", "old.bin", "-o", "floppy/x.vsk", "--size", "1M",
                                    "--no-include", "-q"), DONE)
        description = self.read("floppy/x.vsk")
        # Two pieces do not fit even without it: refused, the earlier archive whole.
        result = self.run_cli("pack", "x", "-o", "floppy/x.vsk", "--size", "1M", "--no-include",
                              "--force")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"floppy has room for 1,474,560 bytes, but the archive needs 2,105,344.",
            b"Nothing was written.", b"Error Creating Vesk Archive"])
        self.assertEqual(sorted(os.listdir(disk)), ["x.001", "x.vsk", "x.vsk.sha256"])
        self.assertEqual(self.read("floppy/x.001"), old)
        self.assertEqual(self.read("floppy/x.vsk"), description)
        # Written all the same: the earlier piece goes for the first, and the end says so.
        result = self.run_cli("pack", "x", "-o", "floppy/x.vsk", "--size", "1M", "--no-include",
                              "--force", "--ignore-space")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"vesk-cli: floppy/x.002: " + DISK_FULL,
            b"Piece floppy/x.001 is kept, but no description or checksum file was written: it "
            b"is no archive until the file is packed again. The earlier description "
            b"floppy/x.vsk and its checksum file floppy/x.vsk.sha256 were removed when the first "
            b"piece began, so that they cannot describe or judge a mix of old and new pieces. "
            b"The earlier floppy/x.001 was removed, not kept, before the new piece was "
            b"written: the disk had room for one copy only.", b"Error Creating Vesk Archive"])
        self.assertEqual(os.listdir(disk), ["x.001"])
        self.assertEqual(self.read("floppy/x.001"), data_of(2 << 20, seed=12)[:1 << 20])
        self.assertNoTemporaries()

    def test_an_output_with_room_for_one_copy_replaces_the_earlier_file_first(self):
        disk = self.mount_small_disk("floppy", size="1440k")
        data = data_of(1 << 20, seed=13)
        self.write("d.bin", data)
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "600000", "-q"), DONE)
        told = (b"vesk-cli: warning: floppy has room for one copy only: the earlier "
                b"floppy/out.bin goes first, before the pieces are joined.")
        self.write("floppy/out.bin", data_of(1 << 20, seed=14))
        result = self.run_cli("unpack", "d.vsk", "-o", "floppy/out.bin", "--force")
        self.assertRun(result, DONE, stderr_has=[told])
        self.assertEqual(self.read("floppy/out.bin"), data)
        # Room for both: nothing said, the earlier file replaced when the join is whole.
        self.write("floppy/out.bin", b"earlier")
        result = self.run_cli("unpack", "d.vsk", "-o", "floppy/out.bin", "--force")
        self.assertRun(result, DONE)
        self.assertNotIn(b"room for one copy", result.stderr)
        # A join that fails after the earlier file went says it was not kept.
        self.write("floppy/out.bin", data_of(1 << 20, seed=14))
        os.rename(self.path("d.002"), self.path("elsewhere.002"))
        result = self.run_cli("unpack", "d.vsk", "-o", "floppy/out.bin", "--force", "--no-prompt")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            told, b"Nothing was joined, and the earlier floppy/out.bin was removed, not kept: "
                  b"its disk had room for one copy only."])
        self.assertEqual(os.listdir(disk), [])

    def test_pack_onto_a_full_disk(self):
        disk = self.mount_small_disk("small")
        # The free space is looked at first: nothing is written.
        result = self.run_cli("pack", "--no-checksum", "d.bin", "-o", "small/d.vsk", "--size",
                              "16K")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"small has room for 65,536 bytes, but the archive needs 212,992.",
            b"give --ignore-space to write all the same", b"Nothing was written.",
            b"Error Creating Vesk Archive"])
        self.assertEqual(os.listdir(disk), [])
        # Told to write all the same, it fills the disk.
        result = self.run_cli("pack", "--no-checksum", "d.bin", "-o", "small/d.vsk", "--size",
                              "16K",
                              "--ignore-space")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b": " + DISK_FULL, b"are kept, but no description was written",
            b"Error Creating Vesk Archive"])
        names = sorted(os.listdir(disk))
        self.assertTrue(names, "some pieces fit on the disk")
        self.assertNotIn("d.vsk", names)
        self.assertFalse([n for n in names if PARTIAL in n])
        # Each piece kept is whole and in its place.
        first = 16 * 1024 - 512
        expected = [self.data[:first]] + [self.data[i:i + 16384]
                                          for i in range(first, len(self.data), 16384)]
        self.assertEqual(names, ["d.%03d" % k for k in range(1, len(names) + 1)])
        self.assertEqual(self.pieces("d", len(names), "small"), expected[:len(names)])
        if WINE:
            # The same disk as a drive of its own: its root is asked for its room.
            for name in names:
                os.remove(os.path.join(disk, name))
            drive = self.wine_drive(disk)
            for extra, said_text in [
                ([], [drive.encode() + b"\\ has room for 65,536 bytes, but the archive needs "
                      b"212,992.", b"Nothing was written."]),
                (["--ignore-space"], [drive.encode() + b"\\d.00", b": " + DISK_FULL,
                                      b"are kept, but no description was written"]),
            ]:
                with self.subTest(drive=drive, extra=extra):
                    result = self.run_cli("pack", "--no-checksum", "d.bin", "-o",
                                          drive + "\\d.vsk", "--size", "16K", *extra,
                                          as_shown=True)
                    self.assertRun(result, FAILED, stdout=b"", stderr_has=said_text)
                    self.assertNotIn("d.vsk", os.listdir(disk))
                    self.assertFalse([n for n in os.listdir(disk) if PARTIAL in n])

    @linux_only("a file-size limit (ulimit -f)")
    def test_a_file_size_limit_fails_the_write_as_a_full_disk_does(self):
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "100K"),
                       FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "-o", "arch/d.vsk",
                                    "--size", "100K", "-q"),
                       DONE)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

        for args, messages in [
            (["unpack", "arch/d.vsk", "-o", "out.bin"],
             [b"out.bin: File too large", b"Nothing was written: out.bin was not created.",
              b"Errors Unpacking Vesk Archive"]),
            (["pack", "--no-checksum", "d.bin", "-o", "again.vsk", "--size", "100K"],
             [b"again.001: File too large", b"Nothing was written.",
              b"Error Creating Vesk Archive"]),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                result = self.run_cli(*args, limit=limit)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=messages)
                self.assertEqual(self.tree(), before)
