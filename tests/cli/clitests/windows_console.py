from .support import *


@unittest.skipUnless(WINE and TMUX, "the Windows build in a Wine console: cli_test.py --wine "
                     "VESK_CLI_EXE, with tmux")
class WindowsConsoleTest(CliTestCase):
    """vesk-cli.exe in a Wine console, as a user sees it: the questions and errors with names
    of any script, an answer typed in, Ctrl+C at a question."""

    NAME = "\u00c9T\u00c9 \u03a9\u039c\u0388\u0393\u0391 \u0414\u0418\u0421\u041a"

    def setUp(self):
        super().setUp()
        self.data = data_of(5000, seed=9)
        self.write(self.NAME + ".tar", self.data)
        for folder in ("disk1", "disk2", "out"):
            os.mkdir(self.path(folder))
        self.assertRun(self.run_cli("pack", self.NAME + ".tar", "-o", "disk1/", "--size", "2K",
                                    "-q"), DONE)
        for k in (2, 3):
            piece = "%s.%03d" % (self.NAME, k)
            os.rename(self.path("disk1/" + piece), self.path("disk2/" + piece))
        self.description = "disk1\\" + self.NAME + ".vsk"

    def test_the_next_disk_question_shows_the_name_and_takes_a_typed_folder(self):
        console = WineConsole(self, ["unpack", self.description, "-o", "out\\" + self.NAME + ".tar"],
                              self.work)
        console.expect("Insert Next Disk or Enter\nPathname for Vesk Archive: " + self.NAME +
                       ".002\n[out] (Enter to use it, a directory, or q to cancel):")
        console.type("disk2")
        console.expect("Pathname for Vesk Archive: " + self.NAME + ".003\n[disk2] (Enter to use "
                       "it, a directory, or q to cancel):")
        console.type("")
        self.assertEqual(console.finish(), DONE, console.screen())
        console.expect("Vesk Archive Unpacked")
        self.assertEqual(self.read("out/" + self.NAME + ".tar"), self.data)
        # Wine says so on the screen each time a fixed drive is asked for its label: while a
        # question waits, only removable drives are asked.
        self.assertNotIn("FS volume label and serial are not available", console.screen())
        self.assertNoTemporaries()

    def test_an_error_shows_the_name_as_it_is(self):
        console = WineConsole(self, ["unpack", self.description, "-o", self.NAME + ".tar."],
                              self.work)
        self.assertEqual(console.finish(), FAILED, console.screen())
        console.expect("vesk-cli: -o " + self.NAME + ".tar.: the name " + self.NAME + ".tar. ends "
                       "in a full stop, which Windows would take off the name. Nothing was "
                       "written; choose another name with -o.")
        self.assertEqual(os.listdir(self.path("out")), [])

    def test_ctrl_c_at_a_question_ends_the_run_and_gives_the_console_back(self):
        console = WineConsole(self, ["unpack", self.description, "-o", "out\\back.tar"],
                              self.work, probe=True)
        console.expect("or q to cancel):")
        console.interrupt()
        self.assertEqual(console.finish(), 0, console.screen())  # the probe's own
        screen = console.screen()
        before = screen.partition("before: ")[2].partition("\n")[0]
        self.assertTrue(before, screen)
        self.assertNotIn("code page 65001", before)  # so that a change would show
        self.assertIn("status 130\nafter: " + before + "\n", screen)
        self.assertEqual(os.listdir(self.path("out")), [])
        self.assertNoTemporaries()
