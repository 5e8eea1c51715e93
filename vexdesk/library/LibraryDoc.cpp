#include "vexdesk/library/LibraryDoc.h"

#include "diagram/Library.h"
#include "utils/DocumentSave.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/library/core/LibraryRecovery.h"
#include "vexdesk/library/core/LibrarySaving.h"
#include "vexdesk/text/base/DocumentBackup.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vexdesk {

namespace {

// Whether the file's first line ends in CR LF; a new file is written with LF.
bool FileUsesCrLf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    const std::string_view head(buffer, static_cast<std::size_t>(in.gcount()));
    const std::size_t end = head.find('\n');
    return end != std::string_view::npos && end > 0 && head[end - 1] == '\r';
}

std::string CreateFailure(const std::string& path, int code)
{
    return "failed to create file\n" + path + "\n" + std::strerror(code);
}

}  // namespace

CLibraryDoc::CLibraryDoc() : m_history([this](bool modified) { SetModifiedFlag(modified); }) {}

void CLibraryDoc::DeleteContents()
{
    m_history.Reset({});
    m_readOnly = false;
}

bool CLibraryDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    m_history.ResetNew();
    NotifySymbolChanged();
    RefreshViews();
    return true;
}

bool CLibraryDoc::OnOpenDocument(const std::string& path)
{
    if (!CDocument::OnOpenDocument(path))
        return false;
    return ReadLibraryFile(path);
}

bool CLibraryDoc::ReadLibraryFile(const std::string& path)
{
    CFileOnDisk read;
    read.Remember(path);
    diagram::CDLibrary library;
    library.Load(path);
    if (!library.GetLoadError().empty()) {
        utils::ShowMessage(library.GetLoadError(), utils::MessageStyle::IconError);
        return false;
    }
    // A file cut short, or one of another kind, opens not at all, so that a
    // save cannot replace it by what the window made of it; an empty file
    // opens with one empty symbol.
    if (const std::string& problem = library.GetReadProblem(); !problem.empty()) {
        utils::ShowMessage(problem, utils::MessageStyle::IconError);
        return false;
    }
    std::vector<library::SymbolPointer> symbols;
    symbols.reserve(library.GetSymbols().size());
    for (diagram::CDSymbol*& symbol : library.GetSymbols()) {
        symbols.emplace_back(symbol);
        symbol = nullptr;
    }
    library.GetSymbols().touch();
    m_history.Reset(std::move(symbols));
    m_disk = read;
    m_readOnly = utils::IsFileReadOnly(path);
    NotifySymbolChanged();
    return true;
}

void CLibraryDoc::CheckFileOnDisk()
{
    m_disk.Check(GetPathName(), IsModified(), false, [this] { return ReloadFromDisk(); });
}

bool CLibraryDoc::ReloadFromDisk()
{
    if (!ReadLibraryFile(GetPathName()))
        return false;
    SetModifiedFlag(false);
    RefreshViews();
    return true;
}

bool CLibraryDoc::OnSaveDocument(const std::string& requested)
{
    // Through a symbolic link the linked file is replaced, not the link.
    const std::string path = utils::FollowLinks(requested);
    const bool copy = IsSavingCopy();
    const library::LibraryText text = library::ComposeLibraryText(m_history);
    const std::string& own = GetPathName();
    std::string bytes = text.text;
    if (FileUsesCrLf(own.empty() ? path : own))
        bytes = utils::ReplaceAll(bytes, "\n", "\r\n");
    // Replacing by rename would pass over a file the user made read-only.
    if (utils::IsFileReadOnly(path)) {
        utils::ShowMessage(CreateFailure(path, EACCES), utils::MessageStyle::IconError);
        return false;
    }
    // Another program's change is not replaced unasked, also not by the
    // save of a run, which keeps the symbols' saved states as a copy does.
    if (requested == own && m_disk.Changed(path) && !AskReplaceChangedFile(path))
        return false;
    // Its mode kept, and what an interrupted save of it left removed.
    if (const int code = utils::SaveDocumentFile(path, bytes)) {
        utils::ShowMessage(CreateFailure(path, code), utils::MessageStyle::IconError);
        return false;
    }
    if (requested == own || !copy)
        m_disk.Remember(path);
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches()) {
        caches->ForgetSymbolLibrary(requested);
        caches->ForgetSymbolLibrary(path);
    }
    std::string report;
    for (const std::string& message : text.messages)
        report += (report.empty() ? "" : "\n\n") + message;
    if (copy) {
        // A backup leaves the symbols and their saved states as they were.
        if (!report.empty())
            GetTextServices().SetStatusText(text.messages.front());
        return true;
    }
    library::RecentreShownSymbols(m_history);
    NotifySymbolChanged();
    m_history.MarkSaved(text.leftOut);
    // The automatic copy's edits are in a file of the user's now.
    m_autosaved.Discard();
    if (!report.empty())
        utils::ShowMessage(report, utils::MessageStyle::IconWarning);
    m_readOnly = utils::IsFileReadOnly(path);
    RefreshViews();
    return true;
}

void CLibraryDoc::SetModifiedFlag(bool modified)
{
    if (!modified && m_history.ComputeModified())
        modified = true;
    CDocument::SetModifiedFlag(modified);
}

bool CLibraryDoc::SaveModified()
{
    if (!CDocument::SaveModified())
        return false;
    m_autosaved.Discard();
    return true;
}

std::string CLibraryDoc::GetBackupPath() const
{
    return DocumentBackupPath(GetPathName());
}

void CLibraryDoc::OfferAutosavedCopy()
{
    const auto describe = [](std::string_view saved, std::string_view copy) {
        std::string change = library::DescribeLibraryRecovery(saved, copy);
        // The same symbols in another order still differ.
        return change.empty() ? DescribeRecovery(saved, copy) : change;
    };
    if (m_autosaved.Offer(GetPathName(), describe, AskToRecoverCopy, [this](const std::string& copy) {
            return TakeAutosavedCopy(copy);
        }) == CAutosavedCopy::Outcome::TakenOverNewerFile)
        m_disk.Outdate();
}

bool CLibraryDoc::TakeAutosavedCopy(const std::string& copy)
{
    diagram::CDLibrary library;
    library.Load(copy);
    const std::string problem =
        !library.GetLoadError().empty() ? library.GetLoadError() : library.GetReadProblem();
    if (!problem.empty()) {
        utils::ShowMessage(problem, utils::MessageStyle::IconError);
        return false;
    }
    std::vector<library::SymbolPointer> symbols;
    symbols.reserve(library.GetSymbols().size());
    for (diagram::CDSymbol*& symbol : library.GetSymbols()) {
        symbols.emplace_back(symbol);
        symbol = nullptr;
    }
    library.GetSymbols().touch();
    m_history.TakeVersion(std::move(symbols));
    NotifySymbolChanged();
    RefreshViews();
    return true;
}

void CLibraryDoc::PushSymbolState(int index)
{
    m_history.PushSymbolState(index);
}

void CLibraryDoc::UndoSymbol(int index)
{
    if (m_history.UndoSymbol(index))
        RefreshViews();
}

void CLibraryDoc::RedoSymbol(int index)
{
    if (m_history.RedoSymbol(index))
        RefreshViews();
}

void CLibraryDoc::InsertSymbol(int at, int copyOf)
{
    m_history.InsertSymbol(at, copyOf);
    NotifySymbolChanged();
    RefreshViews();
}

void CLibraryDoc::DeleteSymbol(int index)
{
    m_history.DeleteSymbol(index);
    NotifySymbolChanged();
    RefreshViews();
}

void CLibraryDoc::MoveSymbol(int from, int to)
{
    m_history.MoveSymbol(from, to);
    NotifySymbolChanged();
    RefreshViews();
}

int CLibraryDoc::UndoLibrary()
{
    return m_history.UndoLibrary();
}

int CLibraryDoc::RedoLibrary()
{
    return m_history.RedoLibrary();
}

void CLibraryDoc::NotifySymbolChanged()
{
    UpdateAllViews(nullptr, HintSymbolChanged);
}

void CLibraryDoc::RefreshViews()
{
    UpdateAllViews(nullptr, HintRefresh);
}

}  // namespace vexdesk
