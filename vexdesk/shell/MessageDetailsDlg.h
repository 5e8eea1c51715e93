#pragma once

#include "platform/Dialog.h"

#include <string>

class QWidget;

namespace vexdesk {

inline constexpr int IDD_MESSAGE_DETAILS = 340;
inline constexpr int IDC_DETAILS_MESSAGE = 1259;
inline constexpr int IDC_DETAILS_LABEL = 1072;
inline constexpr int IDC_DETAILS_TEXT = 1093;

// A short message with a read-only details text below it that scrolls both
// ways (long lines stay one line). Button mode 0 shows OK, 1 Yes and No,
// any other all three; the result is IDOK, IDYES or IDNO, IDCANCEL when it
// is closed otherwise.
class CMessageDetailsDlg : public platform::CDialog {
    Q_OBJECT
public:
    explicit CMessageDetailsDlg(int buttonMode, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnYes();
    void OnNo();

    std::string m_message;
    std::string m_details;
    std::string m_caption;

protected:
    void OnButton(int id) override;

private:
    int m_buttonMode;
};

// Through the platform's seam for boxes with details, so that the test hook
// answers it; the real dialog is installed by InstallMessageDetailsDialog.
int ShowMessageDetailsDialog(const std::string& caption, const std::string& message, const std::string& details,
                             int buttonMode);
// The caption from the string table (3259 "Warning").
int ShowMessageDetails(unsigned int captionId, const std::string& message, const std::string& details,
                       int buttonMode);
// The program's boxes with details show this dialog on the interface
// thread, whichever thread asks.
void InstallMessageDetailsDialog();

}  // namespace vexdesk
