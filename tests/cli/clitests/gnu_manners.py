from .support import *


class GnuMannersTest(CliTestCase):
    """What a user of GNU tools expects: one line per failure, help per command, -oDIR,
    bash completion."""

    def test_a_failure_is_one_line_naming_the_file(self):
        for command, after in [("list", b""), ("verify", b""),
                               ("unpack", b"Errors Unpacking Vesk Archive\n")]:
            with self.subTest(command=command):
                result = self.run_cli(command, "nosuch.vsk")
                self.assertRun(result, FAILED, stdout=b"")
                self.assertEqual(result.stderr, b"vesk-cli: nosuch.vsk: " + NO_FILE + b"\n" +
                                 after)
        # The engine's own words for the window are not said beside vesk-cli's.
        self.write("a.bin", data_of(100))
        self.assertRun(self.run_cli("pack", "a.bin", "-q"), DONE)
        result = self.run_cli("unpack", "a.vsk", "-o", "nodir/out.bin")
        self.assertRun(result, FAILED, stdout=b"")
        self.assertTrue(result.stderr.startswith(b"vesk-cli: nodir/out.bin: cannot be created. "),
                        result.stderr)
        self.assertNotIn(b"Error creating output file", result.stderr)

    def test_help_of_one_command(self):
        for command, shown, hidden in [
            ("pack", b"  vesk-cli pack SOURCE [-o DESCRIPTION] [--size SIZE] [--pieces N]",
             b"vesk-cli unpack"),
            ("unpack", b"  vesk-cli unpack DESCRIPTION [-o OUTPUT|-]", b"vesk-cli pack"),
            ("describe", b"  vesk-cli describe PIECE [--name NAME] [--text] [--force]\n",
             b"vesk-cli verify"),
        ]:
            with self.subTest(command=command):
                result = self.run_cli(command, "--help")
                self.assertRun(result, DONE, stderr_has=[])
                self.assertTrue(result.stdout.startswith(b"Usage:\n" + shown), result.stdout)
                self.assertIn(b"\n" + command.encode() + b" ", result.stdout)
                self.assertNotIn(hidden, result.stdout)
                self.assertTrue(result.stdout.endswith(
                    b"vesk-cli --help describes every command, the files written and the exit "
                    b"status.\n"))
                self.assertEqual(result.stderr, b"")
        whole = self.run_cli("--help").stdout
        for command in [b"pack", b"list", b"unpack", b"verify", b"describe", b"protect", b"repair"]:
            self.assertIn(b"  vesk-cli " + command + b" ", whole)

    def test_a_short_option_takes_its_value_in_the_same_word(self):
        self.write("a.bin", data_of(3000))
        os.mkdir(self.path("out"))
        self.assertRun(self.run_cli("pack", "a.bin", "-oout/", "--size", "2K", "-q"), DONE)
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         ["a.001", "a.002", "a.vsk", "a.vsk.sha256"])
        self.assertRun(self.run_cli("unpack", "out/a.vsk", "-oback.bin", "-q"), DONE)
        self.assertEqual(self.read("back.bin"), data_of(3000))
        self.assertRun(self.run_cli("list", "out/a.vsk", "-ox"), USAGE,
                       stderr_has=[b"unknown option -ox"])

    @linux_only("bash completion")
    def test_bash_completes_commands_options_and_presets(self):
        bash = shutil.which("bash")
        if bash is None:
            self.skipTest("no bash")
        script = os.path.join(SOURCE_ROOT, "cli", "vesk-cli.bash-completion")

        def candidates(*words):
            line = " ".join(words)
            program = ('source "$1"; complete -p vesk-cli; COMP_WORDS=(%s); '
                       'COMP_CWORD=%d; COMP_LINE=%s; COMP_POINT=${#COMP_LINE}; _vesk_cli; '
                       'printf "%%s\\n" "${COMPREPLY[@]}"'
                       % (" ".join(shlex.quote(w) for w in words), len(words) - 1,
                          shlex.quote(line)))
            done = subprocess.run([bash, "--norc", "-c", program, "bash", script],
                                  capture_output=True, cwd=self.work, check=True)
            lines = done.stdout.decode().splitlines()
            self.assertEqual(lines[0], "complete -F _vesk_cli vesk-cli")
            return sorted(line for line in lines[1:] if line)

        self.assertEqual(candidates("vesk-cli", ""),
                         ["describe", "list", "pack", "protect", "repair", "unpack", "verify"])
        self.assertEqual(candidates("vesk-cli", "un"), ["unpack"])
        self.assertEqual(candidates("vesk-cli", "pack", "a.bin", "--size", ""),
                         ["cd", "fat32", "floppy", "zip"])
        self.assertEqual(candidates("vesk-cli", "pack", "a.bin", "--size", "f"),
                         ["fat32", "floppy"])
        self.assertEqual(candidates("vesk-cli", "-q", "unpack", "--f"),
                         ["--force", "--from"])
        # Every option a command's help shows is offered after it, and no other of its own.
        for command in ["pack", "list", "unpack", "verify", "describe", "protect", "repair"]:
            with self.subTest(command=command):
                usage = self.run_cli(command, "--help").stdout.decode()
                synopsis = usage.split("\n\n")[0]
                import re
                shown = set(re.findall(r"\[(-[-a-z]+|-o)[ \]]", synopsis))
                shown |= set(re.findall(r" (--[-a-z]+) [A-Z]", synopsis))  # required: --recovery N
                offered = set(candidates("vesk-cli", command, "x", "-"))
                self.assertEqual(offered - {"-q", "--quiet", "--help", "-h", "--version"}, shown)
        self.write("d/photos.vsk", b"")
        self.write("d/photos.001", b"")
        self.write("d/notes.txt", b"")
        self.assertEqual(candidates("vesk-cli", "unpack", "d/"), ["d/photos.001", "d/photos.vsk"])
        self.assertEqual(candidates("vesk-cli", "describe", "d/"), ["d/photos.001"])

    @linux_only("the installed layout of a Linux build")
    def test_bash_completion_is_installed_beside_the_program(self):
        cmake = shutil.which("cmake")
        build = os.path.dirname(os.path.dirname(VESK))
        if cmake is None or not os.path.exists(os.path.join(build, "cli", "cmake_install.cmake")):
            self.skipTest("no CMake build folder around " + VESK)
        prefix = os.path.join(self.tmp, "prefix")
        subprocess.run([cmake, "--install", os.path.join(build, "cli"), "--prefix", prefix],
                       capture_output=True, check=True)
        installed = os.path.join(prefix, "share", "bash-completion", "completions", "vesk-cli")
        source = os.path.join(SOURCE_ROOT, "cli", "vesk-cli.bash-completion")
        with open(installed, "rb") as got, open(source, "rb") as want:
            self.assertEqual(got.read(), want.read())
        self.assertTrue(os.path.exists(os.path.join(prefix, "bin", "vesk-cli")))
