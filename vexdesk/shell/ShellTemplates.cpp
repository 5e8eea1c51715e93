#include "vexdesk/shell/ShellTemplates.h"

#include "platform/Application.h"
#include "platform/MultiDocTemplate.h"
#include "platform/View.h"
#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/files/FileListView.h"
#include "vexdesk/library/LibraryFrame.h"
#include "vexdesk/plot/PlotDoc.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/LiveCopies.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/MainFrameTables.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/StatusProgress.h"
#include "utils/StringUtils.h"
#include "platform/editkit/TextFileIO.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextSubsystem.h"
#include "vexdesk/text/latex/LatexDoc.h"
#include "vexdesk/text/latex/LatexView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QFont>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace vexdesk {

namespace {

// A document shown as its file's text, never modified.
class CTextStandInDocument : public platform::CDocument {
public:
    static constexpr std::uint64_t MaxStandInBytes = std::uint64_t{64} << 20;

    bool OnOpenDocument(const std::string& path) override
    {
        std::string text;
        if (!utils::ReadRegularFile(path, MaxStandInBytes, text)) {
            utils::ShowMessage("Failed to open document:\n" + path);
            return false;
        }
        m_text = std::move(text);
        std::error_code error;
        m_loadedTime = std::filesystem::last_write_time(path, error);
        return true;
    }

    bool OnSaveDocument(const std::string& /*path*/) override { return true; }

    // True when the file was newer and has been read again.
    bool ReloadIfNewer()
    {
        std::error_code error;
        const auto onDisk = std::filesystem::last_write_time(GetPathName(), error);
        if (error || onDisk <= m_loadedTime || !OnOpenDocument(GetPathName()))
            return false;
        UpdateAllViews(nullptr);
        return true;
    }

    const std::string& Text() const noexcept { return m_text; }

private:
    std::string m_text;
    std::filesystem::file_time_type m_loadedTime{};
};

class CTextStandInView : public platform::CView {
public:
    explicit CTextStandInView(int viewKind) : m_viewKind(viewKind)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_editor = new QPlainTextEdit(this);
        m_editor->setReadOnly(true);
        m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_editor->setFont(QFont("Monospace", 10));
        layout->addWidget(m_editor);
        setFocusProxy(m_editor);
    }

    int ViewKind() const override { return m_viewKind; }

    void OnInitialUpdate() override
    {
        platform::CView::OnInitialUpdate();
        Show();
    }

    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override
    {
        Show();
        platform::CView::OnUpdate(sender, hint, hintObject);
    }

private:
    void Show()
    {
        if (auto* document = dynamic_cast<CTextStandInDocument*>(GetDocument()))
            m_editor->setPlainText(QString::fromStdString(document->Text()));
    }

    int m_viewKind;
    QPlainTextEdit* m_editor;
};

}  // namespace

const std::vector<TemplateRow>& TemplateTable()
{
    static const std::vector<TemplateRow> table = {
        {225,
         "Text editor\nProblem\nProblem\nMorvex Problem Text Files (*.prb)\n.prb\nMorvex.Problem\nMorvex Problem", 1},
        {220, "\nSubmodel\nSubmodel\nMorvex Submodel Text Files (*.mod)\n.mod\nMorvex.Model\nMorvex Submodel Text", 1},
        {209, "Diagram editor\nDiagram\nDiagram\nMorvex Diagram Files (*.dia)\n.dia\nMorvex.Diagram\nMorvex Diagram", 5},
        {232,
         "Symbol editor\nLibrary\nLibrary\nMorvex Symbol Library Files (*.lbr)\n.lbr\nMorvex.Library\nMorvex Symbol "
         "Library",
         6},
        {228, "Text Viewer\nResult\nResult\nMorvex Result Text Files (*.o)\n.o\nMorvex.Result\nMorvex Result Text", 3},
        {217, "\nLayout\nLayout\nMorvex Screen Layout Files (*.lay)\n.lay\nMorvex.Layout\nMorvex Layout", 0},
        {215, "\nLatex\nLaTeX\nLaTeX Source Document (*.tex)\n.tex\nLaTeX.Document\nLaTeX Source Document", 2},
        {222, "Plot viewer\nPlot\nPlot\nMorvex Result Files (*.o)\n.o\nMorvex.Plot\nMorvex Plot", 4},
        {212, "File manager\nFile List", 7},
    };
    return table;
}

void RegisterTemplates(platform::CApplication& application)
{
    for (const TemplateRow& row : TemplateTable()) {
        const int kind = row.viewKind;
        // Problems and submodels open in the checking editor, LaTeX sources
        // in their editor, listings in the result view and as plots, the
        // file lists in the file manager, symbol libraries in their window
        // of two panes, diagrams in their drawing window; the other kinds
        // are shown as read-only text until their own documents arrive.
        const bool problem = row.resourceId == 225;
        const bool submodel = row.resourceId == 220;
        const bool result = row.resourceId == 228;
        const bool plot = row.resourceId == 222;
        const bool fileList = row.resourceId == 212;
        const bool latex = row.resourceId == 215;
        const bool library = row.resourceId == 232;
        const bool diagram = row.resourceId == 209;
        std::unique_ptr<platform::CMultiDocTemplate> docTemplate;
        if (library)
            docTemplate = MakeLibraryTemplate(row.resourceId, row.docString, kind);
        else if (diagram)
            docTemplate = std::make_unique<platform::CMultiDocTemplate>(
                row.resourceId, row.docString, [] { return std::make_unique<CDiagramDoc>(); },
                [](platform::CDocument& document) -> platform::CView* {
                    return new CDiagramView(static_cast<CDiagramDoc&>(document));
                });
        else if (fileList)
            docTemplate = std::make_unique<platform::CMultiDocTemplate>(
                row.resourceId, row.docString, [] { return std::make_unique<files::CFileListDoc>(); },
                [](platform::CDocument&) -> platform::CView* { return new files::CFileListView(); });
        else if (plot)
            docTemplate = std::make_unique<platform::CMultiDocTemplate>(
                row.resourceId, row.docString, [] { return std::make_unique<CPlotDoc>(); },
                [kind](platform::CDocument&) -> platform::CView* { return new CPlotView(kind); });
        else if (result)
            docTemplate = std::make_unique<platform::CMultiDocTemplate>(
                row.resourceId, row.docString, [] { return std::make_unique<CResultDoc>(); },
                [](platform::CDocument&) -> platform::CView* { return new CResultView(); });
        else if (latex)
            docTemplate = std::make_unique<platform::CMultiDocTemplate>(
                row.resourceId, row.docString, [] { return std::make_unique<CLatexDoc>(); },
                [kind](platform::CDocument&) -> platform::CView* { return new CLatexView(kind); });
        else if (problem || submodel)
            docTemplate = std::make_unique<platform::CMultiDocTemplate>(
                row.resourceId, row.docString, problem ? &CreateProblemDocument : &CreateSubmodelDocument,
                [kind, problem](platform::CDocument&) -> platform::CView* {
                    if (problem)
                        return new CProblemView(kind);
                    return new CModelView(kind);
                });
        else
            docTemplate = std::make_unique<platform::CMultiDocTemplate>(
                row.resourceId, row.docString, [] { return std::make_unique<CTextStandInDocument>(); },
                [kind](platform::CDocument&) -> platform::CView* { return new CTextStandInView(kind); });
        if (problem || submodel)
            docTemplate->SetMenu(TextWindowMenu(problem));
        else if (result)
            docTemplate->SetMenu(ResultWindowMenu());
        else if (latex)
            docTemplate->SetMenu(LatexWindowMenu());
        else if (plot)
            docTemplate->SetMenu(PlotWindowMenu());
        else if (library)
            docTemplate->SetMenu(LibraryWindowMenu());
        else if (diagram)
            docTemplate->SetMenu(DiagramWindowMenu());
        // The kinds the autosave timer copies: whichever way a file is
        // opened, a copy left beside it by a session that did not end is
        // offered back; a copy of another running instance is its own.
        if (problem || submodel || latex || library || diagram)
            docTemplate->SetOpenedHandler([](platform::CDocument& document) {
                auto* autosaved = dynamic_cast<IAutosavedDocument*>(&document);
                if (!autosaved || CopiesLiveElsewhere(document.GetPathName()))
                    return;
                autosaved->OfferAutosavedCopy();
                // A copy taken is this instance's from now on.
                if (platform::CApplication* application = platform::CApplication::Instance())
                    PublishOwnCopies(application->DocManager());
            });
        application.DocManager().AddTemplate(std::move(docTemplate));
    }
}

std::string ExtensionOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

platform::CDocument* OpenDocumentByExtension(const std::string& path)
{
    const std::string extension = ExtensionOf(path);
    // Screen layouts are restored, never opened as documents.
    if (strcasecmp(extension.c_str(), "lay") == 0) {
        if (!LayoutFileReadable(path))
            return nullptr;
        platform::CApplication* application = platform::CApplication::Instance();
        if (auto* frame = application ? dynamic_cast<CMainFrame*>(application->MainFrame()) : nullptr)
            if (frame->GetServices().restoreLayoutFile)
                frame->GetServices().restoreLayoutFile(path);
        return nullptr;
    }
    if (strcasecmp(extension.c_str(), "sch") == 0) {
        platform::CDocTemplate* diagram = GetDocTemplate(doctemplate::Diagram);
        return diagram ? diagram->OpenDocumentFile(path, true) : nullptr;
    }
    platform::CApplication* application = platform::CApplication::Instance();
    if (!application)
        return nullptr;
    CLargeFileOpening busy(path);
    return application->DocManager().OpenDocumentFile(path);
}

namespace {

// A box held back while files open.
struct HeldBox {
    std::string text;
    unsigned int style;
    unsigned int helpId;
};

// What opening one file said.
struct OpeningOutcome {
    std::string path;
    bool failed = false;
    std::vector<HeldBox> boxes;
    // The text of an error that ended the opening.
    std::optional<std::string> error;
};

// The path with each NUL byte written as "\\0".
std::string PrintablePath(const std::string& path) { return utils::ReplaceAll(path, std::string(1, '\0'), "\\0"); }

// A failure box names this many files.
constexpr std::size_t kMostFailuresNamed = 10;

// The failure as one line that names the file.
std::string FailureLine(const OpeningOutcome& outcome)
{
    const std::string said = outcome.error ? *outcome.error : outcome.boxes.front().text;
    const std::string line = utils::ReplaceAll(said, "\n", ": ");
    return line.find(outcome.path) == std::string::npos ? outcome.path + ": " + line : line;
}

// While it lives, the plain boxes of the interface thread go to the current
// outcome instead of the screen; questions and other threads' boxes pass.
// The sink it installs may be copied by a worker and called after the
// collector has gone: it holds what it reads, and the outcome is looked at
// only on the interface thread, which alone sets it.
class CHeldBoxes {
public:
    CHeldBoxes()
    {
        utils::WrapMessageSink([this](const utils::MessageSink& previous) {
            m_state = std::make_shared<State>(previous);
            return [state = m_state](const std::string& text, unsigned int style, unsigned int helpId) {
                const QCoreApplication* application = QCoreApplication::instance();
                const bool onInterface = application && QThread::currentThread() == application->thread();
                if (onInterface && state->current &&
                    (style & utils::MessageStyle::ButtonsMask) == utils::MessageStyle::Ok) {
                    state->current->boxes.push_back({text, style, helpId});
                    return utils::MessageResult::Ok;
                }
                return state->Pass({text, style, helpId});
            };
        });
    }
    ~CHeldBoxes()
    {
        m_state->current = nullptr;
        utils::SetMessageSink(m_state->previous);
    }
    CHeldBoxes(const CHeldBoxes&) = delete;
    CHeldBoxes& operator=(const CHeldBoxes&) = delete;

    void Collect(OpeningOutcome* outcome) noexcept { m_state->current = outcome; }
    int Pass(const HeldBox& box) const { return m_state->Pass(box); }

private:
    struct State {
        explicit State(utils::MessageSink before) : previous(std::move(before)) {}
        const utils::MessageSink previous;
        // Read and written on the interface thread only.
        OpeningOutcome* current = nullptr;
        int Pass(const HeldBox& box) const
        {
            return previous ? previous(box.text, box.style, box.helpId)
                            : utils::WriteMessageToStandardError(box.text, box.style, box.helpId);
        }
    };
    std::shared_ptr<State> m_state;
};

}  // namespace

void OpenDocumentFiles(const std::vector<std::string>& paths,
                       const std::function<platform::CDocument*(const std::string&)>& open)
{
    std::vector<OpeningOutcome> outcomes;
    outcomes.reserve(paths.size());
    std::vector<const OpeningOutcome*> failures;
    {
        CHeldBoxes held;
        for (const std::string& path : paths) {
            OpeningOutcome& outcome = outcomes.emplace_back();
            outcome.path = path;
            held.Collect(&outcome);
            platform::CDocument* document = nullptr;
            try {
                // The system would take the name only up to the NUL: another file.
                if (path.find('\0') != std::string::npos)
                    throw std::runtime_error(PrintablePath(path) + ": the path holds a NUL byte");
                document = open ? open(path) : OpenDocumentByExtension(path);
            } catch (const std::exception& error) {
                outcome.error = error.what();
            }
            held.Collect(nullptr);
            // A screen layout makes no document of its own.
            const bool layout = strcasecmp(ExtensionOf(path).c_str(), utils::FileExtensions::Layout) == 0;
            // A kind that fails quietly on a name that is nowhere is named
            // here, as the others name it.
            struct stat info {};
            if (!document && !layout && !outcome.error && outcome.boxes.empty() && ::stat(path.c_str(), &info) != 0)
                outcome.boxes.push_back(
                    {path + "\n" + std::strerror(errno), utils::MessageStyle::Ok | utils::MessageStyle::IconError, 0});
            outcome.failed = outcome.error || (!document && !layout && !outcome.boxes.empty());
            if (outcome.failed)
                failures.push_back(&outcome);
        }
        // Boxes that tell of a file that opened come as they were.
        const bool together = failures.size() > 1;
        for (const OpeningOutcome& outcome : outcomes) {
            if (together && outcome.failed)
                continue;
            for (const HeldBox& box : outcome.boxes)
                held.Pass(box);
            if (outcome.error)
                if (platform::CApplication* application = platform::CApplication::Instance())
                    application->ReportError(std::runtime_error(*outcome.error));
        }
        if (together) {
            std::vector<std::string> named;
            for (std::size_t i = 0; i < failures.size() && i < kMostFailuresNamed; ++i)
                named.push_back(FailureLine(*failures[i]));
            held.Pass({std::to_string(failures.size()) + " files could not be opened:" +
                           utils::NamedLinesAndMore(named, failures.size()),
                       utils::MessageStyle::Ok | utils::MessageStyle::IconError, 0});
        }
    }
}

CLargeFileOpening::CLargeFileOpening(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    auto* frame = dynamic_cast<CMainFrame*>(platform::CApplication::Instance()->MainFrame());
    if (error || size < LargeFileBytes || !frame)
        return;
    m_frame = frame;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = QString::fromStdString("Opening " + utils::GetBaseName(path, true));
    if (strcasecmp(ExtensionOf(path).c_str(), utils::FileExtensions::Diagram) == 0) {
        m_diagram = std::make_unique<CForegroundProgress>(*frame, text);
        m_previousDiagram =
            SetDiagramReadProgress([diagram = m_diagram.get()](int percent) { return diagram->Step(percent); });
        return;
    }
    CStatusProgress& progress = GetStatusProgress(*frame);
    m_key = progress.BeginProgress(text);
    // The item and the wait cursor go with the last holder of the sink: this
    // opening, or the buffer that fills the rest of its text after the first
    // paint. The cursor stays until the window has been drawn.
    const QPointer<CMainFrame> owner(frame);
    std::shared_ptr<void> ending(nullptr, [owner, key = m_key](void*) {
        if (owner)
            GetStatusProgress(*owner).EndProgress(key);
        QTimer::singleShot(0, qApp, [] { QApplication::restoreOverrideCursor(); });
    });
    // The text goes in while no event is handled: the bar is drawn at once.
    m_previous = editkit::CCrystalTextBuffer::SetLoadProgress([owner, key = m_key, ending](int percent) {
        if (!owner)
            return;
        CStatusProgress& items = GetStatusProgress(*owner);
        const int slot = items.FindProgress(key);
        if (QProgressBar* bar = slot < items.Count() ? items.Bar(slot) : nullptr) {
            bar->setValue(percent);
            bar->repaint();
        }
    });
    if (QProgressBar* bar = progress.Count() > 0 ? progress.Bar(progress.FindProgress(m_key)) : nullptr)
        bar->repaint();
}

CLargeFileOpening::~CLargeFileOpening()
{
    if (m_diagram) {
        SetDiagramReadProgress(std::move(m_previousDiagram));
        m_diagram.reset();
        QApplication::restoreOverrideCursor();
        return;
    }
    if (m_frame)
        editkit::CCrystalTextBuffer::SetLoadProgress(std::move(m_previous));
}

bool ReloadTextDocument(platform::CDocument* document, const std::string& temporary)
{
    if (auto* result = dynamic_cast<CResultDoc*>(document))
        return result->Reload(temporary);
    auto* text = dynamic_cast<CTextStandInDocument*>(document);
    if (!text)
        return false;
    if (!temporary.empty())
        utils::ReplaceFile(temporary, text->GetPathName());
    if (!text->OnOpenDocument(text->GetPathName()))
        return false;
    text->UpdateAllViews(nullptr);
    return true;
}

bool RefreshDocument(const std::string& path)
{
    const platform::CDocTemplate* docTemplate = GetDocTemplate(
        strcasecmp(ExtensionOf(path).c_str(), "prb") == 0 ? doctemplate::Problem : doctemplate::Submodel);
    platform::CDocument* found = FindOpenDocument(docTemplate, path);
    if (auto* input = dynamic_cast<CInputDoc*>(found)) {
        // Another program wrote the file: read it again, asking only when
        // that would replace unsaved edits.
        if (!input->CheckFileChanged(false))
            return false;
        input->SetStale();
        if (input->IsSubmodel())
            GetTextServices().NotifySubmodelChanged(std::filesystem::path(path).stem().string());
        input->UpdateAllViews(nullptr);
        return true;
    }
    auto* document = dynamic_cast<CTextStandInDocument*>(found);
    return document && document->ReloadIfNewer();
}

}  // namespace vexdesk
