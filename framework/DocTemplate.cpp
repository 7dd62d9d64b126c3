/*
 * Creates a document and its frame window on the first request and hands the same pair to later
 * ones. OpenDocumentFile makes whichever of the two is absent, passing the document and the view
 * factory to the frame through CCreateContext. The document then starts empty or takes the file,
 * and only after that is the frame updated for it. When the document refuses in a request that
 * made the frame, what that request made is dropped again.
 */
#include "framework/DocTemplate.h"

#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/ResourceTable.h"
#include "framework/View.h"
#include "framework/WinApp.h"

#include <utility>

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame,
                                       ViewFactory view)
    : m_nIDResource(nIDResource), m_docFactory(std::move(doc)), m_frameFactory(std::move(frame)),
      m_viewFactory(std::move(view)) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    CloseAll();
}

void CSingleDocTemplate::CloseAll() {
    // The frame and its view go first: they look at the document.
    m_pFrame.reset();
    m_pDocument.reset();
}

BOOL CSingleDocTemplate::GetDocString(std::string& rString, DocStringIndex index) const {
    // Skips index newlines, then takes the text up to the next newline or the end: for "A\nB\nC"
    // and index 1, start is 2, end is 3 and the result is "B". Too few fields give FALSE, but a
    // field that is present and empty gives TRUE, so SetDefaultTitle tests for both.
    const std::string all = CResourceTable::Get().LoadString(m_nIDResource);
    std::size_t start = 0;
    for (int field = 0; field < index; ++field) {
        const std::size_t newline = all.find('\n', start);
        if (newline == std::string::npos) {
            rString.clear();
            return FALSE;
        }
        start = newline + 1;
    }
    const std::size_t end = all.find('\n', start);
    rString = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return TRUE;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    std::string title;
    if (!GetDocString(title, docName) || title.empty()) {
        title = "Untitled";
    }
    pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const std::string& pathName, BOOL bMakeVisible) {
    bool bCreatedDoc = false;
    if (!m_pDocument) {
        m_pDocument = m_docFactory();
        if (!m_pDocument) {
            return nullptr;
        }
        m_pDocument->SetDocTemplate(this);
        bCreatedDoc = true;
    }
    CDocument* doc = m_pDocument.get();

    bool bCreatedFrame = false;
    if (!m_pFrame) {
        // Held locally until LoadFrame succeeds, so a failed load leaves m_pFrame null and a later
        // request tries again.
        std::unique_ptr<CFrameWnd> frame = m_frameFactory();
        CCreateContext context;
        context.m_pNewViewClass = m_viewFactory;
        context.m_pCurrentDoc = doc;
        if (!frame || !frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                                        nullptr, &context)) {
            frame.reset();
            if (bCreatedDoc) {
                m_pDocument.reset();
            }
            return nullptr;
        }
        m_pFrame = std::move(frame);
        bCreatedFrame = true;
    }

    // A frame kept from an earlier request stays open with its document, even when the document
    // refuses.
    auto fail = [&]() -> CDocument* {
        if (bCreatedFrame) {
            // A window made for this request goes again, without a close request.
            m_pFrame.reset();
            if (bCreatedDoc) {
                m_pDocument.reset();
            }
        }
        return nullptr;
    };

    if (pathName.empty()) {
        // Set first, so that an OnNewDocument override can still replace the title.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            return fail();
        }
    } else {
        if (!doc->OnOpenDocument(pathName)) {
            return fail();
        }
        // Recorded only once the document has accepted the file; this also makes the file name the
        // title.
        doc->SetPathName(pathName);
    }

    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == nullptr) {
        app->m_pMainWnd = m_pFrame.get();
    }
    m_pFrame->InitialUpdateFrame(doc, bMakeVisible);
    return doc;
}
