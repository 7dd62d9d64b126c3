#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// vesk-cli's standard input, output and error as the system has them: the
// command line, whether a stream is a terminal (a console on Windows), the wait
// for what a user types, and standard output as a file. The POSIX forms are in
// StandardStreams.cpp, the Windows forms in win32/StandardStreams.cpp.
class StandardStreams {
public:
    enum class Stream { Input, Output, Error };

    // Sets the streams up before anything is written: on Windows bytes go out
    // as they are (no CR put before each LF), the console shows UTF-8 and
    // draws the progress bar's control sequences, all as it was again at the
    // exit and at Ctrl+C, and no critical-error box ("There is no disk in the
    // drive") stops the process. Nothing to do on POSIX.
    static void Prepare();

    // The command line's arguments after the program's name, in UTF-8.
    static std::vector<std::string> Arguments(int argc, char* argv[]);

    // Writes text to stream (stdout or stderr) in one piece, after what the C
    // library holds for it. On a Windows console it goes as UTF-16 through
    // WriteConsoleW, so that no character is cut in two and every name shows
    // as it is, whatever the console's code page. False when it could not be
    // written (errno says why on POSIX).
    static bool Write(std::FILE* stream, const std::string& text);

    // Standard input carries data (pack -): from now on the questions are
    // answered on the process's terminal (/dev/tty, a Windows console's
    // CONIN$), which Stream::Input and ReadInput then stand for. False when
    // there is none.
    static bool AnswersFromTerminal();

    static bool IsTerminal(Stream stream);
    // True when standard error is a terminal that draws the progress bar's
    // control sequences (a console without them shows no bar).
    static bool ErrorDrawsProgress();

    // Reads what standard input has, at most size bytes, waiting at most
    // waitMilliseconds for it (or as long as it takes when negative). Gives how
    // many bytes came, 0 at the end of the input, -1 when none came in time.
    static long ReadInput(char* buffer, std::size_t size, int waitMilliseconds);

    // True when standard output is a regular file (not a pipe, a terminal or a device).
    static bool OutputIsFile();
    // True when standard output is the regular file that path names.
    static bool OutputIsFile(const std::string& path);
    // Flushes standard output's bytes to its disk when it is a regular file;
    // false with the system's reason when it could not.
    static bool SyncOutput(std::string& reason);
};
