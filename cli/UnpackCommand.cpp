// unpack: the Unpack command's run; a missing piece is looked for in the
// --from directories, then asked for as the next-disk dialog does.
#include "cli/UnpackCommand.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/Terminal.h"
#include "engine/ArchiveEngine.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <cctype>
#include <sys/stat.h>

namespace {

constexpr char kUnpacked[] = "Vesk Archive Unpacked";
constexpr char kAborted[] = "Aborted Unpacking Vesk Archive";
constexpr char kErrors[] = "Errors Unpacking Vesk Archive";

std::string UpperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string DirectoryOf(const std::string& path) {
    auto sep = platform::LastSeparator(path);
    return sep == std::string::npos ? "." : sep == 0 ? "/" : path.substr(0, sep);
}

class UnpackRun {
public:
    UnpackRun(const Options& options, Console& console) : m_options(options), m_console(console) {}

    int Run();

private:
    // The file to create, or "" after a refusal that has been reported.
    std::string ChooseOutput();
    // Where to look for the missing piece next; false when the run must end
    // (status holds how).
    bool NextPlace(int& status);
    int Fail(const std::string& text);
    std::uint64_t OutputLength() const;

    const Options& m_options;
    Console& m_console;
    CArchiveEngine m_engine;
    std::string m_output;
    std::string m_proposedDir;  // what the next-disk question offers
    std::size_t m_nextFrom = 0; // the next --from directory for the missing piece
    std::uint32_t m_missingIndex = UINT32_MAX;
    std::string m_tried; // the places the missing piece was looked for
};

std::string UnpackRun::ChooseOutput() {
    std::string output = m_options.output;
    if (output.empty() || cli::IsDirectory(output)) {
        // The stored name comes from the file: no directory of it is used.
        std::string name = platform::FileNameOf(m_engine.m_strStoredName);
        if (name.empty() || name == "." || name == "..") {
            m_console.Error("The stored name \"" + cli::Printable(m_engine.m_strStoredName) +
                            "\" cannot be used as a file name; give the output file with -o.");
            return {};
        }
        output = output.empty() ? name : platform::JoinPath(output, name);
    }
    if (!m_options.force && cli::Exists(output)) {
        m_console.Error(cli::Printable(output) +
                        " already exists; give --force to replace it, or another -o.");
        return {};
    }
    return output;
}

int UnpackRun::Fail(const std::string& text) {
    if (!text.empty()) {
        m_console.Error(text);
    }
    m_console.FailureStatus(kErrors);
    return kExitFailed;
}

std::uint64_t UnpackRun::OutputLength() const {
    struct stat st {};
    return ::stat(m_output.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool UnpackRun::NextPlace(int& status) {
    if (m_missingIndex != m_engine.m_nPieceIndex) {
        m_missingIndex = m_engine.m_nPieceIndex;
        m_nextFrom = 0;
        m_tried = m_engine.m_strArchiveDir.empty() ? "." : m_engine.m_strArchiveDir;
    }
    const std::string& piece = m_engine.m_pieces[m_engine.m_nPieceIndex];
    if (m_nextFrom < m_options.fromDirs.size()) {
        const std::string& dir = m_options.fromDirs[m_nextFrom++];
        m_tried += ", " + dir;
        m_engine.m_strNextPieceDir = dir;
        return true;
    }
    if (m_options.noPrompt || !Terminal::InputIsTerminal()) {
        m_console.Error("Piece " + cli::Printable(piece) + " not found (looked in " +
                        cli::Printable(m_tried) + "); give its directory with --from.");
        m_console.Error("The partial output " + cli::Printable(m_output) + " is left as it is.");
        m_console.FailureStatus(kErrors);
        status = kExitFailed;
        return false;
    }
    m_console.Bar().Clear();
    std::string question =
        "Inset Next Disk or Enter\nPathname for Vesk Archive: " + UpperCase(cli::Printable(piece)) +
        "\n[" + m_proposedDir + "] (Enter to use it, a directory, or q to cancel): ";
    auto answer = Terminal::Ask(question);
    if (!answer || *answer == "q" || *answer == "Q") {
        m_console.FailureStatus(kAborted);
        status = kExitCancelled;
        return false;
    }
    if (!answer->empty()) {
        m_proposedDir = *answer;
    }
    m_engine.m_strNextPieceDir = m_proposedDir;
    return true;
}

int UnpackRun::Run() {
    if (!cli::ReadArchive(m_engine, m_options.description, m_console)) {
        return Fail({});
    }
    if (m_engine.m_nPieceCount == 0) {
        return Fail(m_options.description + " records no pieces: there is nothing to unpack.");
    }
    m_output = ChooseOutput();
    if (m_output.empty()) {
        return Fail({});
    }
    m_proposedDir = DirectoryOf(m_output);
    m_console.Bar().Start(m_engine.m_nPieceCount, 0);

    EngineResult result = m_engine.BeginUnpack(m_output);
    for (;;) {
        m_console.Bar().Update(m_engine.m_nPieceIndex, OutputLength());
        int status = kExitFailed;
        switch (result) {
        case EngineResult::Finished:
            m_console.Status(kUnpacked);
            return kExitDone;
        case EngineResult::NextPiece:
            break;
        case EngineResult::OpenFailed:
            if (!NextPlace(status)) {
                return status;
            }
            break;
        case EngineResult::NoMemory:
            return Fail("Unable to allocate memory.  Lower maximum memory to allocate in "
                        "settings.");
        case EngineResult::NoPieces:
            return Fail(m_options.description + " records no pieces: there is nothing to unpack.");
        case EngineResult::OverwritesArchive:
            return Fail("The output " + cli::Printable(m_output) +
                        " would replace the description or one of its pieces; choose another -o.");
        case EngineResult::CreateFailed: // the engine has said so
            return Fail(cli::Printable(m_output) + ": cannot be created.");
        default:
            return Fail("Unpacking stopped (result " + std::to_string(static_cast<int>(result)) +
                        ").");
        }
        result = m_engine.UnpackNextPiece();
    }
}

} // namespace

int RunUnpackCommand(const Options& options, Console& console) {
    UnpackRun run(options, console);
    try {
        return run.Run();
    } catch (const platform::FileError& error) {
        console.FileFailure(error);
        console.FailureStatus(kErrors);
        return kExitFailed;
    }
}
