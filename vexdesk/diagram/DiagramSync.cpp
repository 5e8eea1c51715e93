// The diagram and its related text kept in step: which text, how new it
// is, the text regenerated from the diagram and the diagram updated from
// the text.

#include "vexdesk/diagram/DiagramDoc.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "platform/Seams.h"
#include "platform/editkit/TextFileIO.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/diagram/core/DiagramTextUpdate.h"
#include "vexdesk/diagram/core/DiffReport.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/TextServices.h"

namespace vexdesk {

namespace {

std::string SyncFormat(std::string text, const std::string& value)
{
    return utils::FormatPlaceholder(text, value);
}

// Puts a '\r' before each '\n', one that already follows a '\r' included, so the input must have
// bare line feeds: "a\nb\n" grows from 4 bytes to 6. The sixteenth reserved on top is only an
// estimate; more line ends than that just make the string grow.
std::string SyncCrlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

constexpr const char* kTextNotTakenAlong =
    "The related text '{}' already exists and was kept as it is. Use Synchronize to bring it in step with the "
    "diagram.";
constexpr const char* kTextNotWritten =
    "The related text could not be written as '{}'; it stays beside the diagram's old name.";

// Answers of the boxes and of the dialog with details alike.
bool SyncIsYes(int answer) { return answer == utils::MessageResult::Yes; }

}  // namespace

// The same choice decides which open document FindTextDocument looks for and which parser
// ParseTextBytes runs.
int CDiagramDoc::GetTextTemplate()
{
    return IsSubmodelDiagram() ? doctemplate::Submodel : doctemplate::Problem;
}

CInputDoc* CDiagramDoc::FindTextDocument()
{
    return GetTextServices().FindOpenTextDocument(GetTextTemplate(), GetTextPath());
}

// Copies the related text to the name that goes with diagramPath and leaves the old file where it
// is. The document must still have its old path here, since GetTextPath supplies the source. A
// diagram without a path has no text to take.
void CDiagramDoc::TakeTextAlong(const std::string& diagramPath)
{
    if (GetPathName().empty())
        return;
    const std::string from = GetTextPath();
    // The new name keeps the text's own extension: with a text "old.txt" and a diagram path
    // "dir/new.dgm" the copy is "dir/new.txt".
    const std::string to =
        std::filesystem::path(diagramPath).replace_extension(std::filesystem::path(from).extension()).string();
    if (to == from)
        return;
    // An open text is taken from its document rather than from disk, so edits not yet saved go
    // along.
    const CInputDoc* open = FindTextDocument();
    std::string text;
    if (open) {
        text = open->GetText();
    } else if (utils::FileExists(from)) {
        try {
            text = utils::ReadWholeFile(from);
        } catch (const std::runtime_error& error) {
            utils::ShowMessage(SyncFormat(kTextNotWritten, to) + "\n\n" + error.what(),
                               utils::MessageStyle::IconWarning);
            return;
        }
    } else {
        return;
    }
    // An existing file is not overwritten. The same content passes silently; a file that cannot be
    // read leaves the string empty, which differs from a text that isn't empty and so gives the
    // warning.
    if (utils::FileExists(to)) {
        std::string there;
        try {
            there = utils::ReadWholeFile(to);
        } catch (const std::runtime_error&) {
        }
        if (there != text)
            utils::ShowMessage(SyncFormat(kTextNotTakenAlong, to), utils::MessageStyle::IconWarning);
        return;
    }
    // Asked about the old text, not the copy, whose fresh file time says nothing about its
    // content. For a text in step the copy's time is then set to the diagram's whole seconds less
    // one: a change at 100.7 seconds gives 99, which is earlier even after the fraction is cut
    // off.
    const bool newer = IsTextNewer();
    try {
        editkit::SaveFileSafely(to, text);
    } catch (const std::runtime_error& error) {
        utils::ShowMessage(SyncFormat(kTextNotWritten, to) + "\n\n" + error.what(),
                           utils::MessageStyle::IconWarning);
        return;
    }
    // A text in step stays in step: it must not look edited after the diagram.
    if (!newer)
        utils::SetFileModificationTime(to, GetChangeTime() / kDiagramSecond - 1);
}

// The change time of an open document counts before the file's stamp, so that an unsaved edit
// makes the text newer.
std::int64_t CDiagramDoc::GetTextTime()
{
    if (const CInputDoc* text = FindTextDocument())
        return text->GetChangeTime();
    return editkit::GetFileStamp(GetTextPath());
}

// Equal times count as in step; both update methods rely on this when they give one side the
// other's change time. A read-only diagram never reports a newer text, and -1 means that there is
// no time to compare.
bool CDiagramDoc::IsTextNewer()
{
    if (IsReadOnly())
        return false;
    const std::int64_t time = GetTextTime();
    return time != -1 && time > GetChangeTime();
}

// True means that the text now agrees with the diagram, also when nothing had to be replaced; each
// refusal, failed check or answer other than Yes gives false and leaves the text and its time
// alone. Without ask the ordinary question is skipped, but not the one about syntax errors. With
// leftOutTold, parts that the text would leave out no longer stop the update.
bool CDiagramDoc::UpdateTextFromDiagram(CInputDoc* text, bool ask, bool leftOutTold)
{
    if (!text)
        return false;
    // A statement named by such a part would not parse, and the text written
    // next would start afresh.
    if (const std::vector<std::string> invalid = modeltext::InvalidPartNames(*GetDiagram()); !invalid.empty()) {
        std::string names;
        for (const std::string& name : invalid)
            names += (names.empty() ? "" : ", ") + name;
        utils::ShowMessage("The text is not updated: a part's name must begin with a letter or '_' and hold only "
                           "letters, digits and '_'. Rename these parts first: " + names,
                           utils::MessageStyle::IconWarning);
        return false;
    }
    // This reference is held until the generator has used the info and the error flag has been
    // read; the returns further down come after its release.
    CSystemInfo* info = text->GetInfo(true);
    if (!info)
        return false;
    // The copy fills the generator's buffer, is what the result is compared with, and goes to
    // ReplaceText as the old text.
    const std::string current = text->GetText();
    utils::CTextFile buffer{std::string_view(current)};
    // Numbers placeholder names and rebuilds the connectivity of the diagram
    // shown, as the views then draw it.
    modeltext::GenerateModelText(*GetDiagram(), &GetSelection(), GetPathName(), buffer, info);
    const bool fatal = info->HasFatalErrors();
    info->Release();
    InvalidateViews();
    // The text would hold another circuit, one without these parts, and its
    // run would list that circuit's numbers as the drawing's.
    if (const std::vector<std::string> left = modeltext::LeftOutParts(*GetDiagram()); !left.empty() && !leftOutTold) {
        std::string message = "The text is not updated: it would leave out these parts, which cannot be simulated:";
        for (const std::string& part : left)
            message += "\n" + part;
        utils::ShowMessage(message + "\n\nDelete them or give them what they lack, then update the text again.",
                           utils::MessageStyle::IconWarning);
        return false;
    }
    const std::string generated(buffer.GetData(), static_cast<std::size_t>(buffer.GetLength()));
    // A text with fatal errors leads to the question even if the generated text is identical. One
    // that parses and is identical skips the replacement and only has its time set.
    if (fatal || generated != current) {
        const std::string name = utils::GetBaseName(text->GetPathName());
        if (fatal) {
            const std::string question = SyncFormat(
                "Problem file '{}' differs from the related diagram file. However, the file contains syntax errors, "
                "so the update will destroy original contents. Do you want to update it anyway?\n\nNote that you "
                "can undo the update using the Edit-Undo command.",
                name);
            if (!SyncIsYes(utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion,
                                              50)))
                return false;
        } else if (ask) {
            platform::MessageDetailsRequest request;
            request.caption = "Warning";
            request.message = SyncFormat("Problem file '{}' differs from the related diagram file. Do you want to "
                                         "update it now?\n\nNote that you can undo the update using the Edit-Undo "
                                         "command.",
                                         name);
            request.details = modeltext::DiffReport(current, generated, kDiffReportHeading);
            request.buttonMode = 1;
            if (!SyncIsYes(platform::AskMessageDetails(request)))
                return false;
        }
        text->ReplaceText(generated, nullptr, 0, &current);
    }
    // Set after the replacement, whose edit stamps the text with the clock.
    text->SetChangeTime(GetChangeTime());
    return true;
}

// The reverse direction: the parsed text is applied to a copy of the current state, which becomes
// the diagram only when the user agrees. On a text with errors it returns before any time is
// changed, so a newer text still counts as newer.
void CDiagramDoc::UpdateFromText(CInputDoc& text)
{
    CSystemInfo* info = text.GetInfo(true);
    if (!info || info->HasFatalErrors()) {
        if (info)
            info->Release();
        utils::ShowMessage("Problem Text file contains errors; it cannot be updated from the diagram",
                           utils::MessageStyle::IconWarning);
        return;
    }
    // Changed on a copy: a refused or empty update leaves the history,
    // redo steps included, as it was.
    Current();
    auto state = std::make_unique<CDiagramState>(Current(), GetPathName());
    diagram::CDDiagram& copy = state->Diagram(GetPathName());
    // The info is released only after this call, which reads the parts from it. The report's three
    // lists stay apart because only the changes call for a question; the other two merely inform.
    modeltext::DiagramUpdateReport report = modeltext::UpdateDiagramFromInfo(copy, &state->selection, *info);
    info->Release();
    // Tags and nodes may have gone with their objects.
    state->tags.clear();
    state->currentNode = nullptr;
    const std::string changes = SyncCrlf(report.changes);
    const std::string missing = SyncCrlf(report.missing);
    const std::string missingSymbols = SyncCrlf(report.missingSymbols);
    const std::string name = utils::GetBaseName(GetPathName());
    platform::MessageDetailsRequest request;
    request.caption = "Warning";
    // The details show all three lists, though only the changes lead here. On any answer but Yes
    // the copied state is dropped with its pointer and the diagram stays as it was.
    if (!changes.empty()) {
        request.message = SyncFormat("diagram file '{}' differs from the related problem file. Do you want to update "
                                     "it now?\n\nNote that you can undo the update using the Edit-Undo command.",
                                     name);
        request.details = changes + missing + missingSymbols;
        request.buttonMode = 1;
        if (SyncIsYes(platform::AskMessageDetails(request)))
            PushState(std::move(state));
    } else if (!missing.empty() || !missingSymbols.empty()) {
        std::string message;
        if (!missing.empty())
            message = SyncFormat("The diagram file '{}' does not contain some parts defined in the problem text file.",
                                 name);
        // Their parts are there, crossed out: only a library can give them back.
        if (!missingSymbols.empty())
            message += (message.empty() ? "" : "\n\n") +
                       SyncFormat("The symbols of some parts of the diagram file '{}' are missing: these parts cannot "
                                  "be simulated until a library holding their symbols is chosen.",
                                  name);
        request.message = message;
        request.details = missing + missingSymbols;
        request.buttonMode = 0;
        platform::AskMessageDetails(request);
    }
    // Done after a No as well: with equal times IsTextNewer is false, so the same text does not
    // count as newer again until it is edited.
    SetChangeTime(text.GetChangeTime());
    InvalidateViews();
    UpdateTitle();
}

// The caller owns one reference to the result and must release it. An open document is parsed with
// its unsaved edits; a file that is missing, unreadable or empty gives null, which
// ResolveSubmodelInfo takes as having no related text.
CSystemInfo* CDiagramDoc::ParseRelatedText()
{
    if (CInputDoc* text = FindTextDocument())
        return text->GetInfo(true);
    const std::string path = GetTextPath();
    std::string bytes;
    try {
        bytes = utils::ReadWholeFile(path);
    } catch (const std::runtime_error&) {
        // No related text yet (or one that cannot be read).
        return nullptr;
    }
    if (bytes.empty())
        return nullptr;
    return ParseTextBytes(std::move(bytes), path);
}

CSystemInfo* CDiagramDoc::ParseTextBytes(std::string bytes, const std::string& path)
{
    CSystemInfo* system = nullptr;
    if (GetTextTemplate() == doctemplate::Submodel) {
        // A submodel's text is parsed under the base name of the diagram, not of the text file.
        const std::string name = utils::GetBaseName(GetPathName());
        system = ParseSystemText(std::move(bytes), path.c_str(), name.c_str());
        if (!system)
            return nullptr;
        // The caller's reference is taken before SafeDelete gives up the parser's object; in the
        // other order the system could be gone before it is returned.
        system->AddRef();
        system->SafeDelete();
        return system;
    }
    CProblemInfo* problem = ParseProblemText(std::move(bytes), path.c_str());
    if (!problem)
        return nullptr;
    // A problem may come without a system; it is still disposed of, and the caller gets null.
    system = problem->system;
    if (system)
        system->AddRef();
    // The problem goes; the system stays for the caller's one reference.
    problem->SafeDelete();
    return system;
}

// The related text decides alone when it can be parsed: a name that it does not resolve gives
// null, and the folder is not searched. The search beside the diagram runs only without such a
// text.
CSystemInfo* CDiagramDoc::ResolveSubmodelInfo(const std::string& name)
{
    if (CSystemInfo* related = ParseRelatedText()) {
        CSystemInfo* found = related->ResolveSubmodel(name);
        // The found info may belong to the related system, so it gets its own reference before
        // that system is released.
        if (found)
            found->AddRef();
        related->Release();
        return found;
    }
    const std::string folder = utils::GetFolder(GetPathName());
    // With the caches present the lookup goes through them; otherwise the free function is called
    // with the same name, folder and last argument.
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches())
        return caches->FindSubmodelInfo(name, folder, 1);
    return FindSubmodelInfo(name, folder, 1);
}

}  // namespace vexdesk
