#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/Presets.h"

#include <cstdint>
#include <string>
#include <vector>

// What the command line asks for, after it has been checked.
struct Options {
    enum class Command {
        None,
        Help,
        Version,
        Pack,
        List,
        Unpack,
        Verify,
        Describe,
        Protect,
        Repair
    };

    // The cluster sizes that go with the disk sizes offered by name.
    static constexpr std::uint32_t kFloppyClusterSize = 512;
    static constexpr std::uint32_t kZipClusterSize = 2048;

    Command command = Command::None;
    Command helpFor = Command::None; // --help after a command word: that command's help
    bool quiet = false;

    // pack
    std::string source;
    std::string description; // -o; empty: the default beside the current directory
    std::uint32_t pieceSize = CArchiveEngine::kFloppyDiskSize;
    std::uint32_t clusterSize = kFloppyClusterSize;
    bool clusterGiven = false;
    bool sizeGiven = false;
    std::uint32_t pieceCount = 0; // --pieces; 0: the pieces are --size long
    bool textForm = false;
    bool includeDescription = true;
    bool promptEachPiece = false;
    bool ignoreSpace = false;       // write without looking at the free space first
    bool writeChecksums = true;     // NAME.vsk.sha256 beside the description; --no-checksum
    bool wholeFileChecksum = false; // and in it a line for the whole file
    // --name: the name the description keeps for the file, which unpack gives
    // it; needed with "-" (standard input), and a FIFO or pipe given with it
    // is read to its end. describe writes it into the description it makes.
    std::string storedName;

    // pack, unpack and verify
    bool force = false; // pack: replace existing pieces and description; unpack: the output
    std::uint16_t memoryIndex = engine::kDefaultMemoryIndex;
    std::uint32_t bufferLimit = engine::kMemoryLimits[engine::kDefaultMemoryIndex];

    // list, unpack and verify: description; unpack also:
    std::string output; // -o; empty: the stored name in the current directory; "-": standard output
    std::vector<std::string> fromDirs; // and verify
    bool noPrompt = false;
    bool ignoreLengths = false;
    bool wholeFile = false; // verify: the whole file's line too, where there is one
    bool noVerify = false;  // join without the checksum file, even one that cannot be used

    // describe: the piece named, in description; storedName as for pack, or "".

    // protect: how many recovery volumes (1 to 3; 0 when not given); protect
    // and repair write into output when given (-o DIR), else beside the
    // description, and repair looks in fromDirs too.
    std::size_t recoveryCount = 0;
    // pack: recoveryCount recovery disks after the description (0: none).
    // unpack: a piece not found or not good is lost, to be rebuilt from the
    // recovery volumes rather than asked for (--rebuild).
    bool rebuild = false;

    // Set when the command line cannot be used; the text says what is wrong.
    std::string error;

    // Reads the arguments after the program's name; never exits. Check error first.
    static Options Parse(std::vector<std::string> arguments);
};

// The usage text printed by --help, written from the same tables the command
// line is read with: for every command, or for the one given.
std::string UsageText(Options::Command command = Options::Command::None);
