/*
 * Runs the settings dialog and the small program icons in it. The constructor reads the stored
 * settings into the dialog's fields, DoDataExchange moves them between fields and controls, and
 * only OnOK writes them back. Browse and Find change a viewer's field and its edit but leave the
 * stored value alone until OK. The row number 0 to 2 links a viewer's field, controls, icon and
 * setting key throughout.
 */
#include "scribant/ui/OptionsDlg.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>

#include "platform/Seams.h"
#include "scribant/core/Settings.h"
#include "scribant/core/Viewers.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

namespace scribant {

namespace {

using platform::ControlKind;

constexpr int kAddress = 1000;
constexpr int kCmdline = 1013;
constexpr int kLocalBuild = 1014;
// Per viewer row: edit, "...", "Find", icon placeholder.
struct ViewerRow {
    int edit;
    int browse;
    int find;
    int icon;
    const char* key;
    const char* extension;
};
// The row order has to match the labels in OptionsTemplate. The ids must stay distinct across all
// rows, since OnButton finds the row from the id alone.
constexpr ViewerRow kRows[3] = {
    {1001, 1002, 1003, 1010, "psviewer", "ps"},
    {1004, 1005, 1006, 1011, "pdfviewer", "pdf"},
    {1007, 1008, 1009, 1012, "htmlviewer", "html"},
};

// Items with the id -1 are captions and frames that no code looks up.
platform::DialogTemplate OptionsTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = 131;
    dialog.caption = "Settings";
    dialog.useCoordinates = true;
    dialog.width = 314;
    dialog.height = 182;
    dialog.items = {
        {-1, ControlKind::GroupBox, "LaTeX server", 7, 4, 300, 44},
        {-1, ControlKind::Label, "Enter the address in the form <hostname>:<port>", 14, 17, 280, 10},
        {kAddress, ControlKind::Edit, "", 14, 30, 280, 12},
        {-1, ControlKind::Label, "Command line to LaTeX2HTML", 7, 52, 300, 10},
        {kCmdline, ControlKind::Edit, "", 7, 64, 300, 12},
        {-1, ControlKind::GroupBox, "Viewers", 7, 82, 300, 72},
    };
    const char* labels[3] = {"Postscript", "PDF", "HTML"};
    for (int row = 0; row < 3; ++row) {
        // The rows start at 96, 114 and 132, so the last one ends at 144, inside the Viewers box
        // that reaches from 82 to 154.
        const int y = 96 + row * 18;
        dialog.items.push_back({-1, ControlKind::Label, labels[row], 14, y, 40, 12});
        dialog.items.push_back({kRows[row].icon, ControlKind::Placeholder, "", 56, y, 12, 12});
        dialog.items.push_back({kRows[row].edit, ControlKind::Edit, "", 70, y, 160, 12});
        dialog.items.push_back({kRows[row].browse, ControlKind::Button, "...", 234, y, 20, 12});
        dialog.items.push_back({kRows[row].find, ControlKind::Button, "Find", 258, y, 40, 12});
    }
    dialog.items.push_back({kLocalBuild, ControlKind::CheckBox, "Build locally with TeX Live", 7, 162, 180, 14});
    dialog.items.push_back({platform::IDOK, ControlKind::DefaultButton, "OK", 200, 162, 50, 14});
    dialog.items.push_back({platform::IDCANCEL, ControlKind::Button, "Cancel", 257, 162, 50, 14});
    return dialog;
}

}  // namespace

CIconView::CIconView(bool small, QWidget* parent) : QWidget(parent)
{
    const int side = small ? 16 : 32;
    setFixedSize(side, side);
}

// The old icon is dropped first, so an empty path or a missing file leaves none. The theme is
// asked for the file name without its last extension: "/usr/bin/viewer" looks for "viewer". Only
// if the theme has no such picture does the file's own icon serve.
void CIconView::SetProgram(const std::string& path)
{
    const QFileInfo file(QString::fromStdString(path));
    m_icon = QIcon();
    if (!path.empty() && file.exists()) {
        m_icon = QIcon::fromTheme(file.completeBaseName());
        if (m_icon.isNull())
            m_icon = QFileIconProvider().icon(file);
    }
    update();
}

void CIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_icon.isNull())
        m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

// paintEvent chooses the normal or the greyed picture by the enabled state, so a change of that
// state has to bring a repaint.
void CIconView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

COptionsDlg::COptionsDlg(QWidget* parent) : platform::CDialog(OptionsTemplate(), parent)
{
    address = ReadSetting("address");
    cmdline = ReadSetting("cmdline");
    localBuild = LocalBuildSetting();
    for (int row = 0; row < 3; ++row)
        viewers[row] = ReadSetting(kRows[row].key);
}

bool COptionsDlg::OnInitDialog()
{
    // The base class goes first, since the placeholders and edits used below belong to the dialog
    // it sets up.
    const bool result = platform::CDialog::OnInitDialog();
    for (int row = 0; row < 3; ++row) {
        // The icon view is made once per row and belongs to the dialog as its Qt parent, so the
        // plain pointers need no delete.
        if (!m_icons[row]) {
            m_icons[row] = new CIconView(true, this);
            ReplacePlaceholder(kRows[row].icon, m_icons[row]);
        }
        ShowIcon(row);
        // From here on the icon follows the edit with every change, typed or set by code.
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kRows[row].edit)))
            connect(edit, &QLineEdit::textChanged, this, [this, row] { ShowIcon(row); });
    }
    return result;
}

// One list serves both directions: UpdateData(true) fills the fields from the controls,
// UpdateData(false) the controls from the fields.
void COptionsDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, kAddress, address);
    platform::DDX_Text(dx, kCmdline, cmdline);
    platform::DDX_Check(dx, kLocalBuild, localBuild);
    for (int row = 0; row < 3; ++row)
        platform::DDX_Text(dx, kRows[row].edit, viewers[row]);
}

void COptionsDlg::OnOK()
{
    // If the controls cannot be read, nothing is written and the dialog stays open.
    if (!UpdateData(true))
        return;
    WriteSetting("address", address);
    WriteSetting("cmdline", cmdline);
    // The settings are stored before the dialog ends, because the main frame reads this one again
    // as soon as DoModal returns.
    WriteSetting("localbuild", localBuild ? "1" : "0");
    for (int row = 0; row < 3; ++row)
        WriteSetting(kRows[row].key, viewers[row]);
    EndDialog(platform::IDOK);
}

// The id 1006, for example, is the find button of row 1 and leads to Find(1). Ids outside the
// rows, OK and Cancel among them, go to the base class.
void COptionsDlg::OnButton(int id)
{
    for (int row = 0; row < 3; ++row) {
        if (id == kRows[row].browse)
            return Browse(row);
        if (id == kRows[row].find)
            return Find(row);
    }
    platform::CDialog::OnButton(id);
}

// The edit's present text counts, not the field, which lags behind typing until the next
// UpdateData(true). The field serves only when there is no edit.
void COptionsDlg::ShowIcon(int row)
{
    if (!m_icons[row])
        return;
    const QWidget* edit = GetDlgItem(kRows[row].edit);
    m_icons[row]->SetProgram(edit ? qobject_cast<const QLineEdit*>(edit)->text().toStdString() : viewers[row]);
}

void COptionsDlg::Browse(int row)
{
    // Typed text is fetched first for all controls. Otherwise the UpdateData(false) below would
    // put old values over whatever was typed in the other edits, and the file dialog would start
    // from an outdated path.
    UpdateData(true);
    platform::FileDialogRequest request;
    request.open = true;
    request.title = "Open";
    // Programs here carry no extension: any executable file will do.
    request.filter = "All files (*)|*";
    request.initialPath = viewers[row];
    const std::string chosen = platform::AskFileName(request);
    if (chosen.empty())
        return;
    viewers[row] = chosen;
    UpdateData(false);
    ShowIcon(row);
}

void COptionsDlg::Find(int row)
{
    // As in Browse, this saves unsent typing from the later write to the controls.
    UpdateData(true);
    const std::string extension = kRows[row].extension;
    const std::string program = FindDefaultApplication(extension);
    if (program.empty()) {
        std::string text = "Default application for extension '{}' was not found";
        utils::FormatPlaceholder(text, extension);
        utils::ShowMessage(text);
        return;
    }
    viewers[row] = program;
    UpdateData(false);
    ShowIcon(row);
    // The placeholders are filled one call at a time, so the extension must go in before the
    // program.
    std::string text = "Default application for extension '{}' was found:\n{}";
    utils::FormatPlaceholder(text, extension);
    utils::FormatPlaceholder(text, program);
    utils::ShowMessage(text);
}

}  // namespace scribant
