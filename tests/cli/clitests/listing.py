from .support import *


class ListTest(CliTestCase):
    def test_list_shows_the_stored_name_and_the_pieces_in_both_forms(self):
        self.write("src/Holiday Photos.zip", data_of(2500))
        for form in [[], ["--text"]]:
            with self.subTest(form=form):
                self.assertRun(self.run_cli("pack", "--no-checksum", "src/Holiday Photos.zip",
                                            "-o", "hol.vsk",
                                            "--size", "1K", "--no-include", "-q", "--force",
                                            *form), DONE)
                self.assertRun(self.run_cli("list", "hol.vsk"), DONE,
                               stdout=b"Holiday Photos.zip\tVesked File\nhol.001\nhol.002\n"
                                      b"hol.003\n")
                self.assertEqual(self.run_cli("list", "hol.vsk").stderr,
                                 b"vesk-cli: No checksum file (hol.vsk.sha256): unpack and verify "
                                 b"can check only the pieces' lengths, and nothing proves that a "
                                 b"piece belongs to this archive.\n")
                self.assertEqual(self.run_cli("list", "hol.vsk", "-q").stderr, b"")

    def test_names_beyond_999_pieces_and_control_characters(self):
        self.write("many.vsk", text_description(1001, b"evil\x1b[2J\tname"))
        result = self.run_cli("list", "many.vsk")
        self.assertRun(result, DONE)
        lines = result.stdout.split(b"\n")
        self.assertEqual(lines[0], b"evil?[2J?name\tVesked File")
        self.assertEqual(lines[1], b"many.001")
        self.assertEqual(lines[1000], b"many.1000")
        self.assertEqual(lines[1001], b"many.1001")
        self.assertEqual(lines[1002:], [b""])

    def test_descriptions_the_engine_refuses(self):
        # One line each, naming the file: "vesk-cli: FILE: what went wrong".
        damaged = b"not a Vesk description file, or a damaged one.\n"
        newer = b"written by a newer version of Vesk, which is needed to read it.\n"
        for name, content, message in [
            ("missing.vsk", None, None),  # the system's own reason
            ("empty.vsk", b"", b"empty; it is not a Vesk description file.\n"),
            ("short.vsk", b"VES", damaged),
            ("lower.vsk", b"textvesk\r\nVer=1\r\nMinVer=1\r\nFiles=1\r\nx\r\n", damaged),
            ("huge.vsk", text_description(4294967295, b"x"), damaged),
            ("trunc.vsk", b"VESK\x01\x01\x03\x00\x0a\x00rep", damaged),
            ("trunc2.vsk", b"VESK\x01", damaged),
            ("longname.vsk", b"VESK\x01\x01\x01\x00\x00\x01" + b"n" * 256, damaged),
            ("newer.vsk", b"VESK\x01\x02\x01\x00\x01\x00x", newer),
            ("newer.txt", b"TEXTVESK\r\nVer=2\r\nMinVer=2\r\nFiles=1\r\nx\r\n", newer),
        ]:
            with self.subTest(name=name):
                if content is not None:
                    self.write(name, content)
                result = self.run_cli("list", name)
                self.assertRun(result, FAILED, stdout=b"")
                prefix = b"vesk-cli: " + name.encode() + b": "
                if message is None:
                    self.assertTrue(result.stderr.startswith(prefix), result.stderr)
                    self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                else:
                    self.assertEqual(result.stderr, prefix + message)

    def test_an_archive_without_pieces_lists_nothing(self):
        self.write("none.vsk", b"TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=\r\nx\r\n")
        self.assertRun(self.run_cli("list", "none.vsk"), DONE, stdout=b"",
                       stderr_has=[b"records no pieces"])
