// pack: why a run was refused before anything was written.
#include "cli/PackRefusal.h"

#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"

namespace cli {

namespace {

// Refusals by the sizes: of the source, of a piece, of what disk 1 must hold.
std::string SizeRefusal(EngineResult result, const CArchiveEngine& engine,
                        const std::string& source) {
    // PackRefusal sends every result here that it has no case for, so the default below is the
    // last resort for both switches.
    switch (result) {
    case EngineResult::EmptySource:
        return source + " is empty: there is nothing to pack.";
    case EngineResult::TooManyPieces:
        return "At this size the file needs more than " +
               engine::WithThousands(CArchiveEngine::kMaxPieces) +
               " pieces; choose a larger --size.";
    // Both numbers are shown because the remedies work on different sides: --size raises the
    // first, while --cluster and --no-include act on the room kept for the description.
    case EngineResult::PieceTooSmall:
        return "A piece of " + std::to_string(engine.m_nPieceSize) +
               " bytes leaves no room beside the " + std::to_string(engine.m_nDescriptionReserve) +
               " bytes kept for the description on the first disk; choose a larger "
               "--size, a smaller --cluster, or --no-include.";
    case EngineResult::ChecksumsDoNotFit:
        return "At this size the checksum file, a line for each piece, cannot fit on the "
               "first disk beside the first piece and the description; give "
               "--no-include to keep no room for them there (with --prompt they then go "
               "onto a disk of their own), choose a larger --size, or give "
               "--no-checksum to write no checksum file (then nothing proves that a "
               "piece belongs to this archive).";
    // A result without words of its own still shows its number, so that the failure can be told
    // apart from others.
    default:
        return "Packing could not start (result " + std::to_string(static_cast<int>(result)) + ").";
    }
}

} // namespace

// Only builds the text; PackReport::Refuse prints it and ends the run. The reasons and paths come
// from the engine's failure fields, so it has to be called before anything resets them.
std::string PackRefusal(EngineResult result, const CArchiveEngine& engine,
                        const std::string& source) {
    switch (result) {
    case EngineResult::OpenFailed:
        // A FIFO is never waited on unless asked.
        if (engine.m_strFailureReason.rfind("Not a regular file (a FIFO", 0) == 0) {
            // The advice hangs on the opening words of the engine's reason, so a change to that
            // wording would silently drop it. --name helps because SetParameters then chooses
            // PackSource::FileOrPipe, which accepts a pipe.
            return source + ": " + engine.m_strFailureReason +
                   "; give --name NAME to read it to its end, under that name.";
        }
        return source + ": " + engine.m_strFailureReason;
    case EngineResult::OverwritesSource:
        return "The description " + engine.m_strDescriptionPath +
               " or one of its pieces would replace " + source +
               "; choose another description with -o.";
    case EngineResult::DescriptionIsPiece:
        // The suggested name is built like the default in SetParameters, from the stem of the
        // stored source name, and not from the description name that clashed.
        return "The description " + engine.m_strDescriptionPath +
               " would be written over one of its own pieces; give it another name "
               "with -o, such as " +
               cli::StemOf(engine.m_strSourceName) + ".vsk.";
    case EngineResult::NameNotInText:
        return "The name " + cli::Printable(engine.m_strSourceName) +
               " cannot be kept in a text description (it is longer than " +
               std::to_string(CArchiveEngine::kMaxTextLine) +
               " bytes, or holds a line break or a zero byte); drop --text to write the "
               "binary form.";
    case EngineResult::NotAFile:
        return cli::Printable(engine.m_strFailurePath) + ": " + engine.m_strFailureReason +
               ". Move it away, or choose another description name with -o.";
    case EngineResult::ArchiveBusy:
        // Waiting helps only when another run holds the archive. For any other cause the engine's
        // reason stands alone, without advice that could not work.
        return cli::Printable(engine.m_strFailurePath) + ": " + engine.m_strFailureReason +
               (engine.ArchiveHeldByAnotherRun()
                    ? ". Wait until that run has ended, or choose another description "
                      "name with -o."
                    : ".");
    default:
        return SizeRefusal(result, engine, source);
    }
}

} // namespace cli
