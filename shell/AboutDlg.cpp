/*
 * Ties the about box to its template by number alone.
 */
#include "shell/AboutDlg.h"

#include "res/DialogIds.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
