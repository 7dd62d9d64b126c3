#include "cli/ArchiveReader.h"

#include "cli/Console.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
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

namespace {

// A checksum file of this archive has a line of at most this many bytes for
// each piece and one for the whole file; anything longer is not one.
constexpr std::uint64_t kMaxLineBytes = 1024;

} // namespace

ChecksumFileState ReadChecksumFile(const CArchiveEngine& engine,
                                   const std::string& descriptionPath) {
    ChecksumFileState state;
    state.path = engine::ChecksumFile::PathFor(descriptionPath);
    if (platform::KindOfEntry(state.path) == platform::EntryKind::Missing) {
        return state;
    }
    state.present = true;
    std::string text;
    platform::File file;
    std::string unreadable;
    bool tooLong = false;
    if (!file.Open(state.path)) {
        unreadable = file.FailureReason();
    } else {
        try {
            const std::uint64_t length = file.GetLength();
            tooLong = length > (std::uint64_t{engine.m_nPieceCount} + 1) * kMaxLineBytes;
            if (!tooLong) {
                text.resize(length);
                text.resize(file.Read(text.data(), text.size()));
            }
            file.Close();
        } catch (const platform::FileError& error) {
            unreadable = error.Reason();
        }
    }
    const auto lines = engine::ChecksumFile::Parse(text);
    std::string& problem = state.problem;
    if (!unreadable.empty()) {
        problem = "cannot be read (" + unreadable + ")";
    } else if (tooLong) {
        problem = "is far longer than the lines of " + std::to_string(engine.m_nPieceCount) +
                  " pieces and the whole file";
    } else if (!lines) {
        problem = "holds a line that is not a checksum line";
    } else if (lines->size() != engine.m_nPieceCount + std::size_t{1}) {
        problem = "lists " + std::to_string(lines->size()) + " files, not the " +
                  std::to_string(engine.m_nPieceCount) + " pieces and the whole file";
    } else {
        for (std::uint32_t i = 0; i < engine.m_nPieceCount && problem.empty(); ++i) {
            if ((*lines)[i].name != engine.m_pieces[i]) {
                problem = "names " + Printable((*lines)[i].name) + " where piece " +
                          Printable(engine.m_pieces[i]) + " belongs";
            }
        }
        if (problem.empty() && lines->back().name != engine.m_strStoredName) {
            problem = "ends with " + Printable(lines->back().name) + ", not the stored name " +
                      Printable(engine.m_strStoredName);
        }
    }
    if (problem.empty()) {
        for (const auto& line : *lines) {
            state.digests.push_back(line.digest);
        }
    }
    return state;
}

} // namespace cli
