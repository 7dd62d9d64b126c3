from .support import *


@linux_only("Windows has no FIFOs or Unix sockets")
class FifoTest(CliTestCase):
    """A FIFO is never opened to wait for a writer, and never written or replaced."""

    def test_a_fifo_is_refused_at_once_wherever_it_lies(self):
        self.write("data.bin", data_of(5000))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "arch/d.vsk",
                                    "--size", "2K"),
                       FAILED)
        os.mkdir(self.path("arch"))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-o", "arch/d.vsk",
                                    "--size", "2K", "-q"),
                       DONE)
        os.mkfifo(self.path("fifo"))
        os.mkfifo(self.path("f.vsk"))
        os.mkfifo(self.path("data.002"))
        os.mkfifo(self.path("out.bin"))
        not_a_file = b"Not a regular file (a FIFO)"
        for args, messages, status_text in [
            (["pack", "--no-checksum", "fifo"], [b"fifo: " + not_a_file],
              b"Error Creating Vesk Archive"),
            (["pack", "--no-checksum", "data.bin", "-o", "f.vsk", "--force"],
             [b"f.vsk: " + not_a_file + b"; only a file or a link is replaced. Move it away, or "
              b"choose another description name with -o.", b"Nothing was written."],
             b"Error Creating Vesk Archive"),
            (["pack", "--no-checksum", "data.bin", "--size", "2K", "--force"],
             [b"./data.002: " + not_a_file, b"Nothing was written."],
             b"Error Creating Vesk Archive"),
            (["list", "fifo"], [b"vesk-cli: fifo: " + not_a_file], None),
            (["unpack", "fifo"], [b"vesk-cli: fifo: " + not_a_file + b"\n"],
             b"Errors Unpacking Vesk Archive"),
            (["unpack", "arch/d.vsk", "-o", "out.bin", "--force"],
             [b"out.bin: " + not_a_file + b"; only a file or a link is replaced. Give -o the "
              b"name of a file, or a name not yet taken."], b"Errors Unpacking Vesk Archive"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                result = self.run_cli(*args, timeout=20)
                self.assertRun(result, FAILED, stdout=b"", stderr_has=messages)
                if status_text:
                    self.assertIn(status_text, result.stderr)
                self.assertEqual(self.tree(), before)  # every FIFO still a FIFO, nothing new

    def test_a_socket_at_the_output_name_is_refused(self):
        self.write("data.bin", data_of(100))
        self.assertRun(self.run_cli("pack", "--no-checksum", "data.bin", "-q"), DONE)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(server.close)
        server.bind(self.path("sock.bin"))
        before = self.tree()
        result = self.run_cli("unpack", "data.vsk", "-o", "sock.bin", "--force")
        self.assertRun(result, FAILED, stdout=b"", stderr_has=[
            b"sock.bin: Not a regular file (a socket)", b"Give -o the name of a file"])
        self.assertEqual(self.tree(), before)
