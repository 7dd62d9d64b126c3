#include "cli/ArchiveReader.h"

#include "cli/Console.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Path.h"

namespace cli {

bool ReadArchive(CArchiveEngine& engine, const std::string& path, Console& console) {
    engine.m_strDescriptionName = platform::FileNameOf(path);
    // The pieces are looked for in the directory part of the path: a bare name
    // would have them looked for at the root.
    std::string opened =
        platform::LastSeparator(path) == std::string::npos ? platform::JoinPath(".", path) : path;
    EngineResult result = engine.ReadDescription(opened);
    switch (result) {
    case EngineResult::Ok:
        return true;
    case EngineResult::OpenFailed:
        console.Error(Printable(path) + ": " + engine.m_strFailureReason);
        return false;
    case EngineResult::BlankArchive:
        console.Error(Printable(path) + ": empty; it is not a Vesk description file.");
        return false;
    case EngineResult::VersionTooNew:
        console.Error(Printable(path) + ": written by a newer version of Vesk, which is needed "
                                        "to read it.");
        return false;
    default:
        console.Error(Printable(path) + ": not a Vesk description file, or a damaged one.");
        return false;
    }
}

} // namespace cli
