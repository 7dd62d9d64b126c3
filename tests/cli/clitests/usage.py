from .support import *


class UsageTest(CliTestCase):
    def test_usage_errors_exit_with_2_and_say_what_is_wrong(self):
        self.write("a.bin", b"abc")
        for args, message in [
            ([], b"no command given"),
            (["frobnicate"], b"unknown command frobnicate"),
            (["--size", "1K"], b"a command comes first"),
            (["pack"], b"pack needs the file to split"),
            (["list"], b"list needs a description file"),
            (["unpack"], b"unpack needs a description file"),
            (["verify"], b"verify needs a description file"),
            (["verify", "a.vsk", "-o", "x"], b"unknown option -o"),
            (["verify", "a.vsk", "--checksum"], b"unknown option --checksum"),
            (["unpack", "a.vsk", "--checksum"], b"unknown option --checksum"),
            (["pack", "a.bin", "--checksum=yes"], b"--checksum takes no value"),
            (["pack", "a.bin", "b.bin"], b"unexpected b.bin"),
            (["pack", "a.bin", "--size"], b"--size needs a value"),
            (["pack", "a.bin", "--size", "0"], b"--size 0"),
            (["pack", "a.bin", "--size", "0K"], b"--size 0"),
            (["pack", "a.bin", "--size", "4294967296"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "4194304K"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "4096M"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "99999999999999999999999"], b"4,294,967,295"),
            (["pack", "a.bin", "--size", "12G"], b"more than the largest piece, 4,294,967,295"),
            (["pack", "a.bin", "--size", "-5"], b"--size -5: give a number of bytes"),
            (["pack", "a.bin", "--cluster", "0"], b"--cluster 0"),
            (["pack", "a.bin", "--cluster", "x"], b"--cluster takes"),
            (["pack", "a.bin", "--memory", "3"], b"--memory takes 1, 2, 4, 8 or 16"),
            (["pack", "a.bin", "--text=yes"], b"--text takes no value"),
            (["pack", "a.bin", "-o", ""], b"-o needs a file name"),
            (["pack", "a.bin", "--ignore-lengths"], b"unknown option --ignore-lengths"),
            (["pack", "a.bin", "--force=yes"], b"--force takes no value"),
            (["unpack", "a.vsk", "--memory", "3"], b"--memory takes 1, 2, 4, 8 or 16"),
            (["unpack", "a.vsk", "--ignore-lengths=1"], b"--ignore-lengths takes no value"),
            (["list", "a.vsk", "--force"], b"unknown option --force"),
            (["list", "a.vsk", "--from", "d"], b"unknown option --from"),
            (["unpack", "a.vsk", "--prompt"], b"unknown option --prompt"),
            (["unpack", "a.vsk", "--from"], b"--from needs a value"),
        ]:
            with self.subTest(args=args):
                before = self.tree()
                self.assertRun(self.run_cli(*args), USAGE, stdout=b"",
                               stderr_has=[message, b"Try 'vesk-cli --help'."])
                self.assertEqual(self.tree(), before)

    def test_help_and_version(self):
        self.assertRun(self.run_cli("--version"), DONE, stdout=b"Vesk Version 1.23\n")
        for args in [["--help"], ["-h"], ["pack", "--help"], ["unpack", "x", "--help"]]:
            with self.subTest(args=args):
                result = self.run_cli(*args)
                self.assertRun(result, DONE, stdout_has=[b"Usage:", b"vesk-cli " +
                                                         (args[0] if len(args) > 1 else "pack").encode()])
                self.assertEqual(result.stderr, b"")

    # The synopsis --help prints, and a value each placeholder in it stands for.
    SYNOPSIS = (
        b"Usage:\n"
        b"  vesk-cli pack SOURCE [-o DESCRIPTION] [--size SIZE] [--pieces N] [--cluster N] [--text]\n"
        b"                [--no-include] [--prompt] [--force] [--ignore-space] [--no-checksum]\n"
        b"                [--whole-file-checksum] [--name NAME] [--recovery N]\n"
        b"                [--memory 1|2|4|8|16]\n"
        b"  vesk-cli list DESCRIPTION\n"
        b"  vesk-cli unpack DESCRIPTION [-o OUTPUT|-] [--from DIR]... [--force] [--no-prompt]\n"
        b"                [--ignore-lengths] [--no-verify] [--rebuild] [--memory 1|2|4|8|16]\n"
        b"  vesk-cli verify DESCRIPTION [--from DIR]... [--whole-file] [--memory 1|2|4|8|16]\n"
        b"  vesk-cli describe PIECE [--name NAME] [--text] [--force]\n"
        b"  vesk-cli protect DESCRIPTION --recovery N [-o DIR] [--memory 1|2|4|8|16]\n"
        b"  vesk-cli repair DESCRIPTION [--from DIR]... [-o DIR] [--memory 1|2|4|8|16]\n"
        b"  vesk-cli --help | --version\n\n")
    VALUES = {"DESCRIPTION": "d.vsk", "SIZE": "1.5M", "N": "512",
              "1|2|4|8|16": "4", "OUTPUT|-": "out", "DIR": "dir", "NAME": "n.bin",
              "--recovery": "2"}

    def test_usage_shows_each_command_with_the_options_it_takes(self):
        result = self.run_cli("--help")
        self.assertTrue(result.stdout.startswith(self.SYNOPSIS), result.stdout)
        self.assertIn(b"(default floppy,\n         1,457,664 bytes; zip is 100,431,872, fat32 "
                      b"4,294,967,295, the largest\n         piece, cd 700 MiB)", result.stdout)
        # Every option shown for a command is taken by it: the --help after it
        # is reached only when the option (and its value) was read without fault.
        synopsis = self.SYNOPSIS.decode().replace("\n                ", " ")
        for line in synopsis.splitlines()[1:8]:
            words = line.split()
            command, items = words[1], " ".join(words[3:])
            if not items:
                continue  # list takes no option of its own
            # An option the command needs comes first, without brackets.
            needed, bracket, optional = items.partition(" [")
            if not needed.startswith("["):
                items = bracket.strip() + optional
            for item in ([needed] if not needed.startswith("[") else []) + \
                    items.replace("]...", "]").strip("[]").split("] ["):
                option, _, placeholder = item.partition(" ")
                value = self.VALUES.get(option, self.VALUES.get(placeholder))
                args = [command, "x", option] + ([value] if placeholder else [])
                with self.subTest(args=args):
                    self.assertRun(self.run_cli(*args, "--help"), DONE,
                                   stdout_has=[b"Usage:"])

    def test_size_units_and_equals_form(self):
        self.write("a.bin", data_of(5 * 1024 + 1))
        for args, first in [(["--size", "5K"], 5120), (["--size=5k"], 5120),
                            (["--size", "5121"], 5121), (["--size", "floppy"], 5121)]:
            with self.subTest(args=args):
                self.assertRun(self.run_cli("pack", "--no-checksum", "a.bin", "--no-include",
                                            "-q", "--force",
                                            *args), DONE)
                self.assertEqual(len(self.read("a.001")), first)
