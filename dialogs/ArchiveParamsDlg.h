#pragma once

#include "framework/ComboBox.h"
#include "framework/Dialog.h"
#include "framework/Edit.h"

#include <string>

// Which of the two cluster radio buttons is chosen.
struct ClusterChoice {
    enum : int { UserDefined = 4, Predefined = 5 };
};

// Which of the three disk-size radio buttons is chosen.
struct DiskChoice {
    enum : int { Floppy = 1, UserDefined = 2, Zip = 3 };
};

// The archive parameters: piece size, cluster size, description form, whether
// the description shares the first disk, and whether to prompt for each disk.
// The caller reads the members after DoModal returned IDOK.
class CArchiveParamsDlg : public CDialog {
public:
    CArchiveParamsDlg();
    ~CArchiveParamsDlg() override;

    int m_nClusterChoice = 0; // set by OnInitDialog
    int m_nDiskChoice = 0;    // set by OnInitDialog
    CEdit m_editSize;
    CComboBox m_comboClusterPreset;
    CComboBox m_comboSizeUnit;
    std::string m_strSize;
    int m_bInclude = 0;
    int m_bTextFormat = 0;
    int m_bPromptEachFile = 0;
    // The checksum file check box: set by the caller before DoModal (its last
    // state, from the settings; checked when nothing is stored), read after IDOK.
    int m_bWriteChecksums = 1;
    // The recovery disks written after the description, 0 to 3 (0: none):
    // set by the caller before DoModal (its last choice), read after IDOK.
    std::string m_strRecoveryDisks = "0";
    int m_nSizeUnit = -1;
    int m_nClusterPreset = -1;
    std::string m_strClusterSize;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    void OnFloppy();
    void OnZip();
    void OnUserDefinedSize();
    void OnPredefinedCluster();
    void OnUserDefinedCluster();
    void OnInclude();
    void OnTextFormat();
    void OnPromptEachFile();
    void OnWriteChecksums();
    // 1 when the check box has the checked bit in its state, else 0.
    int IsChecked(int nID) const;
};
