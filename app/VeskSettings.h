#pragma once

#include <cstdint>

class CRect;

// The settings the program keeps between runs in the application's profile:
// the saving options and the memory limit under "Core" and "Settings", and the
// window's place. The main frame owns them; it reads them before its window
// exists and writes them on every close request.
class CVeskSettings {
public:
    // The markers of this and of the previous version's settings. They are
    // fixed, apart from the program's version: a later version number must not
    // reset the settings users stored.
    static constexpr const char* kProgramId = "Vesk Version 1.23";
    static constexpr const char* kPreviousProgramId = "Vesk Version 1.22";
    static constexpr int kDefaultX = 105;
    static constexpr int kDefaultY = 115;
    static constexpr int kDefaultWidth = 430;
    static constexpr int kDefaultHeight = 350;

    // Which marker "Program ID" holds; Other for any other text or none.
    enum class Marker { Current, Previous, Other };
    Marker ReadMarker() const;
    // Stores this version's marker.
    void WriteProgramId() const;
    // Reads every value; one missing or not a number reads as its default.
    void Read();
    // Stores this version's marker and the defaults of the saving options and
    // of the memory limit, and takes them (the checksum choice goes back to
    // on); the window's place is left as it is.
    void WriteDefaults();
    // The default size, centred in a work area (its own left and top not added).
    void CentreIn(const CRect& area);
    // Stores "Save Settings", then the rest as the saving options allow.
    void Write() const;

    // Stores whether packing writes a checksum file and how many recovery
    // disks it writes, as the archive parameters dialog was left, when
    // settings are saved at all. They are stored here only, at once, not by
    // Write.
    void WriteChecksumChoice() const;

    int m_bSaveWindowSettings = 1;
    // The archive parameters dialog's checksum file check box, as it was left: on by default.
    int m_bWriteChecksums = 1;
    // The archive parameters dialog's recovery disks, as it was left: 0 (none) by default.
    int m_nRecoveryDisks = 0;
    int m_nMaxMemory = 1;
    std::uint8_t m_bSaveSettings = 1;
    std::int32_t m_nWinPosCY = kDefaultHeight;
    std::int32_t m_nWinPosCX = kDefaultWidth;
    std::int32_t m_nWinPosY = kDefaultY;
    std::int32_t m_nWinPosX = kDefaultX;
};
