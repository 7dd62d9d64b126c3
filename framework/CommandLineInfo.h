#pragma once

#include <string>

// The parsed command line: a file name opens that file, none makes a new
// document. Switches, the shell's print and DDE ones (-p, -pt, -dde) among
// them, ask for nothing the program does and are passed over.
class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing = -1 };

    virtual ~CCommandLineInfo() = default;
    // Each argument in turn; bFlag when it began with '-' or was one of the
    // shell's own switches (the leading character taken off).
    virtual void ParseParam(const std::string& param, bool bFlag, bool bLast);

    int m_nShellCommand = FileNew;
    std::string m_strFileName;
};
