from .support import *


@linux_only("disks made up in a mount table of the test's own")
class SeveralDisksTest(CliTestCase):
    """pack --prompt onto disks that each have a folder of their own and come and go between
    the questions; unpack finds them again."""

    # Three pieces at --size 8K with --cluster 4096: 4,096, 8,192 and 7,712 bytes.
    PIECES = [(0, 4096), (4096, 12288), (12288, 20000)]

    def setUp(self):
        super().setUp()
        self.data = data_of(20000, seed=14)
        self.write("data.bin", self.data)

    def run_steps(self, description, steps, extra=()):
        """steps: for each question (the disks', then the description's) what the test does
        with the disks before it answers Enter, and the questions that follow, each with its
        answer; none when vesk-cli is to go on by itself."""
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", description,
                                     "--size", "8K",
                                     "--cluster", "4096", "--prompt", *extra])
        for prompt, change, questions in steps:
            between = session.expect(prompt)
            self.assertNotIn(b"cancels: ", between, session.seen)  # nothing asked unlisted
            session.expect(DISK_QUESTION_END)
            change()
            session.send(b"\n")
            for question, answer in questions:
                between = session.expect(question)
                self.assertNotIn(b"cancels: ", between, session.seen)
                session.send(answer)
        status, out, rest = session.finish()
        self.assertNotIn(b"cancels: ", rest, session.seen)
        self.assertNotIn(b"warning", session.seen)  # blocks of 4,096, clusters of 4,096
        return status, out, session.seen

    def test_pieces_go_where_each_disk_is_mounted_and_the_description_back_to_disk_1(self):
        disk = lambda k: b"Insert Blank Disk to Continue.\nThis will be Disk %d\n" % k
        again = b"Insert Disk 1 Again to Continue.\n"
        nothing = lambda: None
        # name, files on the disks, description below media, steps (given the volumes),
        # where the pieces and the description end up (disk, folder on it).
        CASES = [
            ("sticks swapped at each question", {}, ("STICK1", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: (v.unplug("STICK1"), v.plug("STICK2")),
                 [(proposal(b"Piece 2", "STICK2", v.disks["STICK2"][0]), b"\n")]),
                (disk(3), lambda: (v.unplug("STICK2"), v.plug("STICK3")),
                 [(proposal(b"Piece 3", "STICK3", v.disks["STICK3"][0]), b"\n")]),
                (again, lambda: (v.unplug("STICK3"), v.plug("STICK1")),
                 [(proposal(b"The description", "STICK1", v.disks["STICK1"][0]), b"\n")]),
             ], [("STICK1", ""), ("STICK2", ""), ("STICK3", "")], ("STICK1", "")),
            ("stick 1 stays plugged in", {}, ("STICK1", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: v.plug("STICK2"),
                 [(proposal(b"Piece 2", "STICK2", v.disks["STICK2"][0]), b"\n")]),
                (disk(3), lambda: (v.unplug("STICK2"), v.plug("STICK3")),
                 [(proposal(b"Piece 3", "STICK3", v.disks["STICK3"][0]), b"\n")]),
                (again, lambda: v.unplug("STICK3"), []),  # disk 1 never left
             ], [("STICK1", ""), ("STICK2", ""), ("STICK3", "")], ("STICK1", "")),
            ("the same sub-folder on the next disk, a piece already there, a disk taken out",
             {"STICK1": {"photos/": None}, "STICK2": {"photos/data.002": b"an older piece"}},
             ("STICK1", "photos/data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: (v.unplug("STICK1"), v.plug("STICK2")),
                 [(proposal(b"Piece 2", "STICK2", v.disks["STICK2"][0],
                            v.disks["STICK2"][0] + "/photos"), b"\n"),
                  (v.disks["STICK2"][0].encode() + b"/photos/data.002 is already on this disk."
                   b"\nReplace it? Enter y to replace it, n to cancel: ", b"y\n")]),
                (disk(3), lambda: v.unplug("STICK2"),
                 [(v.disks["STICK2"][0].encode() + b"/photos is not there any more: its disk "
                   b"was taken out.\nType the folder where disk 3 is mounted, or q cancels: ",
                   b"nowhere\n"),
                  (b"nowhere does not exist.\nType the folder where disk 3 is mounted, or q "
                   b"cancels: ", b"copy\n")]),
                (again, lambda: v.plug("STICK1"),
                 [(proposal(b"The description", "STICK1", v.disks["STICK1"][0],
                            v.disks["STICK1"][0] + "/photos"), b"\n")]),
             ], [("STICK1", "photos"), ("STICK2", "photos"), (None, "copy")],
             ("STICK1", "photos")),
            ("a stick on a USB bus outside the removable places, a folder typed instead", {},
             ("STICK1", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: v.plug("PHOTOS2"),
                 [(proposal(b"Piece 2", "PHOTOS2", v.disks["PHOTOS2"][0]), b"copy\n")]),
                (disk(3), nothing, []),  # the same folder, the same disk: no question
                (again, nothing, []),
             ], [("STICK1", ""), (None, "copy"), (None, "copy")], ("STICK1", "")),
            ("another disk at a fixed mount point", {}, ("FLOPPY", "data.vsk"), lambda v: [
                (disk(1), nothing, []),
                (disk(2), lambda: v.device("FLOPPY", "2:1"),
                 [(v.disks["FLOPPY"][0].encode() + b" holds another disk now.\nEnter uses " +
                   v.disks["FLOPPY"][0].encode() + b", or type a folder, q cancels: ", b"\n")]),
                (disk(3), nothing, []),  # the same disk as for piece 2
                (again, lambda: v.device("FLOPPY", "2:0"), []),  # disk 1 back in the drive
             ], [("FLOPPY", ""), ("FLOPPY", ""), ("FLOPPY", "")], ("FLOPPY", "")),
        ]
        for number, (name, files, description, steps, places, description_at) in \
                enumerate(CASES):
            with self.subTest(name):
                v = FakeVolumes(self, os.path.join(self.tmp, "case%d" % number))
                for label in ("STICK1", "STICK2", "STICK3"):
                    v.disk(label, files=files.get(label))
                v.disk("PHOTOS2", at=os.path.join(v.root, "mnt/usb0"), usb=True)
                first = "STICK1"
                if name == "another disk at a fixed mount point":
                    # Outside the removable places, on no USB bus: not removable.
                    v.disk("FLOPPY", at=os.path.join(v.root, "mnt/floppy"))
                    v.device("FLOPPY", "2:0")
                    first = "FLOPPY"
                v.plug(first)
                shutil.rmtree(self.path("copy"), ignore_errors=True)
                os.mkdir(self.path("copy"))
                status, out, said = self.run_steps(v.at(*description), steps(v))
                self.assertEqual(status, DONE, said)
                self.assertEqual(out, b"Vesk Archive Created\n")
                self.assertNotIn(b"vesk-cli: ", said)  # no error, no warning
                # Each piece whole where it was written; the description on its disk.
                where = lambda label, rel: (self.path(rel) if label is None
                                            else v.at(label, rel))
                for k, ((start, end), (label, rel)) in enumerate(zip(self.PIECES, places), 1):
                    with open(os.path.join(where(label, rel), "data.%03d" % k), "rb") as f:
                        self.assertEqual(f.read(), self.data[start:end], (k, label, rel))
                with open(os.path.join(where(*description_at), "data.vsk"), "rb") as f:
                    self.assertEqual(f.read(), binary_description(3, b"data.bin"))
                self.assertNoTemporaries()
                # Every disk in: without a checksum file a piece on a stick is taken only
                # where the user points, so each disk's folder is given with --from.
                for label in v.disks:
                    if label not in v.mounted:
                        v.plug(label)
                folders = [arg for label, rel in places if label is not None
                           for arg in ("--from", where(label, rel))]
                result = self.run_cli("unpack", os.path.join(where(*description_at),
                                                             "data.vsk"),
                                      "-o", "joined.bin", "--force", "--from", "copy", *folders)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(self.read("joined.bin"), self.data)

    def test_the_description_of_no_include_goes_onto_the_blank_disk_put_in_for_it(self):
        v = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        for label in ("STICK1", "STICK2", "BLANK"):
            v.disk(label)
        v.plug("STICK1")
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", v.at("STICK1",
                                     "data.vsk"),
                                     "--size", "10000", "--no-include", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        v.unplug("STICK1")
        v.plug("STICK2")
        session.send(b"\n")
        session.expect(proposal(b"Piece 2", "STICK2", v.at("STICK2")))
        session.send(b"\n")
        session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
        v.unplug("STICK2")
        v.plug("BLANK")
        session.send(b"\n")
        session.expect(proposal(b"The description", "BLANK", v.at("BLANK")))
        session.send(b"\n")
        status, out, _ = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        v.plug("STICK1", "STICK2")
        self.assertEqual(os.listdir(v.at("BLANK")), ["data.vsk"])
        self.assertEqual(os.listdir(v.at("STICK1")), ["data.001"])
        self.assertEqual(os.listdir(v.at("STICK2")), ["data.002"])
        # without a checksum file the sticks' pieces are taken only where the user points
        result = self.run_cli("unpack", v.at("BLANK", "data.vsk"), "-o", "joined.bin", "--from",
                              v.at("STICK1"), "--from", v.at("STICK2"))
        self.assertRun(result, DONE)
        self.assertEqual(self.read("joined.bin"), self.data)

    def test_a_folder_that_would_put_a_piece_over_the_source_is_refused(self):
        v = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        v.disk("STICK1")
        v.disk("STICK2")
        v.plug("STICK1")
        self.write("src/data.002", self.data)  # the source has the name of piece 2
        session = PipeSession(self, ["pack", "--no-checksum", "src/data.002", "-o", v.at("STICK1",
                                     "data.vsk"),
                                     "--size", "8K", "--cluster", "4096", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        v.unplug("STICK1")
        session.send(b"\n")
        session.expect(b"Type the folder where disk 2 is mounted, or q cancels: ")
        session.send(b"src\n")
        session.expect(b"src/data.002 would replace src/data.002, the file being "
                       b"packed; choose another folder.\nType the folder where disk 2 is "
                       b"mounted, or q cancels: ")
        self.assertEqual(self.read("src/data.002"), self.data)
        v.plug("STICK2")
        session.send(v.at("STICK2").encode() + b"\n")
        session.expect(b"This will be Disk 3\n" + DISK_QUESTION_END)
        session.send(b"q\n")
        status, out, _ = session.finish()
        self.assertEqual(status, CANCELLED, session.seen)
        self.assertEqual(self.read("src/data.002"), self.data)
        self.assertEqual(os.listdir(v.at("STICK2")), ["data.002"])
        self.assertNoTemporaries()
