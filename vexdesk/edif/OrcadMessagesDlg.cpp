/*
 * Shows the lines of an import run in a single list that fills the window. SetLines replaces the
 * content, and Lines reads it back from the list itself, so no second copy is held. Closing by
 * Escape or by the window frame ends in reject, where the owner's handler decides or the window
 * just hides.
 */
#include "vexdesk/edif/OrcadMessagesDlg.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QListWidget>

namespace vexdesk::edif {

COrcadMessagesDlg::COrcadMessagesDlg(QWidget* parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setProperty("dialogTemplateId", TemplateId);
    // Without a caption the window would carry only the program's name.
    setWindowTitle(QStringLiteral("OrCAD Import Messages"));
    m_list->setProperty("dialogControlId", ListId);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    setSizeGripEnabled(true);
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 80, metrics.height() * 10);
    m_list->setGeometry(rect().adjusted(2, 2, -2, -2));
}

void COrcadMessagesDlg::SetLines(const std::vector<std::string>& lines)
{
    m_list->clear();
    for (const std::string& line : lines)
        m_list->addItem(QString::fromStdString(line));
    // The summary, last, is what the user reads first.
    if (m_list->count() > 0)
        m_list->scrollToBottom();
}

std::vector<std::string> COrcadMessagesDlg::Lines() const
{
    std::vector<std::string> lines;
    for (int row = 0; row < m_list->count(); ++row)
        lines.push_back(m_list->item(row)->text().toStdString());
    return lines;
}

void COrcadMessagesDlg::reject()
{
    if (m_onClose)
        m_onClose();
    else
        hide();
}

void COrcadMessagesDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window itself; reject then handles this case
    // just like Escape.
    event->ignore();
    reject();
}

void COrcadMessagesDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // There is no layout, so the list must be fitted again after each resize, with 2 pixels left
    // on each side.
    m_list->setGeometry(rect().adjusted(2, 2, -2, -2));
}

}  // namespace vexdesk::edif
