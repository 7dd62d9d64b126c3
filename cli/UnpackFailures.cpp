// vesk-cli's words for the ways an unpack run fails that are not about one
// piece: the output, the archive, the checksum file, the memory.
#include "cli/Console.h"
#include "cli/PathNames.h"
#include "cli/UnpackPrompts.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/StatusTexts.h"

// All cases but ReplacesFile end in Say, which follows the text with what the run leaves behind.
// Nothing here abandons the run or sets an exit status; that is GiveUp's part.
void UnpackPrompts::SayFailure(EngineResult result) {
    const std::string failurePath = cli::Printable(m_engine.m_strFailurePath);
    const std::string output = cli::Printable(m_output);
    switch (result) {
    case EngineResult::LengthMismatch:
        return Say(m_engine.m_strFailureReason +
                   " If the pieces are right, give --ignore-lengths to join them as they are.");
    case EngineResult::ChecksumFileUnusable:
        return Say(ChecksumPath() +
                   " cannot be used: " + cli::Printable(m_engine.m_strFailureReason) +
                   ". Nothing proves that the pieces belong to this archive; give --no-verify "
                   "to join them without checking them.");
    case EngineResult::NoMemory:
        // bufferLimit counts bytes, and the division drops any remainder: 67108864 is shown as 64
        // MB.
        return Say("Unable to allocate memory for a transfer buffer of " +
                   std::to_string(m_options.bufferLimit / 1048576) +
                   " MB; give a smaller --memory.");
    case EngineResult::NoPieces:
        return Say(cli::Printable(m_options.description) +
                   " records no pieces: there is nothing to unpack.");
    case EngineResult::OverwritesArchive:
        // With standard output there is no -o name to change, so the text names the piece that
        // would be overwritten, from m_strFailurePath, and asks for another redirection.
        if (m_toStandardOutput) {
            return Say("Piece " + failurePath +
                       " is standard output itself; send standard output elsewhere.");
        }
        return Say("The output " + output +
                   " would replace the description, its checksum file or one of its pieces (it "
                   "would take a piece's name beside the description or in a --from directory); "
                   "choose another -o.");
    case EngineResult::ReplacesFile:
        // This goes to the console without Say, because LeftBehind would add a second sentence
        // that the output was kept as it was.
        return m_console.Error(output + " already exists and was left as it is; give --force to "
                                        "replace it, or another -o.");
    case EngineResult::NotAFile:
        return Say(failurePath + ": " + m_engine.m_strFailureReason +
                   ". Give -o the name of a file, or a name not yet taken.");
    case EngineResult::ArchiveBusy:
        // The advice to wait is given only when the engine knows of another run holding the
        // archive; otherwise the reason ends with a plain full stop.
        return Say(failurePath + ": " + m_engine.m_strFailureReason +
                   (m_engine.ArchiveHeldByAnotherRun()
                        ? ". Wait until that run has ended, then unpack again."
                        : "."));
    case EngineResult::CreateFailed: // the engine has said so
        return Say(output + ": cannot be created. " + m_engine.m_strFailureReason +
                   "; choose another -o.");
    default:
        // A result without a case of its own is shown by its number, so that a newly added one
        // still ends with a message and with what was left behind.
        return Say("Unpacking stopped (result " + std::to_string(static_cast<int>(result)) + ").");
    }
}
