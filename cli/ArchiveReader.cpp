#include "cli/ArchiveReader.h"

#include "cli/Console.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "platform/Path.h"

namespace cli {

bool ReadArchive(CArchiveEngine& engine, const std::string& path, Console& console) {
    engine.m_strDescriptionName = platform::FileNameOf(path);
    EngineResult result = engine.ReadDescription(path);
    switch (result) {
    case EngineResult::Ok:
        return true;
    case EngineResult::OpenFailed: // the engine has said so; add the reason
        console.Error(path + ": " + OpenFailureReason(path));
        return false;
    case EngineResult::BlankArchive:
        console.Error(path + " is empty: it is not a Vesk description file.");
        return false;
    default: // the engine has shown its own message
        return false;
    }
}

} // namespace cli
