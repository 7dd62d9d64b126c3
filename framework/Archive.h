#pragma once

// The direction a document's Serialize runs in. The archive carries no file:
// documents here keep their data in files of their own.
class CArchive {
public:
    enum Mode { load = 1, store = 0 };
    explicit CArchive(Mode mode) : m_mode(mode) {}

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

private:
    Mode m_mode;
};
