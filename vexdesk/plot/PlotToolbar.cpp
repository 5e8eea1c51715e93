/*
 * Puts a curve list and a mark number field on the plot bar and carries choices between them and
 * the bound view. What the user does goes out through OnCurveSelected and OnMarkTextChanged;
 * changes from outside come in through FillCurveList, SelectCurve and SetMarkOccurrence, which do
 * not echo them to the view. CreateControls builds the controls together, and until it has run the
 * incoming calls do nothing beyond storing the view.
 */
#include "vexdesk/plot/PlotToolbar.h"

#include "vexdesk/plot/PlotViewBase.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

namespace vexdesk {

namespace {

constexpr int MarkMaximum = 32767;

QIcon ColourSquare(gdc::ColorRef colour)
{
    QPixmap picture(15, 15);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    // With a one-pixel pen a width of 14 covers pixels 0 to 14, the full 15. The fill covers 2 to
    // 12, so a clear ring stays at 1 and 13.
    painter.drawRect(0, 0, 14, 14);
    painter.fillRect(2, 2, 11, 11, QColor(gdc::RedOf(colour), gdc::GreenOf(colour), gdc::BlueOf(colour)));
    return QIcon(picture);
}

}  // namespace

CPlotToolbar::CPlotToolbar(const QString& title, QWidget* parent) : ui::CFlatToolBar(title, parent) {}

void CPlotToolbar::CreateControls()
{
    if (m_curveList)
        return;
    m_curveList = new QComboBox(this);
    m_curveList->setObjectName(QString::number(plotcmd::CurveList));
    m_curveList->setFixedWidth(150);
    m_curveList->setEnabled(false);
    m_curveList->setIconSize(QSize(15, 15));
    connect(m_curveList, &QComboBox::activated, this, &CPlotToolbar::OnCurveSelected);

    m_markField = new QWidget(this);
    auto* row = new QHBoxLayout(m_markField);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_markEdit = new QLineEdit(m_markField);
    m_markEdit->setObjectName(QString::number(plotcmd::MarkEdit));
    m_markEdit->setFixedWidth(50);
    row->addWidget(m_markEdit);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    m_markUp = new QToolButton(m_markField);
    m_markUp->setObjectName(QString::number(plotcmd::MarkSpin));
    m_markUp->setArrowType(Qt::UpArrow);
    m_markDown = new QToolButton(m_markField);
    m_markDown->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {m_markUp, m_markDown}) {
        arrow->setFixedSize(14, 10);
        arrow->setAutoRepeat(true);
        arrows->addWidget(arrow);
    }
    row->addLayout(arrows);
    // The arrows stay beside the field however wide the bar lays it out.
    m_markField->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_markEdit, &QLineEdit::textChanged, this, &CPlotToolbar::OnMarkTextChanged);
    connect(m_markUp, &QToolButton::clicked, this, [this] { StepMark(1); });
    connect(m_markDown, &QToolButton::clicked, this, [this] { StepMark(-1); });
    EnableMark(false);

    // The controls stand where the two buttons were.
    for (const auto& [command, control] : {std::pair<int, QWidget*>{plotcmd::CurveList, m_curveList},
                                           std::pair<int, QWidget*>{plotcmd::MarkEdit, m_markField}}) {
        // The action is looked up before the control takes its place and removed only when
        // PlaceControl succeeds, so a failed placement leaves the plain button.
        QAction* button = ActionOf(command);
        if (PlaceControl(command, control))
            removeAction(button);
    }
    RecalcBarLayout();
}

void CPlotToolbar::SetView(CPlotView* view)
{
    // The view is dropped before the controls are emptied, so no signal raised by the clearing can
    // reach it.
    m_view = view;
    if (view || !m_curveList)
        return;
    m_curveList->clear();
    m_curveList->setEnabled(false);
    SetMarkOccurrence(0);
}

void CPlotToolbar::FillCurveList(const std::vector<std::pair<std::string, gdc::ColorRef>>& curves)
{
    if (!m_curveList)
        return;
    const QSignalBlocker blocker(m_curveList);
    m_curveList->clear();
    // Qt makes the first item current when it goes into an empty list, so SelectCurve has to
    // follow to show another curve or none.
    for (const auto& [name, colour] : curves)
        m_curveList->addItem(ColourSquare(colour), QString::fromStdString(name), static_cast<unsigned>(colour));
    m_curveList->setEnabled(!curves.empty());
}

void CPlotToolbar::SelectCurve(int index)
{
    if (!m_curveList)
        return;
    const QSignalBlocker blocker(m_curveList);
    m_curveList->setCurrentIndex(index >= 0 && index < m_curveList->count() ? index : -1);
}

void CPlotToolbar::SetMarkOccurrence(int n)
{
    if (!m_markEdit)
        return;
    // setText emits textChanged at once, so the flag must be up around it. Otherwise
    // OnMarkTextChanged would read the field emptied for 0 as 1 and send that to the view.
    m_updating = true;
    m_markEdit->setText(n != 0 ? QString::number(n) : QString());
    EnableMark(n != 0);
    m_updating = false;
}

// Reads the leading integer and ignores what follows it: "12abc" gives 12, "-5" gives 1 and
// "40000" gives 32767. Empty text does not parse and gives 1.
int CPlotToolbar::MarkOccurrenceOf(const std::string& text)
{
    std::istringstream in(text);
    long long n = 0;
    if (!(in >> n))
        return 1;
    return static_cast<int>(std::clamp<long long>(n, 1, MarkMaximum));
}

void CPlotToolbar::OnCurveSelected(int index)
{
    if (m_view)
        m_view->SelectCurveFromToolbar(index);
}

void CPlotToolbar::OnMarkTextChanged()
{
    if (m_view && !m_updating)
        m_view->SetMarkOccurrenceFromToolbar(MarkOccurrenceOf(m_markEdit->text().toStdString()));
}

// The view hears of the step through textChanged, not directly. From an empty field, up gives 2
// and down gives 1. If the text already shows the limit it stays the same, Qt emits nothing and
// the view is not called.
void CPlotToolbar::StepMark(int delta)
{
    const int n = std::clamp(MarkOccurrenceOf(m_markEdit->text().toStdString()) + delta, 1, MarkMaximum);
    m_markEdit->setText(QString::number(n));
}

// Needs the controls to exist; its callers check for them or have just created them.
void CPlotToolbar::EnableMark(bool enable)
{
    m_markEdit->setEnabled(enable);
    m_markUp->setEnabled(enable);
    m_markDown->setEnabled(enable);
}

}  // namespace vexdesk
