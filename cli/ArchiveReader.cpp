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
    case EngineResult::OpenFailed: // the engine has said so; add its reason
        console.Error(Printable(path) + ": " + engine.m_strFailureReason);
        return false;
    case EngineResult::BlankArchive:
        console.Error(Printable(path) + " is empty: it is not a Vesk description file.");
        return false;
    default: // the engine has shown its own message
        return false;
    }
}

} // namespace cli
