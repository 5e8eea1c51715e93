#pragma once

#include "platform/CommandTarget.h"

#include <string>
#include <vector>

namespace platform {

class CDocTemplate;
class CDocument;

// What a document knows of a view; the widget side is CView.
class CViewBase : public CCommandTarget {
public:
    ~CViewBase() override;

    CDocument* GetDocument() const noexcept { return m_document; }

    // After the view joined its document and its frame was built.
    virtual void OnInitialUpdate();
    // The document changed; sender is the view that made the change or null.
    virtual void OnUpdate(CViewBase* sender, long hint, void* hintObject) = 0;
    virtual void OnActivateView(bool /*active*/) {}
    // The view kind that switches tool bars and tool windows; 0 for none.
    virtual int ViewKind() const { return 0; }

private:
    friend class CDocument;
    CDocument* m_document = nullptr;
};

// A document: a file's content with its path, title and modified flag, shown
// by any number of views. Owned by its template.
class CDocument : public CCommandTarget {
public:
    CDocument();
    ~CDocument() override;

    const std::string& GetPathName() const noexcept { return m_path; }
    // Also makes the file name the title.
    virtual void SetPathName(const std::string& path);
    const std::string& GetTitle() const noexcept { return m_title; }
    virtual void SetTitle(const std::string& title);

    bool IsModified() const noexcept { return m_modified; }
    virtual void SetModifiedFlag(bool modified = true);

    CDocTemplate* GetDocTemplate() const noexcept { return m_template; }

    // Hooks. The defaults empty the content (new, open) or write nothing
    // (save); a derived document reads and writes its file and answers false
    // after reporting a failure.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path);
    virtual bool OnSaveDocument(const std::string& path);
    virtual void DeleteContents() {}

    // Asks "Save changes to {}?" (Yes, No, Cancel) when modified; false when
    // the user cancels or the save fails, so the caller must not close.
    virtual bool SaveModified();
    // Saves to the path, asking for one when it is empty. With replace the
    // document takes the new path; without it the document keeps its own
    // path and stays modified unless the path is its own.
    bool DoSave(const std::string& path, bool replace = true);
    bool DoFileSave();
    // File Close: the save question, then the template closes the document.
    void OnFileClose();

    void AddView(CViewBase* view);
    void RemoveView(CViewBase* view);
    const std::vector<CViewBase*>& GetViews() const noexcept { return m_views; }
    void UpdateAllViews(CViewBase* sender, long hint = 0, void* hintObject = nullptr);

protected:
    // During OnSaveDocument: whether the file written is a copy that the
    // document does not take as its own (a backup), not a Save or Save As.
    bool IsSavingCopy() const noexcept { return m_savingCopy; }

private:
    friend class CDocTemplate;
    std::string DefaultFileName() const;

    std::string m_path;
    std::string m_title;
    bool m_modified = false;
    bool m_savingCopy = false;
    CDocTemplate* m_template = nullptr;
    std::vector<CViewBase*> m_views;
};

}  // namespace platform
