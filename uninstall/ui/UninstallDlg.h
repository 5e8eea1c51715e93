#pragma once

// The confirmation dialog: what will go and what is kept, Yes or No. Yes
// carries out the plan; No leaves everything as it is.

#include "platform/Dialog.h"
#include "uninstall/core/Uninstaller.h"

#include <optional>

namespace uninstall {

inline constexpr int IDD_UNINSTALL = 102;
inline constexpr int IDC_UNINSTALL_TEXT = 1000;

class CUninstallDlg : public platform::CDialog {
    Q_OBJECT
public:
    explicit CUninstallDlg(Plan plan, QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    // Set once Yes has run the plan.
    const std::optional<Result>& GetResult() const { return m_result; }

private:
    Plan m_plan;
    std::string m_text;
    std::optional<Result> m_result;
};

// The whole program with a display: the dialog, then what remains.
int RunWithDialog(int& argc, char** argv);

}  // namespace uninstall
