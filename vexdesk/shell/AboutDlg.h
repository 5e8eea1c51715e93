#pragma once

#include "vexdesk/shell/ContextHelp.h"

#include <string>

class QWidget;

namespace vexdesk {

class CMainFrame;

// The program's version and release date, shown in the About box and
// recorded at start-up for the other programs of the system.
inline constexpr const char* ProgramVersion = "4.0.1";
inline constexpr const char* ProgramReleaseDate = "February 22, 2015";

inline constexpr int IDD_ABOUTBOX = 300;
inline constexpr int IDC_ABOUT_VERSION = 1394;
inline constexpr int IDC_ABOUT_RELEASE_DATE = 1067;
inline constexpr int IDC_ABOUT_NOTICE = 1064;

// Help > About: version, release date and the maker's notice, with OK.
class CAboutDlg : public CCSDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;

    std::string m_version;
    std::string m_releaseDate;
    std::string m_notice;
};

// The version, release date and notice from the string table.
void FillAboutDlg(CAboutDlg& dialog);
// Fills the box and shows it modally.
void OnAppAbout(QWidget* parent);
// Help > About on the frame.
void InstallAboutCommand(CMainFrame& frame);

}  // namespace vexdesk
