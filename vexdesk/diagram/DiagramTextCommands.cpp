#include "vexdesk/diagram/DiagramTextCommands.h"

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "platform/ChildFrame.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextViewCommands.h"

#include <QMdiArea>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace vexdesk {

namespace {

const utils::StringTableEntry kDiagramTextStrings[] = {
    {IDS_CREATE_MISSING_TEXT, "{}\nThis file does not exist.\n\nDo you want to create it?"},
};

std::int64_t DiagramTextClockNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A parse result kept for the length of one command: the front end hands it
// over unreferenced, so it is taken and its deletion requested at once; the
// release at the end frees it.
template <class Info>
Info* DiagramTextTake(Info* info)
{
    if (info) {
        info->AddRef();
        info->SafeDelete();
    }
    return info;
}

// The regenerated parse set on the text view for one command, cleared and
// released on every way out, a thrown error included. The problem, when
// there is one, outlives the system the view holds, whose back link it is.
class CDiagramOwnParseScope {
public:
    CDiagramOwnParseScope(CInputView& view, CSystemInfo* system, CProblemInfo* problem, const std::string& text)
        : m_view(&view), m_system(system), m_problem(problem)
    {
        view.SetOwnParse(problem ? problem->system : system, text);
    }
    ~CDiagramOwnParseScope()
    {
        if (m_view)
            m_view->SetOwnParse(nullptr, {});
        if (m_system)
            m_system->Release();
        if (m_problem)
            m_problem->Release();
    }
    CDiagramOwnParseScope(const CDiagramOwnParseScope&) = delete;
    CDiagramOwnParseScope& operator=(const CDiagramOwnParseScope&) = delete;

private:
    QPointer<CInputView> m_view;
    CSystemInfo* m_system;
    CProblemInfo* m_problem;
};

std::string DiagramTextOf(const utils::CTextFile& buffer)
{
    return std::string(buffer.GetData(), static_cast<std::size_t>(buffer.GetLength()));
}

bool DiagramTextIsSubmodel(CDiagramDoc& document)
{
    const diagram::CDDiagram* drawing = document.GetDiagram();
    return drawing && drawing->IsSubmodel();
}

}  // namespace

// ---- Modal flag ---------------------------------------------------------------

CDiagramModalScope::CDiagramModalScope(CDiagramView& view) : m_view(&view), m_previous(view.IsModal())
{
    view.SetModal(true);
}

CDiagramModalScope::~CDiagramModalScope()
{
    if (m_view)
        m_view->SetModal(m_previous);
}

// ---- The commands ---------------------------------------------------------------

CDiagramTextCommands::CDiagramTextCommands(CDiagramView& view) : m_view(view)
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kDiagramTextStrings); });
}

CDiagramTextCommands::~CDiagramTextCommands()
{
    // By the path kept at the run: the document may be gone before its
    // window's view.
    if (!m_writtenRunPath.empty())
        std::remove(m_writtenRunPath.c_str());
}

std::string CDiagramTextCommands::GetRunPath() const
{
    const std::string& path = m_view.GetDiagramDoc().GetPathName();
    return path.empty() ? std::string() : utils::ChangeExtension(path, kDiagramRunExtension);
}

bool CDiagramTextCommands::EnsureSaved()
{
    CDiagramDoc& document = m_view.GetDiagramDoc();
    if (!document.GetPathName().empty())
        return true;
    // The related text and the run file are named after the diagram.
    CDiagramModalScope modal(m_view);
    return document.DoFileSave() && !document.GetPathName().empty();
}

void CDiagramTextCommands::CloseTextWindow(CInputView* view)
{
    if (!view)
        return;
    if (platform::CMDIChildFrame* frame = view->GetParentFrame())
        frame->CloseWithoutAsking();
}

void CDiagramTextCommands::HideTextWindow(CInputView* view)
{
    if (platform::CMDIChildFrame* frame = view ? view->GetParentFrame() : nullptr)
        frame->hide();
}

DiagramTextView CDiagramTextCommands::OpenTextDocument(bool create)
{
    CDiagramDoc& document = m_view.GetDiagramDoc();
    const int textTemplate = document.GetTextTemplate();
    const std::string path = document.GetTextPath();
    bool created = false;
    if (!utils::FileExists(path)) {
        if (!create)
            return {};
        document.CreateTextSkeleton();
        created = true;
    }
    DiagramTextView result;
    ITextServices& services = GetTextServices();
    if (CInputDoc* open = services.FindOpenTextDocument(textTemplate, path)) {
        for (platform::CViewBase* each : open->GetViews())
            if ((result.view = dynamic_cast<CInputView*>(each)))
                break;
    } else {
        CDiagramModalScope modal(m_view);
        result.view = dynamic_cast<CInputView*>(services.ShowDocument(textTemplate, path));
        result.openedNow = result.view != nullptr;
    }
    if (result.view && created)
        if (CInputDoc* text = result.view->GetInputDoc())
            text->SetChangeTime(document.GetChangeTime() - kDiagramSecond);
    return result;
}

CSystemInfo* CDiagramTextCommands::ParseUpdatedText(utils::CTextFile& buffer, const std::string& path, bool submodel)
{
    if (!submodel) {
        CProblemInfo* problem = ParseUpdatedProblemText(buffer, path);
        if (!problem)
            return nullptr;
        CSystemInfo* system = problem->system;
        if (system)
            system->AddRef();
        // The problem goes; its system stays for the caller.
        problem->Release();
        return system;
    }
    CDiagramDoc& document = m_view.GetDiagramDoc();
    const std::string name = utils::GetBaseName(path);
    CSystemInfo* first = DiagramTextTake(ParseSystemText(DiagramTextOf(buffer), path.c_str(), name.c_str()));
    modeltext::GenerateModelText(*document.GetDiagram(), &document.GetSelection(), document.GetPathName(), buffer,
                                 first);
    if (first)
        first->Release();
    CSystemInfo* system = DiagramTextTake(ParseSystemText(DiagramTextOf(buffer), path.c_str(), name.c_str()));
    if (system)
        modeltext::DescribeNumberedNodes(*document.GetDiagram(), *system);
    return system;
}

CProblemInfo* CDiagramTextCommands::ParseUpdatedProblemText(utils::CTextFile& buffer, const std::string& path)
{
    CDiagramDoc& document = m_view.GetDiagramDoc();
    CProblemInfo* first = DiagramTextTake(ParseProblemText(DiagramTextOf(buffer), path.c_str()));
    modeltext::GenerateModelText(*document.GetDiagram(), &document.GetSelection(), document.GetPathName(), buffer,
                                 first ? first->system : nullptr);
    if (first)
        first->Release();
    CProblemInfo* problem = DiagramTextTake(ParseProblemText(DiagramTextOf(buffer), path.c_str()));
    // The lists to pick variables from name a numbered node by its number
    // only: its description tells which node of the drawing it is.
    if (problem && problem->system)
        modeltext::DescribeNumberedNodes(*document.GetDiagram(), *problem->system);
    return problem;
}

bool CDiagramTextCommands::ForwardAnalysisWithoutWindow(int id)
{
    const auto* command = std::find_if(std::begin(textcmd::AnalysisCommands), std::end(textcmd::AnalysisCommands),
                                       [id](const std::pair<int, int>& each) { return each.first == id; });
    CDiagramDoc& document = m_view.GetDiagramDoc();
    if (command == std::end(textcmd::AnalysisCommands) || DiagramTextIsSubmodel(document) ||
        document.FindTextDocument())
        return false;
    const std::string path = document.GetTextPath();
    const bool existed = utils::FileExists(path);
    if (!existed) {
        try {
            document.CreateTextSkeleton();
        } catch (const std::runtime_error&) {
            return false;
        }
    }
    std::unique_ptr<CInputDoc> own = GetTextServices().ReadTextDocument(document.GetTextTemplate(), path);
    auto* text = dynamic_cast<CProblemDoc*>(own.get());
    if (!text || document.IsReadOnly() || text->GetTextBuffer().GetReadOnly()) {
        if (!existed)
            std::remove(path.c_str());
        return false;
    }
    // As in the window: the text holds the drawing's statements first.
    if (!document.UpdateTextFromDiagram(text, false)) {
        if (!existed)
            std::remove(path.c_str());
        return true;
    }
    utils::CTextFile buffer{std::string_view(text->GetText())};
    CProblemInfo* problem = ParseUpdatedProblemText(buffer, path);
    const QPointer<CDiagramView> alive(&m_view);
    bool ran = false;
    {
        const CDiagramModalScope modal(m_view);
        ran = GetTextServices().RunAnalysisCommandWithoutWindow(*text, m_view, problem, command->second);
    }
    if (problem)
        problem->Release();
    if (!ran) {
        if (!existed)
            std::remove(path.c_str());
        return false;
    }
    text->Save();
    if (!alive)
        return true;
    const utils::FileTime diagramTime = utils::GetFileModificationTime(document.GetPathName());
    if (diagramTime != -1)
        utils::SetFileModificationTime(path, diagramTime - 1);
    document.SetChangeTime(document.GetTextTime() + kDiagramSecond);
    return true;
}

void CDiagramTextCommands::ForwardTextCommand(int id)
{
    if (!EnsureSaved())
        return;
    // The analysis sheets need no window of the text: one that opened behind
    // them showed the text while the drawing was being set up.
    if (ForwardAnalysisWithoutWindow(id))
        return;
    CDiagramDoc& document = m_view.GetDiagramDoc();
    const DiagramTextView target = OpenTextDocument(true);
    CInputDoc* text = target.view ? target.view->GetInputDoc() : nullptr;
    if (!text)
        return;
    const std::string textPath = text->GetPathName();
    // The command writes into the text what the user picked from the
    // drawing's names: the text holds the drawing's statements first, as
    // after a Synchronize, or those names would not be found in it.
    const bool editable = !document.IsReadOnly() && !text->GetTextBuffer().GetReadOnly();
    if (editable && !document.UpdateTextFromDiagram(text, false)) {
        if (target.openedNow) {
            CDiagramModalScope modal(m_view);
            CloseTextWindow(target.view);
        }
        return;
    }
    {
        utils::CTextFile buffer{std::string_view(text->GetText())};
        CSystemInfo* system = nullptr;
        CProblemInfo* problem = nullptr;
        if (DiagramTextIsSubmodel(document))
            system = ParseUpdatedText(buffer, textPath, true);
        else
            problem = ParseUpdatedProblemText(buffer, textPath);
        const CDiagramOwnParseScope own(*target.view, system, problem, DiagramTextOf(buffer));
        const CDiagramModalScope modal(m_view);
        target.view->ExecuteCommand(id);
    }
    if (target.openedNow) {
        text->Save();
        const utils::FileTime diagramTime = utils::GetFileModificationTime(document.GetPathName());
        if (diagramTime != -1)
            utils::SetFileModificationTime(textPath, diagramTime - 1);
        CDiagramModalScope modal(m_view);
        CloseTextWindow(target.view);
    }
    document.SetChangeTime(document.GetTextTime() + kDiagramSecond);
}

bool CDiagramTextCommands::CanForwardTextCommand(int id) const
{
    return id == textcmd::Animation || id == textcmd::ExportFile || !m_view.GetDiagramDoc().IsReadOnly();
}

void CDiagramTextCommands::RunFromDiagram(int id)
{
    if (!EnsureSaved())
        return;
    CDiagramDoc& document = m_view.GetDiagramDoc();
    const std::string runPath = GetRunPath();
    const DiagramTextView related = OpenTextDocument(true);
    std::string contents;
    if (CInputDoc* text = related.view ? related.view->GetInputDoc() : nullptr)
        contents = text->GetText();
    const CDiagramModalScope modal(m_view);
    // Never a stale run: the file is whole or the run does not start.
    if (const int code =
            utils::WriteFileAtomically(runPath, contents, runPath + ".XXXXXX", 0, utils::NewFileMode())) {
        if (related.openedNow)
            CloseTextWindow(related.view);
        utils::ShowMessage(runPath + ": cannot be written: " + utils::GetSystemErrorText(code),
                           utils::MessageStyle::IconError);
        return;
    }
    // A run under a new name leaves the old run file behind no longer.
    if (!m_writtenRunPath.empty() && m_writtenRunPath != runPath)
        std::remove(m_writtenRunPath.c_str());
    m_writtenRunPath = runPath;
    auto* runView = dynamic_cast<CInputView*>(GetTextServices().ShowDocument(doctemplate::Problem, runPath));
    // The run's copy of the text, and a text opened only for the run, are no
    // windows of the user's: behind the boxes below they would show as
    // unsaved documents.
    HideTextWindow(runView);
    if (related.openedNow)
        HideTextWindow(related.view);
    if (platform::CMDIChildFrame* own = m_view.GetParentFrame())
        if (QMdiArea* area = own->mdiArea())
            area->setActiveSubWindow(own);
    CInputDoc* run = runView ? runView->GetInputDoc() : nullptr;
    if (!run) {
        if (related.openedNow)
            CloseTextWindow(related.view);
        return;
    }
    const auto closeWindows = [&] {
        if (related.openedNow)
            CloseTextWindow(related.view);
        CloseTextWindow(runView);
    };
    // Parts left out are told below; a text that could not be brought in
    // line (its message given) would run another circuit than the drawing's.
    if (!document.UpdateTextFromDiagram(run, false, true)) {
        closeWindows();
        return;
    }
    // A circuit with parts left out is another circuit: its numbers would
    // look right and be wrong. So is one that joins two nets the user named
    // apart (a label lies on a net the drawing named otherwise).
    const auto refuse = [&](const std::string& why, const std::vector<std::string>& items, const char* remedy) {
        closeWindows();
        std::string message = "The diagram is not run: " + why + ":";
        for (const std::string& item : items)
            message += "\n" + item;
        utils::ShowMessage(message + "\n\n" + remedy, utils::MessageStyle::IconWarning);
    };
    if (const std::vector<std::string> left = modeltext::LeftOutParts(*document.GetDiagram()); !left.empty()) {
        refuse("the run would leave out these parts, which cannot be simulated", left,
               "Delete them or give them what they lack, then run again.");
        return;
    }
    if (const std::vector<std::string> joined = modeltext::NamingConflicts(*document.GetDiagram());
        !joined.empty()) {
        refuse("the drawing joins nets named apart, each label below lying on a net of another name", joined,
               "Separate the nets or give them one name, then run again.");
        return;
    }
    // A pin on no net of another pin runs, as the user may mean it, but not
    // unsaid: here and in the listing, which repeats the run's text.
    std::string legend;
    if (const std::vector<std::string> open = modeltext::UnconnectedPins(*document.GetDiagram()); !open.empty()) {
        std::string message = "The diagram is run with these pins connected to nothing:";
        for (const std::string& pin : open) {
            message += "\n" + pin;
            legend += ": " + pin + " is connected to nothing\r\n";
        }
        utils::ShowMessage(message, utils::MessageStyle::IconWarning);
    }
    // The listing repeats the run's text: there the nodes the drawing
    // numbered are told by the pins on them, for a message that names one.
    legend += modeltext::NumberedNodeLegend(*document.GetDiagram());
    if (!legend.empty())
        if (CSystemInfo* info = run->GetInfo(true)) {
            const int end = info->bodyPosition.IsValid() ? info->bodyPosition.to : -1;
            info->Release();
            const std::string current = run->GetText();
            if (end >= 0 && end <= static_cast<int>(current.size())) {
                std::string told = current;
                told.insert(static_cast<std::size_t>(end), legend);
                run->ReplaceText(told, nullptr, 0, &current);
            }
        }
    const bool saved = run->Save();
    if (related.openedNow)
        CloseTextWindow(related.view);
    if (saved)
        runView->ExecuteCommand(id);
    CloseTextWindow(runView);
    // The run's saving of open documents must not make the text look newer.
    document.SetChangeTime(DiagramTextClockNow() + 5 * kDiagramSecond);
}

bool CDiagramTextCommands::CanRunFromDiagram() const
{
    return !DiagramTextIsSubmodel(m_view.GetDiagramDoc()) && !GetTextServices().IsSolverRunning();
}

void CDiagramTextCommands::OnSynchronize()
{
    if (!EnsureSaved())
        return;
    CDiagramDoc& document = m_view.GetDiagramDoc();
    const std::int64_t textTime = document.GetTextTime();
    const int preset = textTime == -1 || textTime <= document.GetChangeTime() ? 1 : 0;
    const CDiagramModalScope modal(m_view);
    const int choice = GetTextServices().AskSynchronizeDirection(preset);
    if (choice != 0 && choice != 1)
        return;
    const std::string path = document.GetTextPath();
    if (choice == 1 && !utils::FileExists(path))
        document.CreateTextSkeleton();
    auto* view = dynamic_cast<CInputView*>(GetTextServices().ShowDocument(document.GetTextTemplate(), path));
    CInputDoc* text = view ? view->GetInputDoc() : nullptr;
    if (!text)
        return;
    if (choice == 1)
        document.UpdateTextFromDiagram(text, true);
    else
        document.UpdateFromText(*text);
}

void CDiagramTextCommands::ShowProblemText()
{
    if (!EnsureSaved())
        return;
    CDiagramDoc& document = m_view.GetDiagramDoc();
    const std::string path = document.GetTextPath();
    ITextServices& services = GetTextServices();
    if (utils::FileExists(path)) {
        services.ShowDocument(document.GetTextTemplate(), path);
        return;
    }
    std::string question = utils::LoadStringResource(IDS_CREATE_MISSING_TEXT);
    utils::FormatPlaceholder(question, path);
    {
        const CDiagramModalScope modal(m_view);
        if (utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion) !=
            utils::MessageResult::Yes)
            return;
    }
    document.CreateTextSkeleton();
    auto* view = dynamic_cast<CInputView*>(services.ShowDocument(document.GetTextTemplate(), path));
    if (CInputDoc* text = view ? view->GetInputDoc() : nullptr)
        document.UpdateTextFromDiagram(text, false);
}

void CDiagramTextCommands::OnSetFocus()
{
    CDiagramDoc& document = m_view.GetDiagramDoc();
    if (m_view.IsModal() || m_updatePending || document.GetPathName().empty() || !document.IsTextNewer())
        return;
    m_view.SetSuspended(true);
    // Taking the text's time first keeps another focus change from asking
    // again while the update waits.
    document.SetChangeTime(document.GetTextTime());
    m_updatePending = true;
    QMetaObject::invokeMethod(
        &m_view,
        [view = QPointer<CDiagramView>(&m_view)] {
            // Not once the window has left its document on closing.
            if (view && view->GetDocument())
                view->TextCommands().OnUpdateDiagramFromText();
        },
        Qt::QueuedConnection);
}

void CDiagramTextCommands::OnUpdateDiagramFromText()
{
    m_updatePending = false;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    m_view.SetSuspended(false);
    if (m_view.Selector().GetRubberBand())
        m_view.Selector().OnSelectCancel(m_view.Modes());
    CDiagramDoc& document = m_view.GetDiagramDoc();
    const CDiagramModalScope modal(m_view);
    const DiagramTextView target = OpenTextDocument(false);
    if (CInputDoc* text = target.view ? target.view->GetInputDoc() : nullptr) {
        document.UpdateFromText(*text);
        document.SetChangeTime(text->GetChangeTime());
    }
    if (target.openedNow)
        CloseTextWindow(target.view);
    m_view.InvalidateDiagram();
}

}  // namespace vexdesk
