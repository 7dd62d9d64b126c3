/*
 * Holds a document's title, path and views, and passes title changes on to the windows. A new
 * title goes through the views to their parent frames, which are told to update their captions.
 * The view list holds plain pointers and owns none of the views.
 */
#include "framework/Document.h"

#include "framework/FrameWnd.h"
#include "framework/View.h"

#include "platform/Path.h"

#include <algorithm>

CDocument::~CDocument() {
    // Views may outlive the document, so their pointers to it are cleared.
    for (CView* view : m_views) {
        view->SetDocument(nullptr);
    }
}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const std::string& path, BOOL) {
    m_strPathName = path;
    // On Windows a path may have either separator.
    SetTitle(platform::FileNameOf(path));
}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Accepts any path without reading it; loading is left to an override. The path is recorded by the
// caller afterwards.
BOOL CDocument::OnOpenDocument(const std::string&) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    DeleteContents();
}

void CDocument::AddView(CView* pView) {
    // A view added twice is kept once.
    if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end()) {
        m_views.push_back(pView);
    }
}

void CDocument::RemoveView(CView* pView) {
    std::erase(m_views, pView);
}

void CDocument::UpdateFrameCounts() {
    for (CView* view : m_views) {
        if (CFrameWnd* frame = view->GetParentFrame()) {
            frame->OnUpdateFrameTitle(TRUE);
        }
    }
}
