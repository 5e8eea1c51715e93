#pragma once

#include <QPointer>

#include <cstdint>
#include <string>

#include "vexdesk/text/TextViewCommands.h"

class CSystemInfo;
class CProblemInfo;

namespace utils {
class CTextFile;
}  // namespace utils

namespace vexdesk {

class CDiagramView;
class CInputView;

// Commands of the diagram window that work on its related text; the others
// are the text windows' own (textcmd).
namespace diagramcmd {
inline constexpr int ProblemText = 6207;
// The text view's commands run on the text regenerated from the diagram;
// Animation Tool and Export File also in a read-only diagram.
inline constexpr int ForwardedCommands[] = {
    textcmd::Animation,         textcmd::ExportFile,         textcmd::EditSystemParameters,
    textcmd::InsertEquation,    textcmd::InsertEvent,        textcmd::InsertCoupling,
    textcmd::InsertImpulseFunction, textcmd::InsertTabularFunction, textcmd::PolynomialByCoefficients,
    textcmd::PolynomialByRoots, textcmd::InsertAlteredFunction, textcmd::NonlinearAnalysis,
    textcmd::NumericalFrequencyAnalysis, textcmd::SemisymbolicAnalysis, textcmd::ListOfAnalyses};
inline constexpr int RunCommands[] = {textcmd::RunAnalysis, textcmd::RunAndPlot, textcmd::Debug};
}  // namespace diagramcmd

// The extension of a diagram's run file: the diagram's and the problem's.
inline constexpr const char* kDiagramRunExtension = "diaprb";
inline constexpr std::int64_t kDiagramSecond = 1'000'000'000;

// The related text's view that a command reached, and whether the command
// opened its window (and so closes it again).
struct DiagramTextView {
    CInputView* view = nullptr;
    bool openedNow = false;
};

// Sets the modal flag of the view for its lifetime, so that the focus changes
// of a dialog or of a window opened for a command start no update from the
// text. Nests; a view deleted meanwhile is left alone.
class CDiagramModalScope {
public:
    explicit CDiagramModalScope(CDiagramView& view);
    ~CDiagramModalScope();
    CDiagramModalScope(const CDiagramModalScope&) = delete;
    CDiagramModalScope& operator=(const CDiagramModalScope&) = delete;

private:
    QPointer<CDiagramView> m_view;
    bool m_previous;
};

// What the diagram window does with its related text: opens it when a command
// needs it (and closes it again when it opened it only for that), runs the
// text view's commands on the text regenerated from the drawing, runs the
// solver on a run file written beside the diagram, synchronises, shows the
// text, and updates the diagram from a text that changed while the window was
// in the background. One per view; the run file goes with it.
class CDiagramTextCommands {
public:
    explicit CDiagramTextCommands(CDiagramView& view);
    ~CDiagramTextCommands();
    CDiagramTextCommands(const CDiagramTextCommands&) = delete;
    CDiagramTextCommands& operator=(const CDiagramTextCommands&) = delete;

    // The related text's view: the open document's first view, else the file
    // opened; with create a missing file is written as a skeleton first (and
    // an open document of it then counts as made a second before the diagram).
    DiagramTextView OpenTextDocument(bool create);
    // The buffer's text parsed, regenerated from the diagram and parsed again;
    // one reference for the caller.
    CSystemInfo* ParseUpdatedText(utils::CTextFile& buffer, const std::string& path, bool submodel);
    CProblemInfo* ParseUpdatedProblemText(utils::CTextFile& buffer, const std::string& path);

    // Handlers and enable rules, one pair a command.
    void ForwardTextCommand(int id);
    bool CanForwardTextCommand(int id) const;
    void RunFromDiagram(int id);
    bool CanRunFromDiagram() const;
    void OnSynchronize();
    void ShowProblemText();

    // The document's path with the run extension; empty for a diagram never
    // saved.
    std::string GetRunPath() const;

    // The window got the focus: a newer text is taken in by a queued call,
    // after the activation has finished.
    void OnSetFocus();
    void OnUpdateDiagramFromText();
    bool IsUpdatePending() const { return m_updatePending; }

    // Closes the window of a text view that a command opened, unasked.
    void CloseTextWindow(CInputView* view);
    // Hides the window of a text that stays open only for a command.
    static void HideTextWindow(CInputView* view);

private:
    // An analysis command on a related text that is not open: the text read
    // without a window, brought in step with the drawing, the sheet run over
    // this view and the text saved. False when it must go the window's way.
    bool ForwardAnalysisWithoutWindow(int id);
    // A diagram never saved gets its name first; false when the user cancels.
    bool EnsureSaved();

    CDiagramView& m_view;
    // The run file last written, deleted with the view.
    std::string m_writtenRunPath;
    bool m_updatePending = false;
};

// Message ids.
inline constexpr unsigned int IDS_CREATE_MISSING_TEXT = 3252;

}  // namespace vexdesk
