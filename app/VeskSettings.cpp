#include "app/VeskSettings.h"

#include "framework/Rect.h"
#include "framework/WinApp.h"

#include <string>

namespace {

constexpr const char* kCore = "Core";
constexpr const char* kSettings = "Settings";
// Under a name of its own: every OK under the old default, when the box
// started cleared, stored "Write Checksums" as 0, and those users start checked.
constexpr const char* kWriteChecksums = "Write Checksum File";
constexpr const char* kRecoveryDisks = "Recovery Disks";

CWinApp& App() {
    return *AfxGetApp();
}

} // namespace

CVeskSettings::Marker CVeskSettings::ReadMarker() const {
    const std::string programId = App().GetProfileString(kCore, "Program ID", "");
    if (programId == kProgramId) {
        return Marker::Current;
    }
    return programId == kPreviousProgramId ? Marker::Previous : Marker::Other;
}

void CVeskSettings::WriteProgramId() const {
    App().WriteProfileString(kCore, "Program ID", kProgramId);
}

void CVeskSettings::Read() {
    CWinApp& app = App();
    m_bSaveSettings = app.GetProfileInt(kCore, "Save Settings", 1) != 0 ? 1 : 0;
    m_bSaveWindowSettings = app.GetProfileInt(kCore, "Save Window Settings", 1);
    m_nWinPosX = app.GetProfileInt(kSettings, "WinPosX", kDefaultX);
    m_nWinPosY = app.GetProfileInt(kSettings, "WinPosY", kDefaultY);
    m_nWinPosCX = app.GetProfileInt(kSettings, "WinPosCX", kDefaultWidth);
    m_nWinPosCY = app.GetProfileInt(kSettings, "WinPosCY", kDefaultHeight);
    m_nMaxMemory = app.GetProfileInt(kSettings, "Max Memory", 1) & 0xFFFF;
    m_bWriteChecksums = app.GetProfileInt(kSettings, kWriteChecksums, 1) != 0 ? 1 : 0;
    const int recovery = app.GetProfileInt(kSettings, kRecoveryDisks, 0);
    m_nRecoveryDisks = recovery >= 0 && recovery <= 3 ? recovery : 0;
}

void CVeskSettings::WriteDefaults() {
    WriteProgramId();
    CWinApp& app = App();
    app.WriteProfileInt(kCore, "Save Settings", 1);
    app.WriteProfileInt(kCore, "Save Window Settings", 1);
    m_nMaxMemory = 1;
    app.WriteProfileInt(kSettings, "Max Memory", 1);
    m_bSaveSettings = 1;
    m_bSaveWindowSettings = 1;
    // Stored only once the archive parameters dialog was left: a reset checks it again.
    m_bWriteChecksums = 1;
    if (app.GetProfileInt(kSettings, kWriteChecksums, -1) != -1) {
        app.WriteProfileInt(kSettings, kWriteChecksums, 1);
    }
    m_nRecoveryDisks = 0;
    if (app.GetProfileInt(kSettings, kRecoveryDisks, -1) != -1) {
        app.WriteProfileInt(kSettings, kRecoveryDisks, 0);
    }
}

void CVeskSettings::WriteChecksumChoice() const {
    if (m_bSaveSettings == 1) {
        App().WriteProfileInt(kSettings, kWriteChecksums, m_bWriteChecksums);
        App().WriteProfileInt(kSettings, kRecoveryDisks, m_nRecoveryDisks);
    }
}

void CVeskSettings::CentreIn(const CRect& area) {
    m_nWinPosCX = kDefaultWidth;
    m_nWinPosCY = kDefaultHeight;
    m_nWinPosX = (area.right - area.left - kDefaultWidth) / 2;
    m_nWinPosY = (area.bottom - area.top - kDefaultHeight) / 2;
}

void CVeskSettings::Write() const {
    CWinApp& app = App();
    // A value already stored as it is is not written again: each write is
    // flushed to the disk on its own, and a window closed where it was
    // opened would wait for seven flushes that change nothing.
    const auto write = [&app](const char* section, const char* entry, int value) {
        if (app.GetProfileInt(section, entry, ~value) != value) {
            app.WriteProfileInt(section, entry, value);
        }
    };
    write(kCore, "Save Settings", m_bSaveSettings);
    if (m_bSaveSettings == 1) {
        write(kCore, "Save Window Settings", m_bSaveWindowSettings);
        write(kSettings, "Max Memory", m_nMaxMemory);
        if (m_bSaveWindowSettings == 1) {
            write(kSettings, "WinPosX", m_nWinPosX);
            write(kSettings, "WinPosY", m_nWinPosY);
            write(kSettings, "WinPosCX", m_nWinPosCX);
            write(kSettings, "WinPosCY", m_nWinPosCY);
        }
    }
}
