#pragma once

#include <string>

#include "vexdesk/text/InputView.h"

namespace vexdesk {

class CProblemDoc;

// The editor view of a problem: runs the solver on it, shows its listing and
// restores the screen layout stored beside it.
class CProblemView : public CInputView {
    Q_OBJECT
public:
    explicit CProblemView(int viewKind = 0, QWidget* parent = nullptr);

    CProblemDoc* GetProblemDoc() const;
    // The problem's companion files: its path with another extension.
    std::string CompanionPath(const char* extension) const;

    void RunSolverCommand(bool plot, bool debug);
    std::string DescribeAt(std::int64_t offset) override;

private:
    // Through the application's file-existence cache; without caches the
    // disk answers.
    static bool FileExists(const std::string& path);
};

// The editor view of a submodel: problems and submodels that use it hear of
// its possible change when it loses the focus.
class CModelView : public CInputView {
    Q_OBJECT
public:
    explicit CModelView(int viewKind = 0, QWidget* parent = nullptr);

    void OnKillFocus() override;
};

}  // namespace vexdesk
