#pragma once

#include "framework/WinDefs.h"

#include <functional>
#include <memory>
#include <string>

class CDocument;
class CFrameWnd;
class CView;

// The single-document template: one document, one frame and one view, made
// once by their factories and kept; every later new or open reuses them.
class CSingleDocTemplate {
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    using DocFactory = std::function<std::unique_ptr<CDocument>()>;
    using FrameFactory = std::function<std::unique_ptr<CFrameWnd>()>;
    using ViewFactory = std::function<std::unique_ptr<CView>()>;

    CSingleDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame, ViewFactory view);
    virtual ~CSingleDocTemplate();

    template <class Doc, class Frame, class View>
    static std::unique_ptr<CSingleDocTemplate> Make(UINT nIDResource) {
        return std::make_unique<CSingleDocTemplate>(
            nIDResource, [] { return std::make_unique<Doc>(); },
            [] { return std::make_unique<Frame>(); }, [] { return std::make_unique<View>(); });
    }

    // An empty path makes a new document. Returns the document, or nullptr when
    // the window could not be made or the document refused.
    virtual CDocument* OpenDocumentFile(const std::string& pathName, BOOL bMakeVisible = TRUE);
    // One field of the template's string (fields separated by newlines).
    BOOL GetDocString(std::string& rString, DocStringIndex index) const;
    UINT GetResourceID() const { return m_nIDResource; }

    CDocument* GetDocument() const { return m_pDocument.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }
    // Closes the window and drops frame, view and document.
    void CloseAll();

private:
    void SetDefaultTitle(CDocument* pDocument);

    UINT m_nIDResource;
    DocFactory m_docFactory;
    FrameFactory m_frameFactory;
    ViewFactory m_viewFactory;
    std::unique_ptr<CDocument> m_pDocument;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
