/*
 * Numbers that tie the dialog templates to the code behind them: a template number picks the
 * dialog, and a control number picks one item on it. A control number is unique within its dialog
 * only. 1002 is the floppy choice on the archive parameters and the path box on the next-disk
 * dialog, so look a control up on the dialog it belongs to.
 */
#pragma once

// Dialog templates and the controls on them. OK and Cancel are 1 and 2 on every dialog.

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_ARCHIVE_PARAMS = 131;
inline constexpr int IDD_NEXT_DISK = 134;
inline constexpr int IDD_SETTINGS = 137;
inline constexpr int IDD_FOLDER = 1536;

// Archive parameters (131).
inline constexpr int IDC_INCLUDE_DESCRIPTION = 1000;
inline constexpr int IDC_TEXT_FORMAT = 1001;
// The disk choices are 1002, 1003 and 1006, with the size box and a check box numbered between
// them, so they cannot be handled as one range.
inline constexpr int IDC_DISK_FLOPPY = 1002;
inline constexpr int IDC_DISK_USER = 1003;
inline constexpr int IDC_SIZE = 1004;
inline constexpr int IDC_PROMPT_EACH_FILE = 1005;
inline constexpr int IDC_DISK_ZIP = 1006;
inline constexpr int IDC_SIZE_UNIT = 1007;
inline constexpr int IDC_CLUSTER_PREDEFINED = 1010;
inline constexpr int IDC_CLUSTER_USER = 1011;
inline constexpr int IDC_CLUSTER_PRESET = 1012;
inline constexpr int IDC_CLUSTER_SIZE = 1013;
inline constexpr int IDC_WRITE_CHECKSUMS = 1014;
inline constexpr int IDC_RECOVERY_DISKS = 1015;

// Next disk (134).
inline constexpr int IDC_NEXT_PATH = 1002;
inline constexpr int IDC_NEXT_BROWSE = 1003;
inline constexpr int IDC_NEXT_PIECE_NAME = 1004;
inline constexpr int IDC_NEXT_LOST = 1005;

// Settings (137).
inline constexpr int IDC_MEMORY = 1009;
inline constexpr int IDC_SAVE_ON_EXIT = 1018;
inline constexpr int IDC_SAVE_WINDOW = 1019;

// Folder picker (1536): the identifiers the old-style file dialog expects.
inline constexpr int IDC_FOLDER_HELP = 1038;
inline constexpr int IDC_FOLDER_READ_ONLY = 1040;
inline constexpr int IDC_FOLDER_PATH = 1088;
inline constexpr int IDC_FOLDER_TYPE_LABEL = 1089;
inline constexpr int IDC_FOLDER_NAME_LABEL = 1090;
inline constexpr int IDC_FOLDER_DRIVES_LABEL = 1091;
inline constexpr int IDC_FOLDER_FILES = 1120;
inline constexpr int IDC_FOLDER_DIRECTORIES = 1121;
inline constexpr int IDC_FOLDER_TYPES = 1136;
inline constexpr int IDC_FOLDER_DRIVES = 1137;
inline constexpr int IDC_FOLDER_NAME = 1152;
