#pragma once

#include "vexdesk/ui/CSDialog.h"

namespace vexdesk::edif {

// "Warning": the text to import into has syntax errors, so it cannot be
// updated; overwrite it or correct it first.
class COverwriteBuggyFileDlg : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int TemplateId = 354;
    // The two choices' radio buttons.
    static constexpr int OverwriteId = 1228;
    static constexpr int CorrectFirstId = 1229;
    explicit COverwriteBuggyFileDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    // 0: overwrite, 1: correct the errors first.
    int Choice() const noexcept { return m_choice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_choice = 1;
};

// True only when the dialog ends with OK while overwriting is chosen; a
// double click on either choice is OK.
bool AskOverwriteBuggyFile(QWidget* parent = nullptr);

}  // namespace vexdesk::edif
