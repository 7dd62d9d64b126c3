// Feeds arbitrary bytes to the description reader as the contents of a .vsk file.
#include "engine/ArchiveEngine.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Set once by LLVMFuzzerInitialize, then read by every run and by the clean-up at exit.
std::string& DescriptionPath() {
    static std::string path;
    return path;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        // Aborting makes the fuzzer record the input as a crash; unlike assert, this check stays
        // in builds with NDEBUG.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk-fuzz-XXXXXX";
    // mkstemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // string.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    ::close(fd);
    // This first use constructs the static string before atexit is called. Exit work runs in
    // reverse order, so the file is unlinked while the string still exists.
    DescriptionPath() = pattern;
    std::atexit([] { ::unlink(DescriptionPath().c_str()); });
    // Answers message boxes with IDOK, so that no run waits for a user.
    platform::SetMessageBoxHandler(
        [](const std::string&, const std::string&, unsigned) { return platform::IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Opening with "wb" empties the file, so nothing of a longer earlier input is left behind.
    std::FILE* out = std::fopen(DescriptionPath().c_str(), "wb");
    Check(out != nullptr, "the description file can be written");
    // An empty input skips fwrite and leaves an empty file, the case BlankArchive stands for
    // below.
    Check(size == 0 || std::fwrite(data, 1, size, out) == size, "all bytes written");
    std::fclose(out);

    CArchiveEngine engine;
    // The pieces are expected to be named after this, not after the temporary file: photos.vsk
    // gives photos.001.
    engine.m_strDescriptionName = "photos.vsk";
    EngineResult result = engine.ReadDescription(DescriptionPath());

    // These two hold for every result, refusals included.
    Check(engine.m_nPieceCount == engine.m_pieces.size(), "count equals the list's length");
    Check(engine.m_nMode == EngineMode::Unpack, "reading sets the unpack mode");
    switch (result) {
    case EngineResult::Ok:
        Check(engine.m_nPieceCount <= CArchiveEngine::kMaxPieces, "at most 65,535 pieces");
        Check(engine.m_strOpenedPath == DescriptionPath(), "the opened path is kept");
        Check(engine.m_nPieceCount == 0 || engine.m_pieces.front() == "photos.001",
              "the first piece is photos.001");
        if (engine.m_nFormat == DescriptionFormat::Binary) {
            Check(engine.m_strStoredName.size() <= CArchiveEngine::kMaxBinaryNameLength,
                  "binary names are at most 255 bytes");
        } else {
            Check(engine.m_strStoredName.size() <= CArchiveEngine::kMaxTextLine,
                  "text names are at most 99 characters");
        }
        break;
    case EngineResult::BlankArchive:
        // Checked in one direction only: a blank result needs an empty file, but an empty file is
        // not required to give one.
        Check(size == 0, "only an empty file is blank");
        [[fallthrough]];
    case EngineResult::NotAnArchive:
    case EngineResult::VersionTooNew:
        Check(engine.m_nPieceCount == 0 && engine.m_pieces.empty(), "a refusal lists nothing");
        break;
    default:
        Check(false, "ReadDescription gives Ok, BlankArchive, NotAnArchive or VersionTooNew");
    }
    return 0;
}
