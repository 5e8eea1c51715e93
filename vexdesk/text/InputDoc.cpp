#include "vexdesk/text/InputDoc.h"

#include <malloc.h>
#include <unistd.h>

#include <QMetaObject>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ResultFreeing.h"
#include "utils/DirManager.h"
#include "platform/editkit/TextFileIO.h"
#include "utils/MessageSink.h"
#include "utils/QueuedCall.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/ChangedSpan.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/ParserTextPieces.h"
#include "vexdesk/text/TextServices.h"

namespace vexdesk {

namespace {

// Folder, base name and extension of a path ("" when absent).
struct PathParts {
    std::string folder;
    std::string base;
    std::string extension;
};

PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    const std::size_t slash = path.find_last_of('/');
    parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        parts.extension = name.substr(dot + 1);
        name.resize(dot);
    }
    parts.base = std::move(name);
    return parts;
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    const PathParts parts = SplitPath(path);
    return (parts.folder.empty() ? std::string() : parts.folder + "/") + parts.base + "." + extension;
}

}  // namespace

CInputDoc::CInputDoc()
{
    // Every edit is a change, not only the first after a save: a diagram
    // compares its own time with this one. A text just read is clean.
    QObject::connect(&GetTextBuffer(), &editkit::CCrystalTextBuffer::TextChanged, &GetTextBuffer(), [this] {
        if (!m_loading && IsModified())
            m_changeTime = Now();
    });
}

CInputDoc::~CInputDoc() = default;

CSystemInfo* CInputDoc::GetInfo(bool) { return nullptr; }

bool CInputDoc::OnOpenDocument(const std::string& path)
{
    m_loading = true;
    const std::int64_t stamp = editkit::GetFileStamp(path);
    m_changeTime = stamp >= 0 ? stamp : Now();
    const bool result = CCrystalEditDoc::OnOpenDocument(path);
    m_loading = false;
    return result;
}

void CInputDoc::SetModifiedFlag(bool modified)
{
    CCrystalEditDoc::SetModifiedFlag(modified);
    if (modified && !m_loading)
        m_changeTime = Now();
}

std::string CInputDoc::GetBackupPath() const
{
    const PathParts parts = SplitPath(GetPathName());
    return (parts.folder.empty() ? std::string() : parts.folder + "/") + parts.base + ".backup." + parts.extension;
}

void CInputDoc::SetStale()
{
    m_stale = true;
    ++m_staleMarks;
}

void CInputDoc::RefreshFromDisk()
{
    CCrystalEditDoc::RefreshFromDisk();
    SetStale();
}

void CInputDoc::OnSubmodelChanged(const std::string&) { SetStale(); }

void CInputDoc::Reparse()
{
    UpdateAllViews(nullptr);
    m_stale = false;
    m_contextRefresh = true;
    for (platform::CViewBase* view : GetViews())
        if (auto* input = dynamic_cast<CInputView*>(view)) {
            input->OnCaretMoved();
            input->OnParseTaken();
        }
    CSystemInfo* info = GetInfo(true);
    if (!info)
        return;
    if (info->messages.empty())
        GetTextServices().ResetStatusText();
    GetTextServices().OnDocumentInfoChanged(*info);
    info->Release();
}

bool CInputDoc::ReplaceText(const std::string& text, CInputView* view, int actionCode, const std::string* current,
                            const ReplaceStep& step)
{
    if (!view) {
        for (platform::CViewBase* candidate : GetViews())
            if ((view = dynamic_cast<CInputView*>(candidate)))
                break;
    }
    CEditTextBuffer& buffer = GetTextBuffer();
    // Only the span that differs is edited: a change in a large text costs
    // its own lines, and the rest keeps its marks and colouring.
    std::string read;
    if (!current)
        read = buffer.GetText();
    const ChangedSpan span = FindChangedSpan(current ? *current : read, text);
    read = std::string();
    SetStale();
    m_contextRefresh = true;
    if (span.IsEmpty())
        return true;
    const int topLine = view ? view->GetTopLine() : 0;
    const int offsetChar = view ? view->GetOffsetChar() : 0;
    const editkit::TextPoint caret = view ? view->GetCursorPos() : editkit::TextPoint{};
    const editkit::TextPoint start = buffer.OffsetToPosition(static_cast<std::int64_t>(span.start));
    const editkit::TextPoint end = buffer.OffsetToPosition(static_cast<std::int64_t>(span.oldEnd));
    const std::string_view added(text.data() + span.start, span.newEnd - span.start);
    bool cancelled = false;
    if (step) {
        buffer.ReplaceTextInSteps(start, end, added, actionCode, [&](int percent) { return !(cancelled = !step(percent)); });
    } else {
        buffer.BeginUndoGroup(actionCode);
        if (span.oldEnd > span.start)
            buffer.DeleteText(start, end, actionCode);
        if (!added.empty())
            buffer.InsertText(start, QString::fromUtf8(added.data(), static_cast<qsizetype>(added.size())), actionCode);
        buffer.FlushUndoGroup();
    }
    if (cancelled)
        buffer.UndoAndForget();
    if (view) {
        const int line = std::min(caret.line, buffer.GetLineCount() - 1);
        view->SetCursorPos({std::min(caret.column, buffer.GetLineLength(line)), line});
        view->ScrollToLine(topLine);
        view->ScrollToChar(offsetChar);
    }
    return !cancelled;
}

void CInputDoc::UpdateContextDisplay(CInputView* view)
{
    if (!m_contextRefresh)
        return;
    CSystemInfo* info = GetInfo(false);
    if (!info)
        return;
    // The list of errors and the expression dialog take the context here;
    // the flag stays set, as the greyed variables follow every caret move.
    if (view) {
        GetTextServices().OnCaretContext(info, *view, m_currentMessage, PositionToOffset(view->GetCursorPos()));
        // The tools have let go of the previous parse, the last holder of a
        // large text's: its pages go back to the system rather than staying
        // with the program beside the new parse's.
        if (info != m_contextInfo && GetTextBuffer().IsLarge())
            ReturnFreedMemory();
        m_contextInfo = info;
    }
    info->Release();
}

void CInputDoc::ReturnFreedMemory() { ::malloc_trim(0); }

std::string CInputDoc::GetDiagramPath() const { return WithExtension(GetPathName(), "dia"); }

std::int64_t CInputDoc::GetDiagramTime() const
{
    std::int64_t time = -1;
    if (GetTextServices().GetOpenDiagramTime(GetDiagramPath(), time))
        return time;
    return editkit::GetFileStamp(GetDiagramPath());
}

bool CInputDoc::IsDiagramNewer() const
{
    if (GetTextBuffer().GetReadOnly())
        return false;
    const std::int64_t time = GetDiagramTime();
    return time != -1 && time > m_changeTime;
}

bool CInputDoc::CreateDiagramFile() const
{
    const std::string path = GetDiagramPath();
    std::string bytes;
    if (std::ifstream in{path, std::ios::binary}) {
        std::ostringstream out;
        out << in.rdbuf();
        bytes = out.str();
    }
    if (IsSubmodel())
        bytes += "model\r\n";
    // A half-written diagram would be worse than none: the file is replaced whole.
    try {
        editkit::SaveFileSafely(path, bytes);
    } catch (const std::exception& error) {
        utils::ShowMessage(path + ": cannot be written: " + error.what(), utils::MessageStyle::IconError);
        return false;
    }
    return true;
}

CSystemInfo* CModelDoc::GetInfo(bool)
{
    CInfoCaches* caches = GetTextServices().GetInfoCaches();
    if (!caches)
        return nullptr;
    const PathParts parts = SplitPath(GetPathName());
    const int before = caches->GetParseCount();
    CSystemInfo* info = caches->FindSubmodelInfo(parts.base, parts.folder, 1);
    if (caches->GetParseCount() != before)
        CountParse();
    return info;
}

void CModelDoc::Reparse()
{
    if (!IsStale())
        return;
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches()) {
        caches->ForgetSubmodelInfo(GetPathName());
        // The cache's key is the path as the folder search spells it.
        const PathParts parts = SplitPath(GetPathName());
        caches->ForgetSubmodelInfo(utils::FindFileIgnoringCase(
            parts.folder, utils::ToLower(parts.base) + "." + utils::FileExtensions::Submodel));
    }
    CInputDoc::Reparse();
}

void CModelDoc::RefreshFromDisk()
{
    CInputDoc::RefreshFromDisk();
    GetTextServices().NotifySubmodelChanged(SplitPath(GetPathName()).base);
}

CProblemDoc::CProblemDoc() : m_pieces(std::make_unique<CParserTextPieces>(GetTextBuffer())) { SetChangeTime(Now()); }

// A parse beside the window thread: the thread, the text's revision it
// was copied at and the result, which the thread hands over when done.
struct CProblemDoc::BesideParse {
    std::thread worker;
    int revision = 0;
    std::uint64_t changes = 0;
    std::uint64_t staleMarks = 0;
    CProblemInfo* result = nullptr;
    std::atomic<bool> done{false};
    ~BesideParse()
    {
        if (worker.joinable())
            worker.join();
        if (result)
            result->SafeDelete();
    }
};

CProblemDoc::~CProblemDoc()
{
    m_beside.reset();
    if (m_freeing.joinable())
        m_freeing.join();
    for (CProblemInfo* problem : m_retired)
        problem->SafeDelete();
    if (m_problem)
        m_problem->SafeDelete();
}

CProblemInfo* CProblemDoc::GetProblemInfo(bool parse)
{
    if (parse)
        Reparse();
    if (m_problem)
        m_problem->AddRef();
    return m_problem;
}

CSystemInfo* CProblemDoc::GetInfo(bool parse)
{
    CProblemInfo* problem = GetProblemInfo(parse);
    if (!problem)
        return nullptr;
    CSystemInfo* system = problem->system;
    system->AddRef();
    problem->Release();
    return system;
}

bool CProblemDoc::KeepsTextPieces() const { return m_pieces->IsKept(); }

void CProblemDoc::ReparseBeside()
{
    if (!GetTextBuffer().IsLarge()) {
        Reparse();
        return;
    }
    if (m_beside || !IsStale())
        return;
    m_beside = std::make_unique<BesideParse>();
    BesideParse* beside = m_beside.get();
    beside->revision = GetTextBuffer().GetDocument()->revision();
    beside->staleMarks = GetStaleMarks();
    // The open submodels' texts, as the window thread's parse would read them.
    std::shared_ptr<const CInfoCaches::OpenTexts> submodels;
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches())
        submodels = caches->CopyOpenSubmodelTexts();
    // The text is the list of pieces kept in step with the edits, copied
    // whatever its size. Without them, the characters are copied, and the
    // parser's text and its pieces are made from them beside the window
    // thread; the pieces are kept when no edit came meanwhile.
    CEditTextBuffer& buffer = GetTextBuffer();
    CParserTextPieces::Pieces pieces = m_pieces->Take();
    QString raw;
    if (pieces.empty())
        raw = buffer.GetRawText();
    beside->changes = m_pieces->GetChanges();
    beside->worker = std::thread([this, beside, buffer = &buffer, pieces = std::move(pieces), raw = std::move(raw),
                                  bytes = buffer.GetByteIndex().TextLength(), path = GetPathName(),
                                  time = Now() / 1000000000, submodels = std::move(submodels)]() mutable {
        std::string text;
        if (!pieces.empty()) {
            text = CParserTextPieces::Join(std::exchange(pieces, {}));
        } else {
            text = editkit::CCrystalTextBuffer::ParserText(raw, bytes);
            CParserTextPieces::Pieces cut = CParserTextPieces::Cut(std::exchange(raw, QString()), text);
            QMetaObject::invokeMethod(
                buffer,
                utils::QueuedCall([this, cut = std::move(cut), changes = beside->changes]() mutable {
                    m_pieces->Adopt(std::move(cut), changes);
                }),
                Qt::QueuedConnection);
        }
        CInfoCaches::BeginThreadScanCache(std::move(submodels));
        try {
            CMemoryInputDevice device(std::move(text), path.c_str(), time);
            CMorvexParser parser(&device);
            beside->result = parser.ParseProblem();
        } catch (...) {
            // The window thread's parse meets the same fault and reports it.
        }
        CInfoCaches::EndThreadScanCache();
        beside->done = true;
        // The buffer goes with the document, which waits for this thread first.
        QMetaObject::invokeMethod(
            buffer,
            utils::QueuedCall([this, beside] {
                if (m_beside.get() == beside && beside->done && FinishBesideParse())
                    ReparseBeside();
            }),
            Qt::QueuedConnection);
    });
}

bool CProblemDoc::FinishBesideParse()
{
    if (!m_beside)
        return false;
    const std::unique_ptr<BesideParse> beside = std::move(m_beside);
    // A parse the window thread had to wait for counts as one of its own.
    const bool waited = !beside->done;
    beside->worker.join();
    if (!beside->result)
        return false;
    if (beside->revision != GetTextBuffer().GetDocument()->revision() || beside->staleMarks != GetStaleMarks()) {
        m_retired.push_back(std::exchange(beside->result, nullptr));
        FreeRetired();
        return true;
    }
    Replace(std::exchange(beside->result, nullptr));
    CountParse(!waited);
    CInputDoc::Reparse();
    FreeRetired();
    return false;
}

void CProblemDoc::Replace(CProblemInfo* problem)
{
    CProblemInfo* old = std::exchange(m_problem, problem);
    if (!old)
        return;
    if (GetTextBuffer().IsLarge())
        m_retired.push_back(old);
    else
        old->SafeDelete();
}

void CProblemDoc::FreeRetired()
{
    std::vector<CProblemInfo*> unheld;
    std::erase_if(m_retired, [&unheld](CProblemInfo* problem) {
        if (problem->GetRefCount() > 0 || (problem->system && IsAnyPartHeld(*problem->system)))
            return false;
        unheld.push_back(problem);
        return true;
    });
    if (unheld.empty())
        return;
    // What it shares with other results is given back here: the rest is
    // its own, and its hundreds of thousands of records are freed beside,
    // their pages going back to the system rather than staying with the
    // program beside the new parse's.
    for (CProblemInfo* problem : unheld)
        if (problem->system)
            ReleaseSharedObjects(*problem->system);
    if (m_freeing.joinable())
        m_freeing.join();
    m_freeing = std::thread([unheld = std::move(unheld)] {
        for (CProblemInfo* problem : unheld)
            problem->SafeDelete();
        ::malloc_trim(0);
    });
}

void CProblemDoc::Reparse()
{
    FinishBesideParse();
    if (!IsStale())
        return;
    CMemoryInputDevice device(GetText(), GetPathName().c_str(), Now() / 1000000000);
    CMorvexParser parser(&device);
    if (m_problem)
        m_problem->SafeDelete();
    m_problem = nullptr;
    m_problem = parser.ParseProblem();
    CountParse();
    CInputDoc::Reparse();
}

std::unique_ptr<CInputDoc> ReadInputDocument(bool submodel, const std::string& path)
{
    std::unique_ptr<CInputDoc> document;
    if (submodel)
        document = std::make_unique<CModelDoc>();
    else
        document = std::make_unique<CProblemDoc>();
    if (!document->OnOpenDocument(path))
        return nullptr;
    document->SetPathName(path);
    document->SetModifiedFlag(false);
    return document;
}

}  // namespace vexdesk
