#pragma once

#include "platform/File.h"

#include <cstdint>
#include <string>
#include <vector>

// The result of every engine operation but CloseSource. Callers compare the numbers.
enum class EngineResult : int {
    Ok = 0,
    OpenFailed = 2,     // a file to be read cannot be opened
    Finished = 3,       // the last piece has been written or joined
    CreateFailed = 4,   // a file to be written cannot be created
    VersionTooNew = 5,  // the description needs a newer version than 1
    NotAnArchive = 6,   // no description in either form, or a damaged one
    NextPiece = 9,      // one piece is done and more follow
    UnexpectedEnd = 10, // the source ended before the length it had when packing began
    NoMemory = 11,      // the transfer buffer cannot be allocated
    BlankArchive = 12,  // the description file is empty
    // Refusals that protect the user's data; nothing is created or left open.
    TooManyPieces = 13,      // BeginPack: more than 65,535 pieces would be needed
    EmptySource = 14,        // BeginPack: the source holds no bytes
    PieceTooSmall = 15,      // BeginPack: the piece size leaves no room beside the reserve
    NoPieces = 16,           // BeginUnpack: the archive records no pieces
    OverwritesSource = 17,   // BeginPack: the description or a piece would replace the source
    OverwritesArchive = 18,  // BeginUnpack: the output would replace the description or a piece
    DescriptionIsPiece = 19, // BeginPack: the description would be written over one of its pieces
};

enum class DescriptionFormat : int { Text = 1, Binary = 2 };

enum class EngineMode : int { Pack = 1, Unpack = 2 };

// Splits one file into numbered piece files, writes and reads the description
// file, and joins the pieces back. Callers write its parameters straight into
// its fields, call one operation per piece and read the results from its fields.
class CArchiveEngine {
public:
    // Binary descriptions keep the piece count in 16 bits; text ones are held to the same.
    static constexpr std::uint32_t kMaxPieces = 65535;
    // The reader takes a stored name of at most this many bytes in the binary form.
    static constexpr std::uint16_t kMaxBinaryNameLength = 255;
    // Text descriptions are read line by line with at most this many characters.
    static constexpr std::size_t kMaxTextLine = 99;

    CArchiveEngine();
    virtual ~CArchiveEngine();
    CArchiveEngine(const CArchiveEngine&) = delete;
    CArchiveEngine& operator=(const CArchiveEngine&) = delete;

    EngineResult BeginPack(std::string sourcePath, std::string sourceName,
                           std::string descriptionPath, std::string descriptionName,
                           std::uint32_t pieceSize);
    EngineResult PackNextPiece();
    EngineResult WriteDescription();
    EngineResult ReadDescription(std::string path);
    EngineResult BeginUnpack(std::string outputPath);
    EngineResult UnpackNextPiece();
    void CloseSource();
    void EstimateTextReserve();

    std::uint32_t m_nClusterSize = 512;
    std::uint16_t m_nMemoryIndex = 0;
    std::uint32_t m_nBufferLimit = 2079152;
    std::int32_t m_bPromptEachPiece = 0;
    std::string m_strNextPieceDir;
    EngineMode m_nMode = EngineMode::Unpack;
    std::uint32_t m_nPieceIndex = 0;
    std::string m_strArchiveDir;
    std::int32_t m_nStepsPerPiece = 0;
    std::uint64_t m_nSourceLength = 0; // 64 bits: sources of 4 GiB and more pack whole
    platform::File m_fileDescription;
    platform::File m_fileIn;
    platform::File m_fileOut;
    std::uint32_t m_nPieceSize = 1457664;
    std::uint32_t m_nDescriptionReserve = 0;
    std::uint64_t m_nBytesRead = 0;
    DescriptionFormat m_nFormat = DescriptionFormat::Binary;
    std::uint8_t m_bIncludeDescription = 1;
    std::string m_strSourcePath;
    std::string m_strSourceName;
    std::string m_strDescriptionPath;
    std::string m_strDescriptionName;
    std::string m_strStoredName;
    std::uint32_t m_nPieceCount = 0;
    std::string m_strOpenedPath;
    std::vector<std::string> m_pieces;

private:
    // Capacity of piece number (m_nPieceCount + 1) while packing.
    std::uint64_t CurrentPieceCapacity() const;
    // Path and list name of piece k while packing.
    std::string PackPiecePath(std::uint32_t k) const;
    std::string PackPieceName(std::uint32_t k) const;
    // Piece path of piece index (0-based) while unpacking, in dir.
    std::string UnpackPiecePath(const std::string& dir, std::uint32_t index) const;
    EngineResult RefuseDamaged();
    EngineResult ReadBinaryDescription(platform::File& file);
    EngineResult ReadTextDescription(platform::File& file);
};
