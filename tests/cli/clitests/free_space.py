from .support import *


@linux_only("disks made up in a mount table of the test's own")
class FreeSpaceTest(CliTestCase):
    """The free space is looked at before a byte is written: a disk without room is refused
    and another asked for; a disk that fills mid-piece gives the piece whole to the next."""

    def setUp(self):
        super().setUp()
        self.volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))

    def small_disks(self, *labels):
        """Real tmpfs mounts of 64 KiB at media/LABEL, in the fake table when put in."""
        disks = []
        for label in labels:
            where = self.mount_tmpfs(os.path.join(self.volumes.media, label), "64k")
            disks.append(self.volumes.disk(label, stays=True))
            self.assertEqual(where, disks[-1])
        return disks

    def test_a_disk_without_room_is_refused_before_any_byte_and_the_run_goes_on_on_the_next(self):
        d1, d2 = self.small_disks("DISK1", "DISK2")
        old = data_of(40 * 1024, seed=2)  # disk 1 is not blank: 24 KiB are left
        with open(os.path.join(d1, "old.bin"), "wb") as f:
            f.write(old)
        self.volumes.plug("DISK1")
        data = data_of(50 * 1024, seed=3)  # pieces of 26 KiB (30 less the description's 4)
        self.write("data.bin", data)       # and 24 KiB
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", os.path.join(d1,
                                     "data.vsk"),
                                     "--size", "30K", "--cluster", "4096", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"Disk 1 (%s) has room for 24,576 bytes, but piece 1 needs 32,768.\n"
                       b"Enter r to try another disk, w to write anyway, or q to cancel: "
                       % d1.encode())
        self.assertEqual(os.listdir(d1), ["old.bin"])  # nothing written while it asks
        self.volumes.plug("DISK2")
        session.send(b"r\n")
        session.expect(proposal(b"Piece 1", "DISK2", d2))
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        session.send(b"\n")
        # Disk 1 is where piece 1 went.
        session.expect(b"Insert Disk 1 Again to Continue.\n" + DISK_QUESTION_END)
        session.send(b"\n")
        status, out, rest = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        self.assertNotIn(b"cancel", rest)
        self.assertEqual(os.listdir(d1), ["old.bin"])
        with open(os.path.join(d1, "old.bin"), "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(sorted(os.listdir(d2)), ["data.001", "data.002", "data.vsk"])
        self.assertRun(self.run_cli("unpack", os.path.join(d2, "data.vsk"), "-o", "joined.bin"),
                       DONE)
        self.assertEqual(self.read("joined.bin"), data)

    def test_the_answers_to_a_disk_without_room(self):
        (d1,) = self.small_disks("DISK1")
        with open(os.path.join(d1, "old.bin"), "wb") as f:
            f.write(data_of(40 * 1024, seed=2))
        self.volumes.plug("DISK1")
        self.write("data.bin", data_of(50 * 1024, seed=3))
        room = b"%s has room for 24,576 bytes, but " % d1.encode()
        # Piece 1 and the description, each in whole blocks.
        per_piece = b"Disk 1 (%s) has room for 24,576 bytes, but piece 1 needs 32,768." \
            % d1.encode()
        whole = room + b"the archive needs 57,344."  # the pieces and the description's block
        choices = b"Enter r to try another disk, w to write anyway, or q to cancel: "
        for extra, answers, status, said in [
            (["--prompt"], b"\nq\n", CANCELLED,
             [per_piece + b"\n" + choices, b"Nothing was written.", b"Vesk Archive Aborted"]),
            (["--prompt"], b"\nperhaps\nQ\n", CANCELLED, [choices + choices]),  # asked again
            (["--prompt"], b"\n", FAILED,  # no answer to be had
             [b"vesk-cli: " + per_piece + b" Put in a disk with more room; give --ignore-space "
              b"to write all the same (for a file system that compresses, or reports its free "
              b"space wrongly).", b"Nothing was written.", b"Error Creating Vesk Archive"]),
            ([], b"", FAILED,
             [whole + b"\nEnter w to write anyway, or q to cancel: ",
              b"vesk-cli: " + whole + b" Free some room, or choose a folder with more with -o; "
              b"give --ignore-space to write all the same", b"Nothing was written.",
              b"Error Creating Vesk Archive"]),
            ([], b"q\n", CANCELLED, [whole, b"Vesk Archive Aborted"]),
        ]:
            with self.subTest(extra=extra, answers=answers):
                before = self.tree()
                result = self.run_cli("pack", "--no-checksum", "data.bin", "-o", os.path.join(d1,
                                      "data.vsk"),
                                      "--size", "30K", "--cluster", "4096", *extra,
                                      stdin=answers)
                self.assertRun(result, status, stdout=b"", stderr_has=said)
                self.assertEqual(self.tree(), before)
        # Written all the same: the disk fills and the run ends as on any full disk.
        for extra, answers in [([], b"w\n"), (["--ignore-space"], b"")]:
            with self.subTest(extra=extra, answers=answers):
                result = self.run_cli("pack", "--no-checksum", "data.bin", "-o", os.path.join(d1,
                                      "data.vsk"),
                                      "--size", "30K", "--cluster", "4096", *extra,
                                      stdin=answers)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"data.001: No space left on device", b"Nothing was written."])
                self.assertEqual(os.listdir(d1), ["old.bin"])
                self.assertNoTemporaries()

    def test_a_description_without_room_is_asked_for_with_its_checksum_file_on_another_disk(self):
        d1, d2 = self.small_disks("DISK1", "DISK2")
        with open(os.path.join(d1, "filler"), "wb") as f:
            f.write(bytes(16 * 1024))
        data = data_of(48 * 1024, seed=6)  # one piece that fills disk 1
        self.write("data.bin", data)
        self.volumes.plug("DISK1")
        session = PipeSession(self, ["pack", "data.bin", "-o", os.path.join(d1, "data.vsk"),
                                     "--size", "48K", "--no-include", "--prompt", "--checksum"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
        session.send(b"\n")  # the same disk, full
        session.expect(b"vesk-cli: %s/data.vsk.sha256: No space left on device. %s has no room for "
                       b"the description and the checksum file; nothing of them was left there. Put "
                       b"in another disk for both.\n" % (d1.encode(), d1.encode()))
        session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
        self.assertEqual(sorted(os.listdir(d1)), ["data.001", "filler"])
        self.volumes.plug("DISK2")
        session.send(b"\n")
        session.expect(proposal(b"The description", "DISK2", d2))
        session.send(b"\n")
        status, out, _ = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        self.assertEqual(sorted(os.listdir(d2)), ["data.vsk", "data.vsk.sha256"])
        self.assertRun(self.run_cli("unpack", os.path.join(d2, "data.vsk"), "-o", "joined.bin",
                                    "--from", d1), DONE)
        self.assertEqual(self.read("joined.bin"), data)

    def test_a_disk_that_fills_mid_piece_gets_the_piece_whole_on_the_next(self):
        d1, d2, d3 = self.small_disks("DISK1", "DISK2", "DISK3")
        data = data_of(120 * 1024, seed=5)  # pieces of 48, 48 and 24 KiB
        self.write("data.bin", data)
        for extra in [[], ["--ignore-space"]]:
            with self.subTest(extra=extra):
                for label, disk in zip(("DISK1", "DISK2", "DISK3"), (d1, d2, d3)):
                    if label in self.volumes.mounted:
                        self.volumes.unplug(label)
                    for name in os.listdir(disk):
                        os.remove(os.path.join(disk, name))
                self.volumes.plug("DISK1")
                session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o",
                                             os.path.join(d1, "data.vsk"), "--size", "48K",
                                             "--no-include", "--prompt", *extra])
                session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
                session.send(b"\n")
                session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
                session.send(b"\n")  # the same disk: 16 KiB left on it
                if not extra:
                    session.expect(b"Disk 2 (%s) has room for 16,384 bytes, but piece 2 needs "
                                   b"49,152.\nEnter r to try another disk, w to write anyway, "
                                   b"or q to cancel: " % d1.encode())
                    session.send(b"w\n")
                session.expect(b"vesk-cli: Disk 2 (%s) filled up while piece 2 was written; "
                               b"what was written of it was removed. Put in another disk: the "
                               b"piece is written whole there.\n" % d1.encode())
                session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
                self.assertEqual(os.listdir(d1), ["data.001"])  # the partial piece is gone
                self.volumes.plug("DISK2")
                session.send(b"\n")
                session.expect(proposal(b"Piece 2", "DISK2", d2))
                session.send(b"\n")
                session.expect(b"This will be Disk 3\n" + DISK_QUESTION_END)
                self.volumes.plug("DISK3")
                session.send(b"\n")
                session.expect(proposal(b"Piece 3", "DISK3", d3))
                session.send(b"\n")
                session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
                session.send(b"\n")  # onto disk 3, still in
                status, out, _ = session.finish()
                self.assertEqual(status, DONE, session.seen)
                self.assertEqual(out, b"Vesk Archive Created\n")
                self.assertEqual([sorted(os.listdir(d)) for d in (d1, d2, d3)],
                                 [["data.001"], ["data.002"], ["data.003", "data.vsk"]])
                with open(os.path.join(d2, "data.002"), "rb") as f:
                    self.assertEqual(f.read(), data[48 * 1024:96 * 1024])
                # without a checksum file the disks' pieces are taken where the user points
                result = self.run_cli("unpack", os.path.join(d3, "data.vsk"), "-o",
                                      "joined.bin", "--force", "--from", d1, "--from", d2)
                self.assertRun(result, DONE)
                self.assertEqual(self.read("joined.bin"), data)
