from .support import *


@linux_only("/proc/self/mountinfo and real mounts")
class RealMountTest(CliTestCase):
    """Two small tmpfs disks, each put in by mounting it at a folder of its own below the
    removable place and taken out by unmounting it, read from the system's own mount table."""

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.tmp, "media")
        self.env.pop("VESK_TEST_MOUNTINFO")  # /proc/self/mountinfo
        self.env["VESK_TEST_REMOVABLE_PLACES"] = self.media
        # A disk's files must outlive its unmounting: each disk is a tmpfs on a shelf,
        # and putting it in mounts that at its folder.
        self.disks = {label: self.mount_tmpfs(os.path.join(self.tmp, "shelf", label), "64k")
                      for label in ("STICK1", "STICK2")}

    def put_in(self, label):
        where = os.path.join(self.media, label)
        os.makedirs(where)
        mounted = subprocess.run(["mount", "--bind", self.disks[label], where],
                                 capture_output=True)
        self.assertEqual(mounted.returncode, 0, mounted.stderr)
        self.addCleanup(subprocess.run, ["umount", where], capture_output=True)
        return where

    def take_out(self, label):
        where = os.path.join(self.media, label)
        subprocess.run(["umount", where], check=True)
        os.rmdir(where)  # as a desktop removes the folder of a disk taken out

    def test_pack_onto_two_disks_swapped_at_the_question_then_unpack(self):
        data = data_of(6000, seed=11)  # pieces of 4,096 and 1,904 bytes
        self.write("data.bin", data)
        stick1 = self.put_in("STICK1")
        session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "-o", stick1 + "/",
                                     "--size", "8K",
                                     "--cluster", "4096", "--prompt"])
        session.expect(b"This will be Disk 1\n" + DISK_QUESTION_END)
        session.send(b"\n")
        session.expect(b"This will be Disk 2\n" + DISK_QUESTION_END)
        self.take_out("STICK1")
        stick2 = self.put_in("STICK2")
        session.send(b"\n")
        session.expect(proposal(b"Piece 2", "STICK2", stick2))
        session.send(b"\n")
        session.expect(b"Insert Disk 1 Again to Continue.\n" + DISK_QUESTION_END)
        self.take_out("STICK2")
        self.put_in("STICK1")
        session.send(b"\n")
        session.expect(proposal(b"The description", "STICK1", stick1))
        session.send(b"\n")
        status, out, _ = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Created\n")
        def shelf(label, name):
            with open(os.path.join(self.disks[label], name), "rb") as f:
                return f.read()

        self.assertEqual(sorted(os.listdir(self.disks["STICK1"])), ["data.001", "data.vsk"])
        self.assertEqual(os.listdir(self.disks["STICK2"]), ["data.002"])
        self.assertEqual(shelf("STICK1", "data.001") + shelf("STICK2", "data.002"), data)
        self.assertEqual(shelf("STICK1", "data.vsk"), binary_description(2, b"data.bin"))

        session = PtySession(self, ["unpack", os.path.join(stick1, "data.vsk"), "-o",
                                    "joined.bin"], self.work)
        session.expect(b"Pathname for Vesk Archive: data.002")
        session.expect(b"cancel): ")
        self.put_in("STICK2")
        session.expect(b"Insert the disk with data.002 \xe2\x80\x94 found on " +
                       stick2.encode() + b", Enter to use it")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("joined.bin"), data)
