from .support import *


@unittest.skipUnless(WINE and LINUX_VESK,
                     "both builds: cli_test.py --wine VESK_CLI_EXE --linux VESK_CLI")
class InteropTest(CliTestCase):
    """An archive written by one build is read by the other byte for byte: the Windows build
    under Wine, the Linux build as it is."""

    def linux(self, *args):
        return subprocess.run([LINUX_VESK, *args], cwd=self.work, env=self.env,
                              capture_output=True, timeout=60)

    def windows(self, *args):
        return self.run_cli(*args, as_shown=True)

    def test_each_build_reads_what_the_other_wrote(self):
        data = (b"\r\n\x1a" * 1000) + data_of(9000, seed=8)
        self.write("photos.tar", data)
        builds = {"linux": self.linux, "windows": self.windows}
        for form in [[], ["--text"]]:
            written = {}
            for writer in ["windows", "linux"]:
                with self.subTest(form=form, writer=writer):
                    reader = builds["linux" if writer == "windows" else "windows"]
                    disk = writer + "".join(form)
                    os.mkdir(self.path(disk))
                    self.assertRun(builds[writer]("pack", "photos.tar", "-o", disk + "/",
                                                  "--size", "3000", "--checksum", *form),
                                   DONE, stdout=b"Vesk Archive Created\n")
                    written[writer] = {n: self.read(disk + "/" + n)
                                       for n in os.listdir(self.path(disk))}
                    description = disk + "/photos.vsk"
                    self.assertRun(reader("list", description, "-q"), DONE, stdout=b"".join(
                        [b"photos.tar\tVesked File\n"] +
                        [b"photos.%03d\n" % k for k in range(1, 6)]))
                    self.assertRun(reader("verify", description), DONE, stdout_has=[
                        b"All 5 pieces are good: each matches its checksum"])
                    self.assertRun(reader("unpack", description, "-o", disk + "-back.tar"),
                                   DONE, stdout=b"Vesk Archive Unpacked\n")
                    self.assertEqual(self.read(disk + "-back.tar"), data)
            # Both builds write the same files, byte for byte.
            self.assertEqual(written["windows"], written["linux"])
