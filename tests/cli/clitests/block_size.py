from .support import *


@linux_only("block sizes of Linux file systems")
class BlockSizeTest(CliTestCase):
    """With the description's room on disk 1, blocks larger than the cluster are warned about."""

    def test_blocks_larger_than_the_cluster_size_are_warned_about(self):
        volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        stick = volumes.disk("STICK1")
        volumes.plug("STICK1")
        os.mkdir(self.path("fixed"))
        block = os.statvfs(stick).f_bsize
        if block <= 512:
            self.skipTest("the file system here allocates in blocks of %d bytes" % block)
        self.write("data.bin", data_of(20000))
        for folder, extra, warned in [
            (stick, [], True),  # a removable disk
            ("fixed", [], False),  # a folder on a fixed disk is no disk of the archive
            ("fixed", ["--prompt"], True),  # unless it is the drive disks go into
            (stick, ["--cluster", str(block)], False),
            (stick, ["--no-include"], False),
        ]:
            with self.subTest(folder=folder, extra=extra):
                result = self.run_cli("pack", "--no-checksum", "data.bin", "-o", folder + "/",
                                      "--size", "64K",
                                      "--force", *extra, stdin=b"\n" * 3)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
                warning = (b"vesk-cli: warning: %s allocates in blocks of %s bytes, more than "
                           b"the cluster size of 512 bytes: the room kept for the description "
                           b"on disk 1 may be too small. Give --cluster %d to keep room by "
                           b"that size.\n" % (folder.encode(), "{:,}".format(block).encode(),
                                              block))
                if warned:
                    self.assertIn(warning, result.stderr)
                else:
                    self.assertNotIn(b"warning", result.stderr)
