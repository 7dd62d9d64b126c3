from .support import *


class ChecksumUnpackTest(CliTestCase):
    """unpack and verify with a checksum file: a damaged piece is named, taken back out and
    looked for again; no wrong output is ever left."""

    def setUp(self):
        super().setUp()
        self.data = data_of(7000, seed=5)
        self.write("d.bin", self.data)
        os.mkdir(self.path("arch"))
        # Four pieces: 2048 each, the last 856.
        # The whole file's line too, as files written before hold it.
        self.assertRun(self.run_cli("pack", "d.bin", "-o", "arch/d.vsk", "--size", "2K",
                                    "--no-include", "--whole-file-checksum", "-q"), DONE)
        shutil.copytree(self.path("arch"), self.path("good"))

    def fresh(self):
        shutil.rmtree(self.path("arch"))
        shutil.copytree(self.path("good"), self.path("arch"))

    def damage(self, how):
        if how == "flipped":
            flip_byte(self.path("arch/d.002"), 1000)
        elif how == "truncated":
            os.truncate(self.path("arch/d.003"), 2000)
        elif how == "last cut":  # a length the rule allows: only the checksum tells
            os.truncate(self.path("arch/d.004"), 800)
        elif how == "swapped":
            os.rename(self.path("arch/d.002"), self.path("arch/x"))
            os.rename(self.path("arch/d.003"), self.path("arch/d.002"))
            os.rename(self.path("arch/x"), self.path("arch/d.003"))
        elif how == "empty":
            os.truncate(self.path("arch/d.001"), 0)

    # how, the pieces named damaged in turn with what is said of them, verify's lines
    DAMAGE = [
        ("flipped", [(b"d.002", mismatch(b"d.002"))],
         [b"d.002: damaged (arch/d.002 does not match its checksum: damaged, or a piece of "
          b"another archive)"]),
        ("truncated", [(b"d.003", b"arch/d.003 is damaged: its 2,000 bytes do not fit the lengths "
                                  b"of the pieces before it, which match their checksums.")],
         [b"d.003: wrong length (arch/d.003 has 2,000 bytes, not the 2,048 of d.002)"]),
        ("last cut", [(b"d.004", mismatch(b"d.004"))],
         [b"d.004: damaged (arch/d.004 does not match its checksum: damaged, or a piece of "
          b"another archive)"]),
        ("swapped", [(b"d.002", mismatch(b"d.002")),
                     (b"d.003", mismatch(b"d.003"))],
         [b"d.002: damaged (arch/d.002 does not match its checksum: damaged, or a piece of "
          b"another archive)",
          b"d.003: damaged (arch/d.003 does not match its checksum: damaged, or a piece of "
          b"another archive)"]),
        ("empty", [(b"d.001", b"arch/d.001 is damaged: it is empty, and a piece always holds "
                              b"some bytes.")],
         [b"d.001: wrong length (arch/d.001 is empty)"]),
    ]

    def test_a_damaged_piece_fails_the_run_and_leaves_no_wrong_output(self):
        for how, named, _ in self.DAMAGE:
            for earlier in [None, b"the earlier output, kept byte for byte"]:
                with self.subTest(how=how, earlier=earlier):
                    self.fresh()
                    self.damage(how)
                    extra = []
                    if earlier:
                        self.write("out.bin", earlier)
                        os.chmod(self.path("out.bin"), 0o600)
                        extra = ["--force"]
                    elif os.path.exists(self.path("out.bin")):
                        os.remove(self.path("out.bin"))
                    before = self.tree()
                    result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", *extra)
                    piece, said = named[0]
                    left = (b"out.bin was kept as it was." if earlier
                            else b"Nothing was written: out.bin was not created.")
                    self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                        said, b"No good copy of piece " + piece + b" (looked in arch); give the "
                        b"directory of a good copy with --from.", left,
                        b"Errors Unpacking Vesk Archive"])
                    self.assertEqual(self.tree(), before)  # no temporary, out.bin as it was

    def test_a_good_copy_in_a_from_folder_completes_the_join(self):
        os.mkdir(self.path("empty"))
        for how, named, _ in self.DAMAGE:
            with self.subTest(how=how):
                self.fresh()
                self.damage(how)
                if os.path.exists(self.path("out.bin")):
                    os.remove(self.path("out.bin"))
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--from", "empty",
                                      "--from", "good")
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n",
                               stderr_has=[text for _, said in named for text in (
                                   said, b"matches its checksum; it was joined in place of the "
                                         b"damaged copy.")])
                for piece, _ in named:
                    self.assertIn(b"vesk-cli: good/" + piece + b" matches its checksum",
                                  result.stderr)
                self.assertEqual(self.read("out.bin"), self.data)
                self.assertNoTemporaries()

    def test_a_damaged_piece_is_named_before_any_trouble_of_the_piece_after_it(self):
        # The piece after a damaged one is joined while the damaged one's hash is
        # finished: what is said, and left, is as if it had never been joined.
        for after in ["missing", "truncated"]:
            with self.subTest(after=after):
                self.fresh()
                self.damage("flipped")  # d.002
                if after == "missing":
                    os.remove(self.path("arch/d.003"))
                else:
                    os.truncate(self.path("arch/d.003"), 2000)
                if os.path.exists(self.path("out.bin")):
                    os.remove(self.path("out.bin"))
                before = self.tree()
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin")
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    mismatch(b"d.002"), b"No good copy of piece d.002 (looked in arch); give the "
                    b"directory of a good copy with --from.",
                    b"Nothing was written: out.bin was not created."])
                self.assertNotIn(b"d.003", result.stderr)
                self.assertEqual(self.tree(), before)

                # With good copies, d.003's trouble is told after d.002 is joined in place.
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--from", "good")
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
                said = result.stderr
                damaged = said.find(mismatch(b"d.002"))
                taken = said.find(b"good/d.002 matches its checksum")
                self.assertTrue(0 <= damaged < taken, said)
                self.assertNotIn(b"d.003", said[:taken])
                if after == "truncated":
                    self.assertIn(b"arch/d.003 is damaged", said[taken:])
                self.assertEqual(self.read("out.bin"), self.data)
                self.assertNoTemporaries()

    def test_verify_names_each_piece(self):
        for how, _, lines in self.DAMAGE:
            with self.subTest(how=how):
                self.fresh()
                self.damage(how)
                before = self.tree()
                result = self.run_cli("verify", "arch/d.vsk")
                expected = {line.split(b":")[0]: line for line in lines}
                report = [expected.get(b"d.%03d" % k, b"d.%03d: ok" % k) for k in range(1, 5)]
                self.assertRun(result, FAILED, stdout=b"\n".join(report) + b"\n")
                bad = b", ".join(line.split(b" (")[0].replace(b":", b"").replace(
                    b"wrong length", b"of the wrong length") for line in lines)
                self.assertEqual(result.stderr, b"vesk-cli: %d of 4 pieces %s not good (looked "
                                 b"in arch): %s. Give the folder of a good copy of each with "
                                 b"--from.\n" % (len(lines), b"is" if len(lines) == 1 else b"are",
                                                 bad))
                # With the good copies: every piece good, the damaged copy named.
                result = self.run_cli("verify", "arch/d.vsk", "--from", "good", "--whole-file")
                report = [b"d.%03d: ok" % k for k in range(1, 5)]
                for line in lines:
                    k = int(line[2:5])
                    report[k - 1] = b"d.%03d: ok (good/d.%03d; %s" % (k, k, line.split(b" (")[1])
                self.assertRun(result, DONE, stdout=b"\n".join(report) + b"\nAll 4 pieces are "
                               b"good: each matches its checksum in arch/d.vsk.sha256, and joined "
                               b"they match the whole file's.\n")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.tree(), before)  # verify writes nothing

    def test_a_damaged_piece_into_standard_output_ends_the_run(self):
        for how, out, said in [
            # the damaged piece went out whole before its checksum was known
            ("flipped", lambda: self.data[:2048] + self.read("arch/d.002"),
             b"Piece d.002 is damaged, and what went to standard output cannot be taken back: "
             b"the bytes already written are not to be trusted; discard them."),
            # a length that breaks the rule is seen before a byte of the piece goes out
            ("empty", lambda: b"", b"Nothing was written to standard output."),
            ("truncated", lambda: self.data[:4096],
             b"4096 bytes of the joined file went to standard output before this; they are not "
             b"the whole file, so discard them."),
        ]:
            with self.subTest(how=how):
                self.fresh()
                self.damage(how)
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "-")
                named = next(n for h, n, _ in self.DAMAGE if h == how)
                self.assertRun(result, FAILED, stderr_has=[
                    named[0][1], said, b"Errors Unpacking Vesk Archive"])
                self.assertNotIn(b"Vesk Archive Unpacked", result.stderr)
                self.assertNotIn(b"Insert Next Disk", result.stderr)
                self.assertEqual(result.stdout, out())

    def test_a_checksum_file_that_cannot_be_used_stops_unpack_and_verify(self):
        good = self.read("good/d.vsk.sha256")
        lines = good.split(b"\n")
        for sums, problem in [
            (good.replace(b"  d.002", b" d.002"),
             b"holds a line that is not a checksum line (line 2)"),
            (b"\n".join(lines[:1] + lines[2:]), b"has no line for piece d.002"),
            (good.replace(b"  d.003", b"  e.003"),
             b"has a line for e.003, which is neither a piece of this archive nor its stored "
             b"name d.bin"),
            (b"\n".join(lines[:2]) + b"\n", b"has lines for 2 pieces, but the description "
             b"records 4 pieces: the description is damaged or not this archive's"),
            # Wine cannot look at a Linux FIFO at all; refused all the same.
            ("fifo", b"is not a regular file (a name that cannot be looked at: Invalid parameter)"
             if WINE else b"is not a regular file (a FIFO)"),
            ("folder", b"is not a regular file (a folder)"),
        ]:
            with self.subTest(problem=problem):
                self.fresh()
                if sums == "fifo":
                    os.remove(self.path("arch/d.vsk.sha256"))
                    os.mkfifo(self.path("arch/d.vsk.sha256"))
                elif sums == "folder":
                    os.remove(self.path("arch/d.vsk.sha256"))
                    os.mkdir(self.path("arch/d.vsk.sha256"))
                else:
                    self.write("arch/d.vsk.sha256", sums)
                flip_byte(self.path("arch/d.002"), 10)  # nothing proves it now
                if os.path.exists(self.path("out.bin")):
                    os.remove(self.path("out.bin"))
                said = b"arch/d.vsk.sha256 cannot be used: " + problem + b"."
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    said + b" Nothing proves that the pieces belong to this archive; give "
                    b"--no-verify to join them without checking them.",
                    b"Nothing was written: out.bin was not created."])
                self.assertFalse(os.path.exists(self.path("out.bin")))
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "-", timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[
                    said, b"Nothing was written to standard output."])
                result = self.run_cli("verify", "arch/d.vsk", timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=[said])
                # Asked for, joined without it, and said at the end.
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--no-verify",
                                      timeout=20)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n", stderr_has=[
                    b"warning: The pieces were joined without checking them (--no-verify): "
                    + said])
                self.assertEqual(self.read("out.bin"), b"".join(self.pieces("d", 4, "arch")))

    def test_a_description_with_a_lowered_count_is_not_joined_cut_short(self):
        self.fresh()
        self.write("arch/d.vsk", binary_description(3, b"d.bin"))  # the archive has 4 pieces
        said = (b"arch/d.vsk.sha256 cannot be used: has lines for 4 pieces, but the description "
                b"records 3 pieces: the description is damaged or not this archive's.")
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[said])
        self.assertFalse(os.path.exists(self.path("out.bin")))
        self.assertRun(self.run_cli("verify", "arch/d.vsk"), FAILED, stdout=b"",
                       stderr_has=[said])
        # Asked for: the three pieces it records, and the warning at the end.
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--no-verify")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n", stderr_has=[
            b"The pieces were joined without checking them (--no-verify): " + said])
        self.assertEqual(self.read("out.bin"), b"".join(self.pieces("d", 3, "arch")))

    def test_mutated_checksum_files_never_pass_a_damaged_piece(self):
        good = self.read("good/d.vsk.sha256")
        mutations = []
        for at in range(0, len(good), 23):
            mutations.append(good[:at])
            mutations.append(good[:at] + bytes([good[at] ^ 0x20]) + good[at + 1:])
            mutations.append(good[:at] + good[at + 1:])
        mutations += [good.replace(b"\n", b"\r\n"), good[:-1], good.upper(),
                      good + good.split(b"\n")[0] + b"\n"]
        for number, sums in enumerate(mutations):
            with self.subTest(number=number, sums=sums):
                self.fresh()
                self.write("arch/d.vsk.sha256", sums)
                flip_byte(self.path("arch/d.002"), 100)
                if os.path.exists(self.path("out.bin")):
                    os.remove(self.path("out.bin"))
                result = self.run_cli("unpack", "arch/d.vsk", "-o", "out.bin", "--no-prompt")
                self.assertNotEqual(result.returncode, DONE, result.stderr)
                self.assertFalse(os.path.exists(self.path("out.bin")))
                self.assertNotEqual(self.run_cli("verify", "arch/d.vsk").returncode, DONE)

    def test_a_wrong_whole_file_line_is_found_by_verify_whole_file_alone(self):
        # Every piece line right, the whole file's wrong: the checksum file is
        # damaged, the pieces are not. Unpack judges by the piece lines.
        good = self.read("good/d.vsk.sha256")
        whole = good.split(b"\n")[4]
        self.write("arch/d.vsk.sha256", good.replace(whole, b"0" * 64 + whole[64:]))
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "new.bin")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Unpacked\n")
        self.assertEqual(result.stderr, b"vesk-cli: Every piece matches its checksum in "
                                        b"arch/d.vsk.sha256.\n")
        self.assertEqual(self.read("new.bin"), self.data)
        pieces = b"d.001: ok\nd.002: ok\nd.003: ok\nd.004: ok\n"
        result = self.run_cli("verify", "arch/d.vsk")
        self.assertRun(result, DONE, stdout=pieces + b"All 4 pieces are good: each matches its "
                       b"checksum in arch/d.vsk.sha256.\n")
        result = self.run_cli("verify", "arch/d.vsk", "--whole-file")
        self.assertRun(result, FAILED, stdout=pieces,
                       stderr_has=[b"Every piece matches its checksum in arch/d.vsk.sha256, but "
                                   b"joined they do not match the checksum of the whole file "
                                   b"there"])

    @linux_only("questions on a terminal (a pty) and disks in a mount table of the test's own")
    def test_a_damaged_piece_is_asked_for_on_a_terminal_and_found_on_a_removable_disk(self):
        self.fresh()
        self.damage("flipped")
        session = PtySession(self, ["unpack", "arch/d.vsk", "-o", "out.bin"], self.work)
        session.expect(mismatch(b"d.002"))
        session.expect(b"Pathname for Vesk Archive: d.002")
        session.expect(b"cancel): ")
        session.send(b"arch\r")  # the same damaged copy: said again, asked again
        session.expect(mismatch(b"d.002"))
        session.expect(b"cancel): ")
        session.send(b"good\r")
        status, out = session.finish()
        self.assertEqual(status, DONE, session.seen)
        self.assertEqual(out, b"Vesk Archive Unpacked\n")
        self.assertEqual(self.read("out.bin"), self.data)

        volumes = FakeVolumes(self, os.path.join(self.tmp, "volumes"))
        volumes.disk("STICK", files={"d.002": self.read("good/d.002")})
        volumes.plug("STICK")
        result = self.run_cli("unpack", "arch/d.vsk", "-o", "again.bin")
        self.assertRun(result, DONE, stderr_has=[
            mismatch(b"d.002"),
            volumes.at("STICK", "d.002").encode() + b" matches its checksum; it was joined in "
            b"place of the damaged copy."])
        self.assertEqual(self.read("again.bin"), self.data)
