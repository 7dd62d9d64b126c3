#pragma once

// Command, string and resource ids, defined once for the whole program.
// Ids of 57344 and above are the framework's standard ones.

// Resources under one number: menu, accelerators, toolbar, its bitmap, the
// application icon and the document template string.
inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr unsigned IDR_VESKTYPE = 129;
inline constexpr unsigned IDI_DOCUMENT = 129;

// Commands of the program's own.
inline constexpr unsigned ID_FILE_UNPACK = 32772;
inline constexpr unsigned ID_OPTIONS_SETTINGS = 32782;
inline constexpr unsigned ID_OPTIONS_RESET_REGISTRY = 32784;

// Status-bar indicator that carries the progress bar.
inline constexpr unsigned ID_INDICATOR_PROGRESS = 101;

// Framework strings.
inline constexpr unsigned AFX_IDS_APP_TITLE = 57344;
inline constexpr unsigned AFX_IDS_IDLEMESSAGE = 57345;

// Framework commands: the menu's and the accelerator table's.
inline constexpr unsigned ID_FILE_NEW = 57600;
inline constexpr unsigned ID_FILE_OPEN = 57601;
inline constexpr unsigned ID_FILE_SAVE = 57603;
inline constexpr unsigned ID_EDIT_COPY = 57634;
inline constexpr unsigned ID_EDIT_CUT = 57635;
inline constexpr unsigned ID_EDIT_PASTE = 57637;
inline constexpr unsigned ID_EDIT_UNDO = 57643;
inline constexpr unsigned ID_APP_ABOUT = 57664;
inline constexpr unsigned ID_APP_EXIT = 57665;
inline constexpr unsigned ID_NEXT_PANE = 57680;
inline constexpr unsigned ID_PREV_PANE = 57681;
inline constexpr unsigned ID_VIEW_TOOLBAR = 59392;
inline constexpr unsigned ID_VIEW_STATUS_BAR = 59393;

// Prompts of the window's system menu.
inline constexpr unsigned AFX_IDS_SCSIZE = 61184;
inline constexpr unsigned AFX_IDS_SCMOVE = 61185;
inline constexpr unsigned AFX_IDS_SCMINIMIZE = 61186;
inline constexpr unsigned AFX_IDS_SCMAXIMIZE = 61187;
inline constexpr unsigned AFX_IDS_SCNEXTWINDOW = 61188;
inline constexpr unsigned AFX_IDS_SCPREVWINDOW = 61189;
inline constexpr unsigned AFX_IDS_SCCLOSE = 61190;
inline constexpr unsigned AFX_IDS_SCRESTORE = 61202;
inline constexpr unsigned AFX_IDS_SCTASKLIST = 61203;

// Dialog and control ids are in res/DialogIds.h.
