#pragma once

// The About box: the version, the release date and the notice, with OK.

#include "platform/Dialog.h"

namespace debugger {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDC_ABOUT_VERSION = 1005;
inline constexpr int IDC_ABOUT_NOTICE = 1006;
inline constexpr int IDC_ABOUT_RELEASE = 1007;

class CAboutDlg : public platform::CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;

    std::string m_version;
    std::string m_release;
    std::string m_notice;
};

// "%s" in the format filled with the text, as printf fills it.
std::string FormatText(const std::string& format, const std::string& text);

}  // namespace debugger
