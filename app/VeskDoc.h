#pragma once

#include "engine/ArchiveEngine.h"
#include "framework/Document.h"

// The one document: it owns the archive engine, takes the description files
// the framework hands over (command line, shell open requests) and turns the
// memory setting into the engine's buffer limit.
class CVeskDoc : public CDocument {
public:
    CVeskDoc();
    ~CVeskDoc() override;

    // Reads and writes nothing: the engine reads descriptions itself.
    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    // Refuses only an empty description, after saying so.
    BOOL OnOpenDocument(const std::string& pathName) override;

    // Has the engine read the description at path. A read that fails on the
    // open file (an I/O error) is told in a box with the path and the reason,
    // and the engine then holds no pieces, as after any description it cannot
    // read; the result is then OpenFailed.
    EngineResult ReadDescription(const std::string& path);

    // The engine's buffer limit from the settings' "Max Memory" index.
    void ApplyMemorySetting();
    // The transfer-buffer limit of a memory index: 1, 2, 4, 8 or 16 MB for
    // 0 to 4, 1 MB for any other index.
    static std::uint32_t BufferLimitOf(int nMaxMemory);

    static constexpr const char* kUnreadableText =
        "The description file could not be read, so no archive is shown. Check the disk and "
        "open the file again, or open another copy of it.";
    static constexpr const char* kBlankArchiveText =
        "This is a blank vesk archive.\n\nNOTE: Creating a new document from the desktop does "
        "not currently work.";

    // Set when an open was accepted; the view's next update reads and clears it.
    int m_bJustOpened = 0;
    CArchiveEngine m_engine;
};
