#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the command line asks for, after it has been checked.
struct Options {
    enum class Command { None, Help, Version, Pack, List, Unpack };

    Command command = Command::None;
    bool quiet = false;

    // pack
    std::string source;
    std::string description; // -o; empty: the default beside the current directory
    std::uint32_t pieceSize = 1457664;
    std::uint32_t clusterSize = 512;
    bool clusterGiven = false;
    bool textForm = false;
    bool includeDescription = true;
    bool promptEachPiece = false;

    // pack and unpack
    bool force = false; // pack: replace existing pieces and description; unpack: the output
    std::uint16_t memoryIndex = 1;
    std::uint32_t bufferLimit = 2097152;

    // list and unpack: description; unpack also:
    std::string output; // -o; empty: the stored name in the current directory; "-": standard output
    std::vector<std::string> fromDirs;
    bool noPrompt = false;
    bool ignoreLengths = false;

    // Set when the command line cannot be used; the text says what is wrong.
    std::string error;

    // Reads argv; never exits. Check error first.
    static Options Parse(int argc, const char* const argv[]);
};

// The usage text printed by --help.
const char* UsageText();
