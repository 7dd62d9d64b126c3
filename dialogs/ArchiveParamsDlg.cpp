/*
 * Gathers the settings of an archive from the controls of one dialog into public members. The
 * constructor ties each button to a handler, and the handlers record clicks at once. Text fields
 * and combo box positions travel only through the data exchange, while the two radio groups have
 * no entry there and depend on the handlers and the initial setup.
 */
#include "dialogs/ArchiveParamsDlg.h"

#include "res/DialogIds.h"

CArchiveParamsDlg::CArchiveParamsDlg() : CDialog(IDD_ARCHIVE_PARAMS) {
    OnCommand(IDC_DISK_FLOPPY, this, &CArchiveParamsDlg::OnFloppy);
    OnCommand(IDC_DISK_ZIP, this, &CArchiveParamsDlg::OnZip);
    OnCommand(IDC_DISK_USER, this, &CArchiveParamsDlg::OnUserDefinedSize);
    OnCommand(IDC_CLUSTER_PREDEFINED, this, &CArchiveParamsDlg::OnPredefinedCluster);
    OnCommand(IDC_CLUSTER_USER, this, &CArchiveParamsDlg::OnUserDefinedCluster);
    OnCommand(IDC_INCLUDE_DESCRIPTION, this, &CArchiveParamsDlg::OnInclude);
    OnCommand(IDC_TEXT_FORMAT, this, &CArchiveParamsDlg::OnTextFormat);
    OnCommand(IDC_PROMPT_EACH_FILE, this, &CArchiveParamsDlg::OnPromptEachFile);
    OnCommand(IDC_WRITE_CHECKSUMS, this, &CArchiveParamsDlg::OnWriteChecksums);
}

CArchiveParamsDlg::~CArchiveParamsDlg() = default;

// Each length limit follows the transfer of the text it checks, so that it judges the value just
// moved.
void CArchiveParamsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SIZE, m_editSize);
    DDX_Control(pDX, IDC_CLUSTER_PRESET, m_comboClusterPreset);
    DDX_Control(pDX, IDC_SIZE_UNIT, m_comboSizeUnit);
    DDX_Text(pDX, IDC_SIZE, m_strSize);
    DDV_MaxChars(pDX, m_strSize, 10);
    DDX_Check(pDX, IDC_INCLUDE_DESCRIPTION, m_bInclude);
    DDX_Check(pDX, IDC_TEXT_FORMAT, m_bTextFormat);
    DDX_Check(pDX, IDC_PROMPT_EACH_FILE, m_bPromptEachFile);
    DDX_Check(pDX, IDC_WRITE_CHECKSUMS, m_bWriteChecksums);
    DDX_Text(pDX, IDC_RECOVERY_DISKS, m_strRecoveryDisks);
    DDV_MaxChars(pDX, m_strRecoveryDisks, 1);
    DDX_CBIndex(pDX, IDC_SIZE_UNIT, m_nSizeUnit);
    DDX_CBIndex(pDX, IDC_CLUSTER_PRESET, m_nClusterPreset);
    DDX_Text(pDX, IDC_CLUSTER_SIZE, m_strClusterSize);
    DDV_MaxChars(pDX, m_strClusterSize, 10);
}

BOOL CArchiveParamsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // BM_SETCHECK changes the button without a click, so no handler runs and the matching member
    // has to be set beside it.
    GetDlgItem(IDC_DISK_FLOPPY)->SendMessage(BM_SETCHECK, BST_CHECKED);
    m_nDiskChoice = DiskChoice::Floppy;
    GetDlgItem(IDC_CLUSTER_PREDEFINED)->SendMessage(BM_SETCHECK, BST_CHECKED);
    m_nClusterChoice = ClusterChoice::Predefined;
    GetDlgItem(IDC_INCLUDE_DESCRIPTION)->SendMessage(BM_SETCHECK, BST_CHECKED);
    // Replaces whatever the caller stored here; the other check boxes keep the caller's values.
    m_bInclude = 1;
    m_comboSizeUnit.SendMessage(CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("Bytes"));
    m_comboClusterPreset.SendMessage(CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("512 Bytes"));
    return TRUE;
}

void CArchiveParamsDlg::OnFloppy() {
    m_nDiskChoice = DiskChoice::Floppy;
    // Moves only the preset list: a user-defined cluster choice stays in force, as
    // m_nClusterChoice is untouched.
    m_comboClusterPreset.SendMessage(CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("512 Bytes"));
}

void CArchiveParamsDlg::OnZip() {
    m_nDiskChoice = DiskChoice::Zip;
    m_comboClusterPreset.SendMessage(CB_SELECTSTRING, 0,
                                     reinterpret_cast<LPARAM>("2048 Bytes (2K)"));
}

// Leaves the cluster preset as the last disk choice or the user set it.
void CArchiveParamsDlg::OnUserDefinedSize() {
    m_nDiskChoice = DiskChoice::UserDefined;
}

void CArchiveParamsDlg::OnPredefinedCluster() {
    m_nClusterChoice = ClusterChoice::Predefined;
}

void CArchiveParamsDlg::OnUserDefinedCluster() {
    m_nClusterChoice = ClusterChoice::UserDefined;
}

int CArchiveParamsDlg::IsChecked(int nID) const {
    // BM_GETSTATE also reports focus and pushed bits, hence the mask: a checked box with the focus
    // gives 9, and 9 & 1 leaves 1.
    return (GetDlgItem(nID)->SendMessage(BM_GETSTATE) & BST_CHECKED) != 0 ? 1 : 0;
}

void CArchiveParamsDlg::OnInclude() {
    m_bInclude = IsChecked(IDC_INCLUDE_DESCRIPTION);
}

void CArchiveParamsDlg::OnTextFormat() {
    m_bTextFormat = IsChecked(IDC_TEXT_FORMAT);
}

void CArchiveParamsDlg::OnWriteChecksums() {
    m_bWriteChecksums = IsChecked(IDC_WRITE_CHECKSUMS);
}

void CArchiveParamsDlg::OnPromptEachFile() {
    m_bPromptEachFile = IsChecked(IDC_PROMPT_EACH_FILE);
}
