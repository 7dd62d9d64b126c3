#pragma once

#include "framework/ComboBox.h"
#include "framework/Dialog.h"

#include <cstdint>

// The memory limit and the two saving options. The caller sets the members
// before DoModal and reads them after IDOK.
class CSettingsDlg : public CDialog {
public:
    CSettingsDlg();
    ~CSettingsDlg() override;

    // The transfer-buffer limit for a memory choice: 1, 2, 4, 8 or 16 MB for
    // 0 to 4, and 1 MB for any other value.
    static std::uint32_t BufferLimitOf(int nMemoryChoice);

    int m_bSaveWindow = 0; // set by the caller
    int m_bSaveOnExit = 0; // set by the caller
    CComboBox m_comboMemory;
    int m_nMemoryChoice = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    void OnSaveWindow();
    void OnSaveOnExit();
    int IsChecked(int nID) const;
};
