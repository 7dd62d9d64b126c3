#pragma once

#include "framework/ComboBox.h"
#include "framework/Dialog.h"

// The memory limit and the two saving options. The caller sets the members
// before DoModal and reads them after IDOK.
class CSettingsDlg : public CDialog {
public:
    CSettingsDlg();
    ~CSettingsDlg() override;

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
