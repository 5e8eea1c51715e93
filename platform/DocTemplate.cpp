/*
 * Opens, finds and closes documents by kind. The manager asks each template how well a path
 * matches and hands the path to the best one; that template brings back a document it already has
 * open, or makes one, lets it load, takes ownership and asks for a frame. A document joins the
 * list only after its new or open hook has passed, so a failed load never shows up there. Closing
 * works the other way round: out of the list first, then the frames, then the content and the
 * document itself.
 */
#include "platform/DocTemplate.h"

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

#include <QObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <malloc.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Splits the field at ";" and brings each piece to the form ".ext", so "*.txt;cpp" gives ".txt"
// and ".cpp". Pieces that come to nothing or to a bare "." are dropped, and an empty field gives
// an empty list.
std::vector<std::string> Extensions(const std::string& field)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= field.size()) {
        // Without a further ";" find answers npos, which min turns into the field's size; start
        // then becomes size + 1 and ends the loop.
        const std::size_t end = std::min(field.find(';', start), field.size());
        std::string piece = field.substr(start, end - start);
        if (piece.starts_with("*"))
            piece.erase(0, 1);
        if (!piece.empty() && piece != ".")
            result.push_back(piece.starts_with(".") ? piece : "." + piece);
        start = end + 1;
    }
    return result;
}

}  // namespace

CDocTemplate::CDocTemplate(int resourceId, const std::string& docString, DocumentFactory factory)
    : m_resourceId(resourceId), m_factory(std::move(factory))
{
    std::size_t start = 0;
    for (std::string& field : m_fields) {
        // Fields past the end of the string keep their empty default. "A\nB" has size 3: it fills
        // two fields, start becomes 4 and the loop stops. Text after a seventh "\n" is ignored.
        if (start > docString.size())
            break;
        const std::size_t end = std::min(docString.find('\n', start), docString.size());
        field = docString.substr(start, end - start);
        start = end + 1;
    }
}

CDocTemplate::~CDocTemplate() = default;

const std::string& CDocTemplate::GetDocString(DocString field) const
{
    // The enumerators index the array directly, so their order is the order in the string and
    // their number must not exceed the array's size.
    return m_fields[static_cast<int>(field)];
}

std::string CDocTemplate::DefaultExtension() const
{
    const auto extensions = Extensions(GetDocString(DocString::FilterExt));
    return extensions.empty() ? std::string() : extensions.front();
}

std::string CDocTemplate::FileFilter() const
{
    const auto extensions = Extensions(GetDocString(DocString::FilterExt));
    if (extensions.empty())
        return {};
    std::string patterns;
    // With the name "Text" and the extensions ".txt" and ".log" the result is "Text|*.txt;*.log";
    // without a name the patterns stand on both sides of the bar.
    for (const std::string& extension : extensions)
        patterns += (patterns.empty() ? "*" : ";*") + extension;
    const std::string& name = GetDocString(DocString::FilterName);
    return (name.empty() ? patterns : name) + "|" + patterns;
}

MatchConfidence CDocTemplate::MatchDocType(const std::string& path) const
{
    // Asked before the extension, so a file this template opened under a foreign extension is
    // still recognised as its own.
    if (FindDocument(path))
        return MatchConfidence::AlreadyOpen;
    for (const std::string& extension : Extensions(GetDocString(DocString::FilterExt)))
        if (utils::EndsWith(path, extension, false))
            return MatchConfidence::Native;
    return MatchConfidence::No;
}

CDocument* CDocTemplate::FindDocument(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    // Both sides are made absolute, so a relative and an absolute spelling of one file compare
    // equal. Untitled documents have no path and never match.
    const std::string wanted = utils::MakeAbsolutePath(path);
    for (const auto& document : m_documents)
        if (!document->GetPathName().empty() && utils::MakeAbsolutePath(document->GetPathName()) == wanted)
            return document.get();
    return nullptr;
}

std::unique_ptr<CDocument> CDocTemplate::MakeDocument()
{
    // Without a factory a plain CDocument is made. A factory may answer null, which the callers
    // must expect.
    std::unique_ptr<CDocument> document = m_factory ? m_factory() : std::make_unique<CDocument>();
    // Set before the new and open hooks run, so they can already reach the template; the
    // document's constructor cannot.
    if (document)
        document->m_template = this;
    return document;
}

CDocument* CDocTemplate::Adopt(std::unique_ptr<CDocument> document, bool makeVisible)
{
    CDocument* raw = document.get();
    // Listed before the frame is made, so that CloseDocument can find the document and destroy it
    // when the frame fails. The raw pointer is taken first because the move empties the
    // unique_ptr.
    m_documents.push_back(std::move(document));
    if (!CreateNewFrame(*raw, makeVisible)) {
        CloseDocument(raw);
        return nullptr;
    }
    return raw;
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    if (!path.empty()) {
        if (CDocument* open = FindDocument(path)) {
            if (makeVisible)
                ActivateDocument(*open);
            return open;
        }
    }
    std::unique_ptr<CDocument> document = MakeDocument();
    if (!document)
        return nullptr;
    if (path.empty()) {
        if (!document->OnNewDocument())
            return nullptr;
        const std::string& base = GetDocString(DocString::FileNewName);
        // The counter advances only after OnNewDocument has agreed, so a refused document uses up
        // no number. The first one without a base name is "Untitled1".
        document->SetTitle((base.empty() ? std::string("Untitled") : base) + std::to_string(++m_untitledCount));
    } else {
        if (!document->OnOpenDocument(path))
            return nullptr;
        document->SetPathName(path);
        // Clears the flag after loading and naming, in case either step marked the document as
        // modified.
        document->SetModifiedFlag(false);
    }
    CDocument* adopted = Adopt(std::move(document), makeVisible);
    // New documents, hidden ones and files that were already open do not reach the handler.
    if (adopted && !path.empty() && makeVisible && m_opened)
        m_opened(*adopted);
    return adopted;
}

void CDocTemplate::CloseDocument(CDocument* document)
{
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [document](const auto& owned) { return owned.get() == document; });
    // An unknown document is ignored. This also ends the nested call from CloseFrames, which finds
    // the document already gone from the list.
    if (it == m_documents.end())
        return;
    // Out of the list first: closing the frames comes back here when their
    // last view leaves.
    std::unique_ptr<CDocument> owned = std::move(*it);
    m_documents.erase(it);
    // The document must outlive its frames, because their views detach from it. DeleteContents
    // runs before destruction, while a derived override can still be called.
    CloseFrames(*owned);
    owned->DeleteContents();
    owned.reset();
    // A large text leaves much free memory behind: it goes back to the
    // system, now and again once the closed windows, deleted on a later turn
    // of the loop in the order they were posted, have let go of theirs.
    ::malloc_trim(0);
    auto* afterWindows = new QObject;
    QObject::connect(afterWindows, &QObject::destroyed, [] { ::malloc_trim(0); });
    afterWindows->deleteLater();
}

bool CDocTemplate::SaveAllModified()
{
    for (CDocument* document : GetDocuments())
        if (!document->SaveModified())
            return false;
    return true;
}

void CDocTemplate::CloseAllDocuments()
{
    // GetDocuments returns a separate list of pointers, which stays valid while CloseDocument
    // erases from m_documents.
    for (CDocument* document : GetDocuments())
        CloseDocument(document);
}

std::vector<CDocument*> CDocTemplate::GetDocuments() const
{
    std::vector<CDocument*> documents;
    for (const auto& document : m_documents)
        documents.push_back(document.get());
    return documents;
}

CDocTemplate& CDocManager::AddTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    m_templates.push_back(std::move(docTemplate));
    return *m_templates.back();
}

CDocTemplate* CDocManager::FindTemplateFor(const std::string& path) const
{
    CDocTemplate* best = nullptr;
    for (const auto& docTemplate : m_templates) {
        const MatchConfidence match = docTemplate->MatchDocType(path);
        if (match == MatchConfidence::AlreadyOpen)
            return docTemplate.get();
        // The first native match is only remembered, since a later template may have the file open
        // and that one wins.
        if (match == MatchConfidence::Native && !best)
            best = docTemplate.get();
    }
    return best;
}

CDocument* CDocManager::OpenDocumentFile(const std::string& path)
{
    CDocTemplate* docTemplate = FindTemplateFor(path);
    if (!docTemplate) {
        // The box names the file and why, as a template's failure does.
        struct stat info {};
        const std::string reason =
            ::stat(path.c_str(), &info) != 0 ? std::strerror(errno) : "no window opens files of this kind";
        utils::ShowMessage("Failed to open document:\n" + path + "\n" + reason, utils::MessageStyle::IconError);
        return nullptr;
    }
    return docTemplate->OpenDocumentFile(path);
}

bool CDocManager::SaveAllModified()
{
    // Stops at the first refusal; documents saved before it stay saved.
    for (const auto& docTemplate : m_templates)
        if (!docTemplate->SaveAllModified())
            return false;
    return true;
}

void CDocManager::CloseAllDocuments()
{
    for (const auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments();
}

std::string CDocManager::FileFilter() const
{
    std::string filter;
    for (const auto& docTemplate : m_templates) {
        const std::string piece = docTemplate->FileFilter();
        // "Text|*.txt" and "Images|*.png" join to "Text|*.txt|Images|*.png". A template without
        // extensions is skipped, as it would leave an empty entry between the bars.
        if (!piece.empty())
            filter += (filter.empty() ? "" : "|") + piece;
    }
    return filter;
}

}  // namespace platform
