from .support import *

import fcntl
import termios

FLOPPY = 1457664

NOTE = (b"Standard input is read to its end and its pieces counted there: no room is kept for "
        b"the description on disk 1 (as with --no-include).")


def checksum_lines(pieces, names):
    return b"".join(hashlib.sha256(data).hexdigest().encode() + b"  " + name + b"\n"
                    for data, name in zip(pieces, names))


class StreamCase(CliTestCase):
    def assertArchiveOf(self, data, base, name, size, text=False, checksums=True, where=""):
        """The archive beside where holds data in full pieces of size and a short last one,
        described under name, and unpacks to data byte for byte."""
        count = (len(data) + size - 1) // size
        pieces = self.pieces(base, count, where)
        self.assertEqual(b"".join(pieces), data)
        self.assertEqual([len(p) for p in pieces[:-1]], [size] * (count - 1))
        self.assertFalse(os.path.exists(self.path(os.path.join(where, "%s.%03d" % (base, count + 1)))))
        description = self.read(os.path.join(where, base + ".vsk"))
        self.assertEqual(description, text_description(count, name) if text
                         else binary_description(count, name))
        checksum_path = os.path.join(where, base + ".vsk.sha256")
        if checksums:
            names = [b"%s.%03d" % (base.encode(), k) for k in range(1, count + 1)]
            self.assertEqual(self.read(checksum_path), checksum_lines(pieces, names))
        else:
            self.assertFalse(os.path.exists(self.path(checksum_path)))
        out = os.path.join(self.tmp, "joined-" + base)
        self.assertRun(self.run_cli("unpack", os.path.join(where, base + ".vsk"), "-o", out, "-q",
                                    "--force"), DONE)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), data)
        os.remove(out)
        self.assertNoTemporaries()


class StandardInputTest(StreamCase):
    """pack - reads standard input to its end: every piece is full but the last, and the
    description and the checksum file, which hold the count, come after it."""

    def test_standard_input_is_packed_into_full_pieces_and_joined_byte_for_byte(self):
        for length, args, size, text, checksums in [
            (1, [], FLOPPY, False, True),
            (FLOPPY, [], FLOPPY, False, True),  # exactly one piece: no empty second
            (2 * FLOPPY + 1234, [], FLOPPY, False, True),
            (4321, ["--size", "1000"], 1000, False, True),
            (3000, ["--size", "1000"], 1000, False, True),  # a whole number of pieces
            (4321, ["--size", "1000", "--text"], 1000, True, True),
            (4321, ["--size", "1000", "--no-checksum"], 1000, False, False),
            (12 * 1000 + 7, ["--size", "1000", "--text", "--memory", "1"], 1000, True, True),
        ]:
            with self.subTest(length=length, args=args):
                data = data_of(length, seed=length)
                base = "in%d" % length + ("t" if text else "") + ("n" if not checksums else "")
                result = self.run_cli("pack", "-", "--name", "backup.tar", "-o", base + ".vsk",
                                      *args, stdin=data)
                self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n",
                               stderr_has=[NOTE])
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertArchiveOf(data, base, b"backup.tar", size, text, checksums)

    def test_the_whole_file_line_is_of_what_came_through_the_pipe(self):
        data = data_of(5500, seed=3)
        self.assertRun(self.run_cli("pack", "-", "--name", "b.tar", "--size", "2000",
                                    "--whole-file-checksum", "-q", stdin=data), DONE, stdout=b"")
        lines = self.read("b.vsk.sha256").splitlines()
        self.assertIn(hashlib.sha256(data).hexdigest().encode() + b"  b.tar", lines)
        self.assertEqual(len(lines), 4)
        self.assertRun(self.run_cli("verify", "b.vsk", "--whole-file"), DONE)

    def test_a_pipe_that_gives_a_few_bytes_at_a_time_still_fills_every_piece(self):
        data = data_of(5555, seed=5)
        proc = subprocess.Popen(cli_command("pack", "-", "--name", "slow.bin", "--size", "1000",
                                            "-q"),
                                cwd=self.work, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        for at in range(0, len(data), 333):
            proc.stdin.write(data[at:at + 333])
            proc.stdin.flush()
            time.sleep(0.002)
        proc.stdin.close()
        err = proc.stderr.read()
        proc.stdout.read()
        proc.stdout.close()
        proc.stderr.close()
        self.assertEqual(proc.wait(timeout=60), DONE, err)
        self.assertArchiveOf(data, "slow", b"slow.bin", 1000)

    def test_empty_input_and_a_missing_name_write_nothing(self):
        before = self.tree()
        result = self.run_cli("pack", "-", "--name", "e.bin", stdin=b"")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"Standard input is empty: there is nothing to pack.", b"Nothing was written."])
        result = self.run_cli("pack", "-", stdin=b"abc")
        self.assertRun(result, USAGE, stdout=b"", stderr_has=[
            b"pack - reads standard input, which has no name: give --name NAME"])
        without = b": the joined file's name, without a folder"
        for name, said_ in [("dir/x", without), ("..", without),
                            ("", b"--name needs the joined file's name")]:
            with self.subTest(name=name):
                self.assertRun(self.run_cli("pack", "-", "--name", name, stdin=b"abc"), USAGE,
                               stderr_has=[said_])
        self.assertEqual(self.tree(), before)

    def test_a_file_named_dash_is_packed_through_dot_slash(self):
        data = data_of(3000, seed=7)
        self.write("-", data)
        result = self.run_cli("pack", "./-", stdin=b"not this")
        self.assertRun(result, DONE, stdout=b"Vesk Archive Created\n")
        self.assertNotIn(NOTE, result.stderr)  # a file of known length keeps room on disk 1
        self.assertEqual(self.read("-.vsk"), binary_description(1, b"-"))
        self.assertEqual(self.pieces("-", 1), [data])
        # And --name names a regular file's contents too, packed as ever.
        self.assertRun(self.run_cli("pack", "./-", "--name", "renamed.bin", "-o", "r.vsk", "-q"),
                       DONE)
        self.assertEqual(self.read("r.vsk"), binary_description(1, b"renamed.bin"))

    def test_files_with_piece_names_are_in_the_way_whatever_their_number(self):
        data = data_of(2500, seed=9)
        self.write("s.009", b"old nine")
        before = self.tree()
        self.assertRun(self.run_cli("pack", "-", "--name", "s.bin", "--size", "1000", stdin=data),
                       FAILED, stderr_has=[b"./s.009 already exists; nothing was written. "
                                           b"Give --force"])
        self.assertEqual(self.tree(), before)
        result = self.run_cli("pack", "-", "--name", "s.bin", "--size", "1000", "--force",
                              stdin=data)
        self.assertRun(result, DONE, stderr_has=[b"s.009 in . has a piece name beyond this "
                                                 b"archive's 3 pieces; left as it was"])
        self.assertEqual(self.read("s.009"), b"old nine")
        self.assertArchiveOf(data, "s", b"s.bin", 1000)

    @linux_only("65,536 files through Wine take minutes; the limit is the engine's, the same on both")
    def test_past_65535_pieces_the_run_stops_and_keeps_the_pieces(self):
        # Pieces of one byte on a tmpfs, where 65,535 files are quick to make.
        where = "many"
        try:
            self.mount_small_disk(where, "320m,nr_inodes=70000")
        except unittest.SkipTest:
            os.makedirs(self.path(where), exist_ok=True)
        data = data_of(65536, seed=11)
        result = self.run_cli("pack", "-", "--name", "m.bin", "--size", "1", "--no-checksum",
                              "-o", where + "/m.vsk", stdin=data, timeout=120)
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"Standard input holds more than 65,535 pieces of 1 byte, more than a description "
            b"can record; packing stopped after piece 65,535. Pack it again with a larger "
            b"--size.",
            b"Pieces many/m.001 to many/m.65535 are kept, but no description was written",
            b"Error Creating Vesk Archive"])
        names = sorted(os.listdir(self.path(where)))
        self.assertEqual(len(names), 65535)
        self.assertEqual(names[0], "m.001")
        self.assertNotIn("m.vsk", names)
        self.assertEqual(self.read(where + "/m.65535"), data[65534:65535])
        self.assertEqual(self.read(where + "/m.001"), data[:1])
        self.assertNoTemporaries()


@linux_only("FIFOs, /dev/fd and a controlling terminal are Linux's")
class StandardInputTerminalTest(StreamCase):
    """A stream named by its path, and the questions of --prompt while standard input
    carries the data."""

    def test_a_fifo_or_pipe_named_with_name_is_read_to_its_end(self):
        data = data_of(2 * 1000 + 17, seed=13)
        os.mkfifo(self.path("fifo"))

        def feed():
            with open(self.path("fifo"), "wb") as f:
                for at in range(0, len(data), 500):
                    f.write(data[at:at + 500])
                    f.flush()
        writer = threading.Thread(target=feed)
        writer.start()
        result = self.run_cli("pack", "fifo", "--name", "f.bin", "--size", "1000", timeout=30)
        writer.join()
        self.assertRun(result, DONE, stderr_has=[b"fifo is read to its end"])
        self.assertArchiveOf(data, "f", b"f.bin", 1000)
        # A pipe as a shell's <(...) gives it: /dev/fd/N.
        read, write = os.pipe()
        proc = subprocess.Popen(cli_command("pack", "/dev/fd/%d" % read, "--name", "p.bin",
                                            "--size", "1000", "-o", "p.vsk", "-q"),
                                cwd=self.work, env=self.env, pass_fds=(read,),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(read)
        os.write(write, data)
        os.close(write)
        out, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, DONE, err)
        self.assertArchiveOf(data, "p", b"p.bin", 1000)

    def start_on_a_terminal(self, args, data):
        """vesk-cli with data on standard input and the pty as its controlling terminal,
        which its standard error is too."""
        master, slave = pty.openpty()
        name = os.ttyname(slave)

        def take_terminal():
            fd = os.open(name, os.O_RDWR)
            fcntl.ioctl(fd, termios.TIOCSCTTY, 0)
            os.close(fd)
        proc = subprocess.Popen(cli_command(*args), cwd=self.work, env=self.env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=slave,
                                start_new_session=True, preexec_fn=take_terminal)
        os.close(slave)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())

        def feed():
            try:
                proc.stdin.write(data)
                proc.stdin.close()
            except BrokenPipeError:
                pass
        threading.Thread(target=feed, daemon=True).start()
        return proc, master

    def test_prompt_asks_for_the_description_disk_after_the_last_piece(self):
        data = data_of(2 * 1000 + 300, seed=17)
        proc, master = self.start_on_a_terminal(
            ["pack", "-", "--name", "t.bin", "--size", "1000", "--prompt"], data)
        seen = b""

        def expect(text):
            nonlocal seen
            while text not in seen:
                ready, _, _ = select.select([master], [], [], 30)
                self.assertTrue(ready, "no %r in %r" % (text, seen))
                chunk = os.read(master, 4096)
                self.assertTrue(chunk, "ended without %r in %r" % (text, seen))
                seen += chunk
            at = seen.index(text) + len(text)
            said, seen = seen[:at], seen[at:]
            return said
        for disk in (1, 2, 3):
            expect(b"This will be Disk %d\r\nPress Enter to continue, or q to cancel: " % disk)
            os.write(master, b"\n")
        said = expect(b"Insert Blank Disk for VESK (.vsk) file.\r\n"
                      b"Press Enter to continue, or q to cancel: ")
        self.assertNotIn(b"Disk 4", said)
        # The bar counts the pieces with no total, which only the end gives.
        self.assertIn(b"] 3 pieces  ", said)
        self.assertNotIn(b"/0 pieces", said)
        # Asked once the last piece is written, before the description is.
        self.assertEqual(len(self.read("t.003")), 300)
        self.assertFalse(os.path.exists(self.path("t.vsk")))
        os.write(master, b"\n")
        out = proc.stdout.read()
        proc.stdout.close()
        self.assertEqual(proc.wait(timeout=30), DONE)
        os.close(master)
        self.assertEqual(out, b"Vesk Archive Created\n")
        self.assertArchiveOf(data, "t", b"t.bin", 1000)

    def test_prompt_without_a_terminal_is_refused(self):
        before = self.tree()
        proc = subprocess.run(cli_command("pack", "-", "--name", "t.bin", "--prompt"),
                              cwd=self.work, env=self.env, input=b"abc", capture_output=True,
                              start_new_session=True, timeout=30)
        self.assertRun(proc, FAILED, stdout=b"", stderr_has=[
            b"--prompt asks for each disk on the terminal, as standard input carries the data, "
            b"and this run has no terminal; pack without --prompt. Nothing was written."])
        self.assertEqual(self.tree(), before)
