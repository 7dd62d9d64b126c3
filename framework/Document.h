#pragma once

#include "framework/Archive.h"
#include "framework/CmdTarget.h"
#include "framework/Object.h"

#include <string>
#include <vector>

class CView;
class CSingleDocTemplate;

// A document: a title, a path name and the views that show it.
class CDocument : public CCmdTarget, public CObject {
public:
    CDocument() = default;
    ~CDocument() override;

    virtual void SetTitle(const std::string& title);
    const std::string& GetTitle() const { return m_strTitle; }
    // Records the path and makes its file name the title.
    virtual void SetPathName(const std::string& path, BOOL bAddToMRU = TRUE);
    const std::string& GetPathName() const { return m_strPathName; }

    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }

    // Reads or writes the document's content; the framework's own does nothing.
    virtual void Serialize(CArchive& ar);
    // Empties the document: called before every new and every open.
    virtual void DeleteContents() {}
    // A fresh, untitled document. True on success.
    virtual BOOL OnNewDocument();
    // Takes the document from a file. True when the file is accepted.
    virtual BOOL OnOpenDocument(const std::string& pathName);
    virtual void OnCloseDocument();

    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    const std::vector<CView*>& GetViews() const { return m_views; }
    void AddView(CView* pView);
    void RemoveView(CView* pView);

    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CSingleDocTemplate* pTemplate) { m_pDocTemplate = pTemplate; }

    // Rewrites the captions of the frames that show this document.
    void UpdateFrameCounts();

private:
    std::string m_strTitle;
    std::string m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;
    CSingleDocTemplate* m_pDocTemplate = nullptr;
};
