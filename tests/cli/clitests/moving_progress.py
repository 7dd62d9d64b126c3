from .support import *


@linux_only("the bar on a terminal (a pty); a Wine console draws the same text")
class MovingProgressTest(CliTestCase):
    """The bar on a terminal at a slow read: it moves within a piece, refreshed several times a
    second with bytes, rate and time left, and never draws over a question."""

    MIB = 1 << 20

    def draws(self, session, quiet_for=None):
        """Each text the bar drew, with the time it came, until the run ends; with quiet_for,
        until nothing came for that many seconds, or at most twice that long."""
        seen, start = [], time.monotonic()
        limit = start + (2 * quiet_for if quiet_for else 60)
        pending = b""
        while time.monotonic() < limit:
            ready, _, _ = select.select([session.master], [], [], quiet_for or 60)
            if not ready:
                break
            try:
                chunk = os.read(session.master, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                break
            session.seen += chunk
            pending += chunk
            *parts, pending = pending.split(b"\r")
            for part in parts:
                text = part.replace(b"\x1b[K", b"")
                if text.startswith(b"["):
                    seen.append((time.monotonic() - start, text))
        if pending.replace(b"\x1b[K", b"").startswith(b"["):
            seen.append((time.monotonic() - start, pending.replace(b"\x1b[K", b"")))
        return seen

    def start(self, args, delay_us):
        self.env["VESK_TEST_DELAY_PER_TRANSFER_US"] = str(delay_us)
        session = PtySession(self, args + ["--memory", "1"], self.work)
        self.addCleanup(lambda: session.proc.poll() is None and session.proc.kill())
        return session

    def test_pack_moves_within_its_one_piece_with_rate_and_time_left(self):
        data = data_of(3 * self.MIB, seed=4)
        self.write("data.bin", data)
        # Three transfers of 1 MiB, each waiting 0.6 s: the one piece takes some 2 s.
        session = self.start(["pack", "data.bin", "--size", "8M", "--no-checksum"], 600000)
        draws = self.draws(session)
        status, out = session.finish()
        self.assertEqual((status, out), (DONE, b"Vesk Archive Created\n"), session.seen)
        self.assertEqual(self.read("data.001"), data)
        texts = [text for _, text in draws]
        self.assertEqual(texts[0], b"[                    ] 0/1 pieces  0 B of 3.0 MiB")
        for done, bar in [(b"1.0", b"[######              ]"), (b"2.0", b"[#############       ]")]:
            self.assertTrue(any(t.startswith(bar + b" 0/1 pieces  " + done + b" MiB of 3.0 MiB")
                                for t in texts), texts)
        within = [t for t in texts if t.startswith(b"[") and b" 0/1 pieces " in t]
        self.assertTrue(any(re.fullmatch(rb"\[#+ +\] 0/1 pieces  [12]\.0 MiB of 3\.0 MiB  "
                                         rb"\d+\.\d (KiB|MiB)/s  0:0\d left", t)
                            for t in within), within)
        self.assertEqual(texts[-1][:50],
                         b"[####################] 1/1 pieces  3.0 MiB of 3.0 MiB"[:50])
        # Refreshed at least twice a second while the piece is copied, though each transfer
        # takes longer than that.
        times = [t for t, text in draws if b" 0/1 pieces " in text]
        self.assertGreater(times[-1] - times[0], 1.0, draws)
        gaps = [b - a for a, b in zip(times, times[1:])]
        self.assertLessEqual(max(gaps), 0.5, draws)

    def test_unpack_moves_within_each_piece_and_reckons_the_rest(self):
        data = data_of(4 * self.MIB, seed=5)
        self.write("data.bin", data)
        self.assertRun(self.run_cli("pack", "data.bin", "--size", "2M", "--no-include",
                                    "--no-checksum"), DONE)
        os.remove(self.path("data.bin"))
        # Two pieces of two transfers each, each transfer waiting 0.6 s: more than two ticks.
        session = self.start(["unpack", "data.vsk", "-o", "data.bin"], 600000)
        draws = self.draws(session)
        status, out = session.finish()
        self.assertEqual((status, out), (DONE, b"Vesk Archive Unpacked\n"), session.seen)
        self.assertEqual(self.read("data.bin"), data)
        texts = [text for _, text in draws]
        # The length is reckoned from the piece in hand until the last piece is.
        self.assertTrue(any(t.startswith(b"[#####               ] 0/2 pieces  1.0 MiB of ~4.0 MiB")
                            for t in texts), texts)
        self.assertTrue(any(t.startswith(b"[###############     ] 1/2 pieces  3.0 MiB of 4.0 MiB")
                            for t in texts), texts)
        self.assertTrue(texts[-1].startswith(b"[####################] 2/2 pieces  4.0 MiB of "
                                             b"4.0 MiB"), texts)

    def test_a_question_on_the_line_is_not_drawn_over(self):
        data = data_of(self.MIB + self.MIB // 2, seed=6)
        self.write("data.bin", data)
        session = self.start(["pack", "data.bin", "--size", "1M", "--no-checksum", "--prompt"],
                             200000)
        session.expect(b"This will be Disk 1")
        session.expect(b"cancel: ")
        session.send(b"\r")
        session.expect(b"This will be Disk 2")
        session.expect(b"cancel: ")
        # The bar ticks on its thread meanwhile; a second later the question is still the
        # last thing on the line.
        asked = len(session.seen)
        self.assertEqual(self.draws(session, quiet_for=1.5), [])
        self.assertTrue(session.seen.endswith(b"cancel: "), session.seen[asked - 200:])
        session.send(b"\r")
        session.expect(b"Insert Disk 1 Again to Continue.")
        session.send(b"\r")
        status, out = session.finish()
        self.assertEqual((status, out), (DONE, b"Vesk Archive Created\n"), session.seen)
        self.assertEqual(b"".join(self.pieces("data", 2)), data)
        self.assertIn(b"2/2 pieces", session.seen)
