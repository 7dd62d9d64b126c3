from .support import *


class ChecksumFileTest(CliTestCase):
    """pack --checksum writes NAME.vsk.sha256 as sha256sum writes it, by the rules the
    description is written by."""

    # source name, description name, pack arguments, cluster size kept for the first disk
    CASES = [
        ("photos.tar", "photos.vsk", ["--size", "2K"], 512),
        ("Holiday Photos.tar", "Holiday Photos.vsk", ["--size", "2K", "--text", "--cluster", "64"],
         64),
        ("F\u00eate d\\\u00e9t\u00e9.tar", "my ph\\oto \u00e9.vsk",
         ["--size", "1K", "--no-include"], None),
        ("back\\slash.bin", "\u00fcber\\alles.vsk", ["--size", "3000", "--cluster", "1"], 1),
        ("two\nlines\r.bin", "nl.vsk", ["--size", "2K"], 512),  # a stored name with line breaks
    ]

    def test_the_checksum_file_is_what_sha256sum_writes_and_reads(self):
        data = data_of(5000, seed=21)
        # By default the pieces' lines only (no option needed); the whole file's when asked.
        for (source, description, extra, cluster), whole in itertools.product(self.CASES,
                                                                              [False, True]):
            with self.subTest(description=description, extra=extra, whole=whole):
                if any(c in source + description for c in "\\\n"):
                    self.skip_under_wine("a Windows file name holds no backslash or line break")
                shutil.rmtree(self.work)
                os.mkdir(self.work)
                self.write(os.path.join("src", source), data)
                os.mkdir(self.path("the disk"))
                self.assertRun(self.run_cli("pack", os.path.join("src", source), "-o",
                                            os.path.join("the disk", description),
                                            *(["--whole-file-checksum"] if whole else []),
                                            *extra), DONE, stdout=b"Vesk Archive Created\n")
                disk = self.path("the disk")
                base = description[:description.rindex(".")]
                pieces = sorted(n for n in os.listdir(disk) if n.startswith(base + ".0"))
                self.assertGreater(len(pieces), 1)
                sums = self.read(os.path.join("the disk", description + ".sha256"))
                self.assertEqual(sums, sha256sum(disk, *pieces) +
                                 (sha256sum(self.path("src"), source) if whole else b""))
                if cluster:  # piece 1, the description and the checksum file fit on disk 1
                    size = int(extra[1][:-1]) * 1024 if extra[1].endswith("K") else int(extra[1])
                    used = (len(self.read(os.path.join("the disk", pieces[0])))
                            + round_up(len(self.read(os.path.join("the disk", description))),
                                       cluster)
                            + round_up(len(sums), cluster))
                    self.assertLessEqual(used, size)
                # Beside the pieces alone, and beside the joined file too.
                checked = subprocess.run(["sha256sum", "-c", "--ignore-missing",
                                          description + ".sha256"], cwd=disk,
                                         capture_output=True)
                self.assertEqual(checked.returncode, 0, checked)
                self.assertEqual(checked.stdout.count(b": OK\n"), len(pieces), checked.stdout)
                result = self.run_cli("unpack", os.path.join("the disk", description), "-o",
                                      "the disk/")
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                self.assertEqual(result.stderr,
                                 b"vesk-cli: Every piece matches its checksum in "
                                 + os.fsencode(os.path.join("the disk", description))
                                 + b".sha256.\n")
                self.assertEqual(self.read(os.path.join("the disk", source)), data)
                checked = subprocess.run(["sha256sum", "-c", "--strict", description + ".sha256"],
                                         cwd=disk, capture_output=True)
                self.assertEqual(checked.returncode, 0, checked)
                self.assertEqual(checked.stdout.count(b": OK\n"), len(pieces) + whole)

    def test_without_checksum_no_file_is_written_and_packing_over_removes_the_old_one(self):
        self.write("d.bin", data_of(5000, seed=1))
        self.write("e.bin", data_of(3000, seed=2))
        self.assertRun(self.run_cli("pack", "--no-checksum", "d.bin", "--size", "2K", "-q"), DONE)
        self.assertFalse(os.path.exists(self.path("d.vsk.sha256")))
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "2K", "--checksum", "-q",
                                    "--force"), DONE)
        old_sums = self.read("d.vsk.sha256")
        # Refused without --force, the checksum file counted among the files in the way.
        before = self.tree()
        self.assertRun(self.run_cli("pack", "--no-checksum", "e.bin", "-o", "d.vsk", "--size",
                                    "2K"), FAILED,
                       stderr_has=[b"4 of the files this run would write already exist, the "
                                   b"first being d.vsk; nothing was written."])
        self.assertEqual(self.tree(), before)
        # Packed over with --no-checksum, the old checksum file does not stay to judge the
        # new pieces.
        result = self.run_cli("pack", "--no-checksum", "e.bin", "-o", "d.vsk", "--size", "2K",
                              "--force")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertFalse(os.path.exists(self.path("d.vsk.sha256")))
        result = self.run_cli("unpack", "d.vsk", "-o", "out.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(result.stderr, b"")
        self.assertEqual(self.read("out.bin"), data_of(3000, seed=2))
        # A checksum file alone, the rest of its archive gone, is still in the way.
        self.write("d.vsk.sha256", old_sums)
        for name in ("d.vsk", "d.001", "d.002"):
            os.remove(self.path(name))
        before = self.tree()
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K",
                                    "--checksum"), FAILED,
                       stderr_has=[b"vesk-cli: d.vsk.sha256 already exists; nothing was written. "
                                   b"Give --force to replace it"])
        self.assertEqual(self.tree(), before)
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K",
                                    "--checksum", "--force", "-q"), DONE)
        self.assertEqual(self.read("d.vsk.sha256"), sha256sum(self.work, "d.001", "d.002"))
        # The default, as --checksum: the same file; --whole-file-checksum adds the whole file.
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K", "--force",
                                    "-q"), DONE)
        self.assertEqual(self.read("d.vsk.sha256"), sha256sum(self.work, "d.001", "d.002"))
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "d.vsk", "--size", "2K", "--force",
                                    "--whole-file-checksum", "-q"), DONE)
        self.assertEqual(self.read("d.vsk.sha256"),
                         sha256sum(self.work, "d.001", "d.002") + sha256sum(self.work, "e.bin"))
        self.assertRun(self.run_cli("pack", "e.bin", "--no-checksum", "--whole-file-checksum"),
                       USAGE, stderr_has=[b"--whole-file-checksum adds a line to the checksum "
                                          b"file, which --no-checksum leaves out"])

    def test_checksums_that_cannot_fit_on_the_first_disk_are_refused(self):
        # 30 pieces of 1 KiB: their lines alone pass the size of a piece.
        self.write("m.bin", data_of(30000))
        before = self.tree()
        self.assertRun(self.run_cli("pack", "m.bin", "--size", "1K", "--cluster", "1",
                                    "--checksum"), FAILED, stdout=b"", stderr_has=[
            b"At this size the checksum file, a line for each piece, cannot fit on the first "
            b"disk beside the first piece and the description; give --no-include to keep no "
            b"room for them there (with --prompt they then go onto a disk of their own), choose "
            b"a larger --size, or give --no-checksum to write no checksum file (then nothing "
            b"proves that a piece belongs to this archive).", b"Nothing was written.",
            b"Error Creating Vesk Archive"])
        self.assertEqual(self.tree(), before)
        self.assertRun(self.run_cli("pack", "m.bin", "--size", "1K", "--checksum",
                                    "--no-include", "-q"), DONE)
        checked = subprocess.run(["sha256sum", "-c", "--ignore-missing", "m.vsk.sha256"],
                                 cwd=self.work, capture_output=True)
        self.assertEqual(checked.returncode, 0, checked)
        self.assertEqual(checked.stdout.count(b": OK\n"), 30)  # the pieces' lines only

    def test_a_checksum_file_name_too_long_is_refused_before_anything_is_written(self):
        self.write("d.bin", data_of(3000))
        before = self.tree()
        name = "x" * 246 + ".vsk"  # the pieces' names fit, the checksum file's does not
        self.assertRun(self.run_cli("pack", "d.bin", "-o", name, "--size", "2K", "--checksum"),
                       FAILED, stdout=b"", stderr_has=[
                           b".vsk.sha256 would be 257 bytes long, more than the 255 a name may "
                           b"have there; choose a shorter description name with -o. Nothing was "
                           b"written.", b"Error Creating Vesk Archive"])
        self.assertEqual(self.tree(), before)

    def test_a_description_or_checksum_file_without_room_leaves_neither_and_keeps_the_pieces(self):
        self.write("e.bin", data_of(7000))
        disk = self.mount_small_disk("small")  # 16 pages of 4 KiB
        for filler, failed in [
            # The four pieces and the checksum file, written first, take a page each: none
            # left for the description.
            (11 * 4096, b"small/e.vsk"),
            (12 * 4096, b"small/e.vsk.sha256"),
        ]:
            with self.subTest(filler=filler):
                for name in os.listdir(disk):
                    os.remove(os.path.join(disk, name))
                self.write("small/filler", bytes(filler))
                result = self.run_cli("pack", "e.bin", "-o", "small/e.vsk", "--size", "2K",
                                      "--no-include", "--checksum", "--ignore-space")
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    b"vesk-cli: " + failed + b": " + DISK_FULL + b". small has no room for the "
                    b"description and the checksum file; nothing of them was left there. The "
                    b"pieces are kept, but they are no archive without them: free some room and "
                    b"pack again, or pack with --prompt to put them on a disk of their own.",
                    b"Error Creating Vesk Archive"])
                self.assertEqual(sorted(os.listdir(disk)),
                                 ["e.001", "e.002", "e.003", "e.004", "filler"])
                self.assertEqual(b"".join(self.pieces("e", 4, "small")), data_of(7000))
                self.assertNoTemporaries()

    def test_a_run_that_fails_over_an_archive_names_its_removed_checksum_file(self):
        self.write("e.bin", data_of(7000))
        self.write("f.bin", data_of(20000, seed=3))
        disk = self.mount_small_disk("small")  # 16 pages of 4 KiB
        self.assertRun(self.run_cli("pack", "e.bin", "-o", "small/e.vsk", "--size", "2K",
                                    "--no-include", "--checksum", "-q"), DONE)
        self.write("small/filler", bytes(8 * 4096))  # two pages left, and the old archive's
        result = self.run_cli("pack", "f.bin", "-o", "small/e.vsk", "--size", "2K",
                              "--no-include", "--checksum", "--ignore-space", "--force")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"vesk-cli: small/e.009: " + DISK_FULL,
            b"Pieces small/e.001 to small/e.008 are kept, but no description or checksum file "
            b"was written: they are no archive until the file is packed again. The earlier "
            b"description small/e.vsk and its checksum file small/e.vsk.sha256 were removed "
            b"when the first piece began, so that they cannot describe or judge a mix of old "
            b"and new pieces.", b"Error Creating Vesk Archive"])
        self.assertEqual(sorted(os.listdir(disk)),
                         ["e.%03d" % k for k in range(1, 9)] + ["filler"])
        self.assertEqual(b"".join(self.pieces("e", 8, "small")), data_of(20000, seed=3)[:16384])

    def test_list_says_whether_the_archive_has_a_checksum_file(self):
        self.write("d.bin", data_of(5000))
        self.assertRun(self.run_cli("pack", "d.bin", "--size", "2K", "--checksum", "-q"), DONE)
        listing = b"d.bin\tVesked File\nd.001\nd.002\nd.003\n"
        good = self.read("d.vsk.sha256")
        for sums, said in [
            (good, b"vesk-cli: Checksum file d.vsk.sha256: unpack and verify check each piece "
                   b"against it.\n"),
            (good + sha256sum(self.work, "d.bin"), b"vesk-cli: Checksum file d.vsk.sha256: "
             b"unpack and verify check each piece against it, verify --whole-file the whole "
             b"file's line too.\n"),
            (good.replace(b"  d.002", b"  x.002"),
             b"vesk-cli: warning: d.vsk.sha256 cannot be used: has a line for x.002, which is "
             b"neither a piece of this archive nor its stored name d.bin. Unpack and verify stop "
             b"on it; unpack --no-verify joins without it.\n"),
            (None, b"vesk-cli: No checksum file (d.vsk.sha256): unpack and verify can check "
                   b"only the pieces' lengths, and nothing proves that a piece belongs to this "
                   b"archive.\n"),
        ]:
            with self.subTest(said=said):
                if sums is None:
                    os.remove(self.path("d.vsk.sha256"))
                else:
                    self.write("d.vsk.sha256", sums)
                result = self.run_cli("list", "d.vsk")
                self.assertRun(result, DONE, stdout=listing)
                self.assertEqual(result.stderr, said)

    def test_with_prompt_the_checksum_file_goes_with_the_description(self):
        self.write("data.bin", data_of(5000))
        result = self.run_cli("pack", "data.bin", "--size", "2K", "--prompt", "--checksum",
                              stdin=b"\n\n\n\n")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n",
                       stderr_has=[b"Insert Disk 1 Again to Continue."])
        self.assertEqual(self.read("data.vsk.sha256"),
                         sha256sum(self.work, "data.001", "data.002", "data.003"))

    def test_an_earlier_checksum_file_on_a_disk_is_asked_about(self):
        self.write("data.bin", data_of(5000))
        old = b"0" * 64 + b"  data.001\n"
        question = (b"./data.vsk.sha256 is already on this disk: the checksum file of an "
                    b"earlier archive.\nReplace it? Enter y to replace it, n to cancel: ")
        # On disk 1, before the first piece.
        for answers, status, extra, left in [
            (b"\nn\n", CANCELLED, [], old),
            (b"\ny\n\n\n\n", DONE, [], None),
            (b"\ny\n\n\n\n", DONE, ["--checksum"], "new"),
        ]:
            with self.subTest(answers=answers, extra=extra):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                self.write("data.vsk.sha256", old)
                result = self.run_cli("pack", "--no-checksum", "data.bin", "--size", "2K",
                                      "--prompt", *extra,
                                      stdin=answers)
                self.assertRun(result, status, stderr_has=[question])
                if left is None:
                    self.assertFalse(os.path.exists(self.path("data.vsk.sha256")))
                elif left == "new":
                    self.assertEqual(self.read("data.vsk.sha256"),
                                     sha256sum(self.work, "data.001", "data.002", "data.003"))
                else:
                    self.assertIn(b"./data.vsk.sha256 was left as it is; nothing was written.",
                                  result.stderr)
                    self.assertEqual(self.read("data.vsk.sha256"), left)
        # On the disk put in for the description, found only then.
        for answer, status, said in [
            (b"n\n", CANCELLED, b"./data.vsk.sha256 was left as it is; the pieces stay on their "
                                b"disks and no description file was written."),
            (b"y\n", DONE, b"Vesk Archive Created"),
        ]:
            with self.subTest(answer=answer):
                for name in os.listdir(self.work):
                    if name != "data.bin":
                        os.remove(self.path(name))
                session = PipeSession(self, ["pack", "--no-checksum", "data.bin", "--size", "2K",
                                             "--prompt",
                                             "--no-include"])
                for k in (1, 2, 3):
                    session.expect(b"This will be Disk %d\n" % k + DISK_QUESTION_END)
                    session.send(b"\n")
                session.expect(b"Insert Blank Disk for VESK (.vsk) file.\n" + DISK_QUESTION_END)
                self.write("data.vsk.sha256", old)  # the blank disk is not blank
                session.send(b"\n")
                session.expect(question)
                session.send(answer)
                code, out, rest = session.finish()
                self.assertEqual(code, status, session.seen)
                self.assertIn(said, out + rest)
                if status == DONE:
                    # Nothing takes its place: it never judges these pieces.
                    self.assertFalse(os.path.exists(self.path("data.vsk.sha256")))
                    result = self.run_cli("unpack", "data.vsk", "-o", "out.bin")
                    self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                    self.assertEqual(result.stderr, b"")
                else:
                    self.assertEqual(self.read("data.vsk.sha256"), old)
                    self.assertFalse(os.path.exists(self.path("data.vsk")))
