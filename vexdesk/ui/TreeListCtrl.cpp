/*
 * Puts a Qt widget around a tree-list model. The model keeps rows, columns, selection and scroll
 * position; the widget turns Qt events into model calls, paints from the geometry the model
 * returns, and serves as the host the model reports back to. Painting also feeds the model: the
 * cell records made while drawing text tell the tip timer which cells are cut off. In pop-up use,
 * handlers call CheckPopupDone after model calls, because such a call may have set the result that
 * ends the nested event loop in RunPopup. An in-place editor and an optional button live on the
 * viewport, and focus changes decide when an edit ends.
 */
#include "vexdesk/ui/TreeListCtrl.h"

#include <algorithm>

#include "platform/Seams.h"
#include "platform/memdc/MemDC.h"
#include "utils/SettingsStore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <qdrawutil.h>

namespace vexdesk {

namespace {

// The section from the layout key is appended directly, so the trailing backslash is needed.
const char* const kProgramKey = "Software\\QOR\\vexdesk\\";
// Dynamic property that carries the control id; it is read from the placeholder and set again on
// the list that replaces it.
const char* const kIdProperty = "dialogControlId";
// Every move to a new point restarts this period, so a tip needs about half a second of rest.
constexpr int kTipPeriodMs = 500;

// Uses the width form of QRect, since its two-corner form counts the right and bottom pixels as
// inside.
QRect ToQRect(const TlRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

// The host is set before Setup, so anything the model reports during set-up already has a
// receiver.
CTreeListCtrl::CTreeListCtrl(QWidget* parent, std::uint32_t style)
    : QAbstractScrollArea(parent)
    , m_model(style)
{
    m_model.SetHost(this);
    Setup(style);
    // Watched application-wide because an edit can end by a focus move between the editor, the
    // button and unrelated windows, none of which reaches this widget's own focus events.
    connect(qApp, &QApplication::focusChanged, this, &CTreeListCtrl::OnFocusChanged);
    // actionTriggered comes from scroll actions and not from setValue, so the values pushed in
    // ScrollInfoChanged do not come back as new scroll requests.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CTreeListCtrl::OnScrollAction);
}

CTreeListCtrl::~CTreeListCtrl()
{
    // Tearing down the widget moves the focus; the handler must not run on a
    // control that is already half gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The timer callback captures this, so it must not outlive the control.
    StopTipTimer();
    std::string section, entry;
    // Widths are stored only under a key that splits into section and entry; otherwise nothing is
    // written.
    if (CTreeListModel::SplitLayoutKey(m_layoutKey, section, entry)) {
        try {
            utils::WriteRegistryString(kProgramKey + section, entry, m_model.FormatWidths());
        } catch (const std::exception&) {
            // The widths are a convenience; a read-only profile keeps the old ones.
        }
    }
    // The model is a member and is destroyed after this body; without a host it cannot call into a
    // widget that is going away.
    m_model.SetHost(nullptr);
}

// Runs in the constructor and again after each reparenting, because the row height depends on the
// parent's font. It must therefore stay harmless when repeated.
void CTreeListCtrl::Setup(std::uint32_t style)
{
    m_model.SetStyle(style);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Greyed out rather than hidden when everything fits.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, Qt sends moves only while a button is down, and neither the tips nor the
    // divider cursor would work.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    // Two pixels more than the font height: a font 16 high gives rows of 18.
    m_model.SetRowHeight(QFontMetrics(TextFont()).height() + 2);
    m_model.SetScrollBarWidth(this->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    UpdateClientSize();
}

// Hands the model the area for columns and rows; the last argument tells it whether the size comes
// from the viewport of a visible widget.
void CTreeListCtrl::UpdateClientSize()
{
    if (isVisible()) {
        m_model.SetClientSize(viewport()->width(), viewport()->height(), true);
        return;
    }
    // A hidden widget's viewport is laid out only when shown; its own
    // geometry is already right.
    const QRect inside = contentsRect();
    // The vertical bar is always on, so its width comes off by hand: 300 inside the frame with a
    // bar of 16 leaves 284.
    m_model.SetClientSize(inside.width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent), inside.height(), false);
}

// Measuring and drawing both take the font from here, so row height, elision and tips agree; the
// control's own font serves only when it has no parent.
QFont CTreeListCtrl::TextFont() const
{
    return parentWidget() ? parentWidget()->font() : font();
}

// A disabled list takes the window colour and so blends into the dialog.
QColor CTreeListCtrl::GetBackgroundColor() const
{
    return isEnabled() ? palette().color(QPalette::Active, QPalette::Base)
                       : palette().color(QPalette::Disabled, QPalette::Window);
}

// Takes over the placeholder's parent, id, layout slot and tab position. Reparenting comes before
// Setup because TextFont reads the parent's font. With a null placeholder only the style and the
// saved widths are applied.
void CTreeListCtrl::CreateFromPlaceholder(QWidget* placeholder, std::uint32_t style, const std::string& key)
{
    if (placeholder) {
        QWidget* parent = placeholder->parentWidget();
        setParent(parent);
        m_id = placeholder->property(kIdProperty).toInt();
        setProperty(kIdProperty, m_id);
        // The slot may lie in a row layout nested in the parent's.
        QLayoutItem* slot = parent && parent->layout() ? parent->layout()->replaceWidget(placeholder, this) : nullptr;
        // replaceWidget hands the old layout item to the caller, who must delete it. Null means no
        // layout held the placeholder, so its geometry is copied instead.
        if (slot)
            delete slot;
        else
            setGeometry(placeholder->geometry());
        // Puts the list right behind the placeholder in the tab chain, so it inherits that place
        // once the placeholder is hidden.
        QWidget::setTabOrder(placeholder, this);
        // Kept hidden rather than deleted: a dialog form still maps its id
        // to the placeholder.
        placeholder->hide();
        // setParent hides a widget, so it has to be shown again.
        show();
    }
    Setup(style);
    // Kept for the destructor, which writes the widths back under the same key.
    m_layoutKey = key;
    std::string section, entry;
    // The widths are only handed over here; paintEvent asks the model to apply them when they are
    // due.
    if (CTreeListModel::SplitLayoutKey(key, section, entry))
        m_model.SetSavedWidths(utils::ReadRegistryString(kProgramKey + section, entry, ""));
}

// The window flags go in first: they make the control a top-level window, so rect is then taken in
// screen coordinates.
void CTreeListCtrl::CreatePopup(const QRect& rect, QWidget* owner, std::uint32_t style)
{
    setParent(owner, Qt::Popup | Qt::FramelessWindowHint);
    setFrameShape(QFrame::Box);
    Setup(style);
    setGeometry(rect);
    show();
    setFocus(Qt::PopupFocusReason);
}

// Blocks in a nested event loop until the model has a non-zero result. The result is tested first
// because the pop-up may be finished before the loop starts, and then nothing would be left to
// quit it.
int CTreeListCtrl::RunPopup()
{
    if (m_model.GetPopupResult() == 0) {
        QEventLoop loop;
        m_popupLoop = &loop;
        loop.exec();
        m_popupLoop = nullptr;
    }
    return m_model.GetPopupResult();
}

// Zero means the pick is still open; outside RunPopup the loop pointer is null and the call does
// nothing.
void CTreeListCtrl::CheckPopupDone()
{
    if (m_popupLoop && m_model.GetPopupResult() != 0)
        m_popupLoop->quit();
}

// The size is refreshed first so that the fraction is worked out from the current width.
void CTreeListCtrl::AddColumnRelative(const std::string& title, double fraction)
{
    UpdateClientSize();
    m_model.AddColumnRelative(title, fraction);
}

// --- painting ----------------------------------------------------------------

void CTreeListCtrl::ScrollInfoChanged(const TreeListScrollState& state)
{
    QScrollBar* bar = verticalScrollBar();
    // Keeps the bar from announcing changes that come from the model itself.
    const QSignalBlocker blocker(bar);
    // state.max is the last row's index, inclusive. With 20 rows and a page of 8 the range ends at
    // 19 + 1 - 8 = 12, so the last page shows rows 12 to 19; fewer rows than a page give 0.
    bar->setRange(0, std::max(0, state.max + 1 - state.page));
    bar->setPageStep(std::max(1, state.page));
    bar->setValue(state.pos);
    bar->setEnabled(m_model.ScrollBarNeeded());
}

void CTreeListCtrl::paintEvent(QPaintEvent* event)
{
    // Saved widths go in before anything is measured, and the client size is passed again because
    // the columns may have changed.
    if (m_model.ApplySavedWidthsIfDue())
        UpdateClientSize();
    const QRect update = event->rect();
    if (update.isEmpty())
        return;
    // Row positions are read below, so an outdated layout is brought up to date before painting.
    if (!m_model.IsLayoutValid())
        m_model.UpdateScrollInfo();
    QPainter target(viewport());
    target.setClipRect(update);
    platform::CMemDC dc(&target);
    QPainter& painter = *dc.Painter();
    painter.setFont(TextFont());
    const int headerHeight = m_model.HeaderHeight();
    if (m_model.HasStyle(TLS_HEADER) && update.top() < headerHeight)
        DrawHeader(painter);
    const bool hasFocus = viewport()->hasFocus() || this->hasFocus();
    // One past the last pixel, unlike QRect::bottom(): top 40 and height 20 give 60, not 59.
    const int updateBottom = update.top() + update.height();
    const auto rows = m_model.RowsToPaint(update.top(), updateBottom);
    for (const auto& row : rows)
        DrawRow(painter, row.item, row.position, hasFocus);
    if (m_model.IsDraggingRow() && m_model.DropPosition() >= 0) {
        // The line marks the upper edge of the drop position: a header of 20, position 3 and rows
        // of 18 put it at y = 74.
        const int y = headerHeight + m_model.DropPosition() * m_model.GetRowHeight();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawLine(0, y, m_model.ClientWidth(), y);
    }
    // Rows fill their own background, so only the strip below the last one is left.
    const TlRect fill = m_model.FillBelow(rows, updateBottom);
    if (!fill.IsEmpty())
        painter.fillRect(ToQRect(fill), GetBackgroundColor());
}

// Cells are laid side by side from x = 0 with the model's column widths, each title elided to fit
// between its insets.
void CTreeListCtrl::DrawHeader(QPainter& painter)
{
    const int height = m_model.HeaderHeight();
    painter.fillRect(0, 0, m_model.ClientWidth(), height, palette().color(QPalette::Button));
    painter.save();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QFontMetrics metrics(painter.font());
    int x = 0;
    for (int column = 0; column < m_model.GetColumnCount(); ++column) {
        const int width = m_model.GetColumnWidth(column);
        const QRect cell(x, 0, width, height);
        qDrawShadePanel(&painter, cell, palette(), false, 1);
        // In a column narrower than both insets this width turns negative, hence the lower limit
        // of 0 when eliding.
        const QRect text = cell.adjusted(HeaderTextInset, 0, -HeaderTextInset, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         metrics.elidedText(QString::fromStdString(m_model.GetColumnTitle(column)), Qt::ElideRight,
                                            std::max(0, text.width())));
        x += width;
    }
    painter.restore();
}

// Paints from back to front: background, node box, check box, marker, texts, then the focus frame
// or outline, which would be covered if drawn earlier. The position is the row's place on screen,
// not its index in the tree.
void CTreeListCtrl::DrawRow(QPainter& painter, CTreeListItem* item, int position, bool hasFocus)
{
    painter.save();
    // Column -1 asks for the rectangle of the whole row.
    const QRect row = ToQRect(m_model.GetCellRect(position, -1));
    const TreeListRowLook look = m_model.RowLook(item, hasFocus, isEnabled());
    QColor background = GetBackgroundColor();
    if (look.background == TreeListRowLook::Highlight)
        background = palette().color(QPalette::Active, QPalette::Highlight);
    else if (look.background == TreeListRowLook::LightGrey)
        background = QColor(224, 224, 224);
    QColor text = palette().color(QPalette::Active, QPalette::Text);
    switch (look.text) {
    case TreeListRowLook::GrayText: text = palette().color(QPalette::Disabled, QPalette::Text); break;
    case TreeListRowLook::HighlightText: text = palette().color(QPalette::Active, QPalette::HighlightedText); break;
    case TreeListRowLook::DarkBlue: text = QColor(0, 0, 128); break;
    case TreeListRowLook::WindowText: break;
    }
    painter.fillRect(row, background);
    painter.setPen(text);

    // DrawCellText adds one record per cell, so the old ones must go first or tips would be looked
    // up in stale rectangles.
    m_model.ClearCellRecords(position);
    const int spaceWidth = QFontMetrics(painter.font()).horizontalAdvance(QLatin1Char(' '));
    const TreeListRowLayout layout = m_model.RowLayout(item, position, spaceWidth);
    const int h = m_model.GetRowHeight();
    // A negative x, here and for the two images below, means the row has no such part.
    if (layout.nodeImageX >= 0) {
        // A boxed plus or minus in a square of the row height.
        const QRect box(layout.nodeImageX + 2, row.top() + 2, h - 4, h - 4);
        painter.save();
        painter.setPen(palette().color(QPalette::Mid));
        // An outline one pixel wide is drawn one pixel beyond the rectangle's right and bottom, so
        // the box is shrunk to stay inside.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Text));
        const QPoint c = box.center();
        painter.drawLine(box.left() + 2, c.y(), box.right() - 2, c.y());
        // The upright stroke turns the minus into a plus for a collapsed node.
        if (!item->expanded)
            painter.drawLine(c.x(), box.top() + 2, c.x(), box.bottom() - 2);
        painter.restore();
    }
    if (layout.checkImageX >= 0) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = QRect(layout.checkImageX, row.top(), h, h);
        option.state = (item->checked ? QStyle::State_On : QStyle::State_Off) |
                       (isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    }
    if (layout.itemImageX >= 0) {
        // The marker: a filled dot in a square of the row height.
        const QRect box(layout.itemImageX + h / 4, row.top() + h / 4, h / 2, h / 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? QColor(0, 0, 128) : palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawEllipse(box);
        painter.restore();
    }
    for (std::size_t i = 0; i < layout.textRects.size(); ++i)
        DrawCellText(painter, item->GetColumnText(i), layout.textRects[i], position,
                     item->boldColumn == static_cast<int>(i));

    // The focus frame wins over the plain outline; a row never gets both.
    if (look.focusRect) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = row;
        option.backgroundColor = background;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    } else if (look.outline) {
        painter.setPen(palette().color(QPalette::Active, QPalette::Highlight));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(row.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// Draws the text elided to the cell and records whether it had to be cut, which is what later
// decides on a tip.
void CTreeListCtrl::DrawCellText(QPainter& painter, const std::string& text, const TlRect& rect, int position,
                                 bool bold)
{
    const QFont normal = painter.font();
    if (bold) {
        QFont boldFont = normal;
        boldFont.setWeight(QFont::Bold);
        painter.setFont(boldFont);
    }
    // Taken after the switch to bold, because bold text is wider and may be cut where normal text
    // would fit.
    const QFontMetrics metrics(painter.font());
    const QString wide = QString::fromStdString(text);
    const QRect box = ToQRect(rect);
    painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip,
                     metrics.elidedText(wide, Qt::ElideRight, std::max(0, box.width())));
    // The full text is measured, not the elided one: 120 pixels of text in a cell of 100 is
    // recorded as cut off.
    m_model.AddCellRecord(position, {rect, metrics.horizontalAdvance(wide) > rect.Width()});
    // The painter is shared by the row's cells, so the next one must start with the normal font.
    painter.setFont(normal);
}

void CTreeListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateClientSize();
}

void CTreeListCtrl::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Laid out now: rows selected while the dialog was filled come into view.
    UpdateClientSize();
    if (m_model.GetSelectedItem())
        m_model.EnsureVisible(m_model.GetSelectedItem());
}

void CTreeListCtrl::scrollContentsBy(int, int)
{
    // The model scrolls by rows; the bar's actions come through OnScrollAction.
}

// Runs before the bar takes over its new value. The model decides the real position and reports it
// through ScrollInfoChanged.
void CTreeListCtrl::OnScrollAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: m_model.OnVScroll(TreeListScroll::LineDown); break;
    case QAbstractSlider::SliderSingleStepSub: m_model.OnVScroll(TreeListScroll::LineUp); break;
    case QAbstractSlider::SliderPageStepAdd: m_model.OnVScroll(TreeListScroll::PageDown); break;
    case QAbstractSlider::SliderPageStepSub: m_model.OnVScroll(TreeListScroll::PageUp); break;
    // During this signal value() is still the old position; sliderPosition() already has the new
    // one.
    case QAbstractSlider::SliderMove: m_model.OnVScroll(TreeListScroll::Thumb, bar->sliderPosition()); break;
    case QAbstractSlider::SliderToMinimum: m_model.OnVScroll(TreeListScroll::Top); break;
    case QAbstractSlider::SliderToMaximum: m_model.OnVScroll(TreeListScroll::Bottom); break;
    default: m_model.OnVScroll(TreeListScroll::End); break;
    }
}

void CTreeListCtrl::Repaint()
{
    viewport()->update();
}

void CTreeListCtrl::RedrawRow(CTreeListItem* row)
{
    // A negative position means the row is not on display, so there is nothing to repaint.
    const int position = m_model.RowPosition(row);
    if (position >= 0)
        viewport()->update(ToQRect(m_model.GetCellRect(position, -1)));
}

// --- editor ------------------------------------------------------------------

void CTreeListCtrl::OpenEditor(CTreeListItem* row, int column, const std::string& text, bool focus)
{
    // CloseEditor drops the editor, so each new edit builds one, from the factory if one is set.
    // It is moved to the viewport in either case, because cell rectangles are in viewport
    // coordinates.
    if (!m_editor) {
        m_editor = m_factory ? m_factory(*this) : new CTreeListEdit(this, viewport());
        m_editor->setParent(viewport());
        m_editor->setFont(TextFont());
        m_editor->setGeometry(0, 0, 1, 1);
    }
    // Unlike the editor, the button is made once and only hidden between edits.
    if (m_model.HasStyle(TLS_CELLBUTTON) && !m_button) {
        m_button = new CInPlaceButton(m_buttonCaption, viewport());
        m_button->setFont(TextFont());
        m_button->setGeometry(0, 0, 1, 1);
        m_button->hide();
        connect(m_button, &QToolButton::clicked, this, [this] {
            m_model.OnCellButton();
            CheckPopupDone();
        });
    }
    m_editor->show();
    m_editor->SetReady(false);
    m_editor->setText(QString::fromStdString(text));
    m_editor->SetStartText(m_editor->text());
    // The editor is fitted to its text, so the text has to be set before this.
    m_editor->ResizeToFit(m_model.GetItemCellRect(row, column));
    m_editor->selectAll();
    m_editor->SetReady(true);
    if (focus)
        m_editor->setFocus(Qt::OtherFocusReason);
    // Cleared last, so that nothing done while filling the editor counts as a change by the user.
    m_editor->SetModified(false);
}

void CTreeListCtrl::CloseEditor()
{
    if (m_button)
        m_button->hide();
    if (!m_editor)
        return;
    // The member is cleared before the focus moves, so calls that arrive meanwhile find no editor
    // and cannot close it twice.
    CTreeListEdit* editor = m_editor;
    m_editor = nullptr;
    if (editor->hasFocus()) {
        // The focus stays with the control instead of wandering down the chain.
        m_closingEditor = true;
        // The flag makes OnFocusChanged ignore this move, which would otherwise be handled as the
        // end of an edit.
        setFocus(Qt::OtherFocusReason);
        m_closingEditor = false;
    }
    editor->hide();
    // Closing can be triggered from one of the editor's own event handlers, so it is deleted only
    // once control is back in the event loop.
    editor->deleteLater();
}

std::string CTreeListCtrl::EditorText() const
{
    return m_editor ? m_editor->text().toStdString() : std::string();
}

// Leaves room for the button: a viewport of 200 and a button of 20 let the editor grow to 180.
int CTreeListCtrl::EditorMaxWidth() const
{
    int width = viewport()->width();
    if (m_model.HasStyle(TLS_CELLBUTTON) && m_button)
        width -= m_button->sizeHint().width();
    return width;
}

// Keeps the button against the editor's right edge and at its height whenever the editor changes
// size.
void CTreeListCtrl::EditorResized(const TlRect& rect)
{
    if (!m_model.HasStyle(TLS_CELLBUTTON) || !m_button)
        return;
    m_button->setGeometry(rect.right, rect.top, m_button->sizeHint().width(), rect.Height());
    m_button->show();
    m_button->raise();
    m_button->update();
}

// A commit that is not ready bypasses the model and is only announced to the owner by control id.
void CTreeListCtrl::EditorCommit(const std::string& text, bool ready)
{
    if (ready)
        m_model.EditorCommit(text);
    else
        emit inplaceCommit(m_id);
}

void CTreeListCtrl::EditorDone()
{
    setFocus(Qt::OtherFocusReason);
}

// The result tells the editor whether the model used the key; the same key may also have finished
// a pop-up.
bool CTreeListCtrl::EditorNavigate(EditorKey key)
{
    const bool used = m_model.EditorKeyDown(key);
    CheckPopupDone();
    return used;
}

// The answer comes back through the pointer, so a slot must be connected directly; with no
// receiver the key counts as unused.
bool CTreeListCtrl::OnEditorKeyUp()
{
    bool used = false;
    emit inplaceKeyUp(m_id, &used);
    return used;
}

bool CTreeListCtrl::OnEditorKeyDown()
{
    bool used = false;
    emit inplaceKeyDown(m_id, &used);
    return used;
}

// --- focus -------------------------------------------------------------------

void CTreeListCtrl::AddKeepEditWindow(QWidget* window)
{
    // Null and repeated windows are skipped. Entries are guarded pointers, so a window destroyed
    // later reads as null in OnFocusChanged.
    if (window && std::find(m_keepEditWindows.begin(), m_keepEditWindows.end(), window) == m_keepEditWindows.end())
        m_keepEditWindows.emplace_back(window);
}

// Settles the edit first and the control's own focus second, so the model has finished with the
// editor before it hears of focus lost or gained.
void CTreeListCtrl::OnFocusChanged(QWidget* old, QWidget* now)
{
    if (m_closingEditor)
        return;
    // Copies are needed: ending the edit below can clear m_editor, while the later tests still
    // have to recognise the old widget.
    QWidget* editor = m_editor;
    QWidget* button = m_button;
    // Focus that goes to the editor, the button, or a registered window or one of its children
    // counts as staying with the edit.
    const bool toOwn = now && (now == editor || now == button ||
                               std::any_of(m_keepEditWindows.begin(), m_keepEditWindows.end(),
                                           [now](const QPointer<QWidget>& window) {
                                               return window && (window == now || window->isAncestorOf(now));
                                           }));
    if (old && old == editor)
        m_model.EndEditOnFocusLoss(toOwn);
    else if (old && old == button)
        m_model.EndEditOnButtonFocusLoss(now && now == editor);
    if (old == this || old == viewport())
        m_model.FocusLost();
    if (now == this || now == viewport()) {
        // Tells the model whether the focus returns from its own editor or button rather than from
        // elsewhere.
        m_model.FocusGained(old && (old == editor || old == button));
        emit focusGained(m_id);
    }
    CheckPopupDone();
}

// --- mouse and keys ----------------------------------------------------------

TlPoint CTreeListCtrl::ClientPoint(const QPointF& global) const
{
    // Going through global coordinates gives a viewport point whichever widget the event was
    // addressed to.
    const QPoint p = viewport()->mapFromGlobal(global.toPoint());
    return {p.x(), p.y()};
}

void CTreeListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const TlPoint point = ClientPoint(event->globalPosition());
    // Taking the focus ends an edit in progress before the model handles the press; a press
    // outside the list leaves the focus alone.
    if (m_model.HitTest(point).where != TreeListHit::Outside)
        setFocus(Qt::MouseFocusReason);
    m_model.LButtonDown(point);
    CheckPopupDone();
}

void CTreeListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_model.LButtonUp();
    CheckPopupDone();
}

void CTreeListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window system hands the control the focus at a double click's
    // second press, which ends the edit that the first press opened: the
    // editor fits its text, not the cell, and the pointer lies beside it. On
    // an editable cell the double click opens it again, as a click does.
    const TlPoint point = ClientPoint(event->globalPosition());
    const TreeListHit hit = m_model.HitTest(point);
    // The press is repeated only for a leaf cell in a list with an editable column, and not with
    // check boxes, pop-up or row dragging, where a second press would have another effect.
    if (!m_editor && hit.where == TreeListHit::Cell && hit.item && hit.item->kind == CTreeListItem::Leaf &&
        m_model.HasEditableColumn() && !m_model.HasStyle(TLS_CHECKBOXES | TLS_POPUPLIST | TLS_DRAGROWS)) {
        m_model.LButtonDown(point);
        m_model.LButtonUp();
    }
    emit doubleClicked(m_id, m_model.GetSelectedItem());
}

void CTreeListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const TlPoint point = ClientPoint(event->globalPosition());
    // Qt can report a move without a change of position; acting on it would hide the tip and
    // restart the wait.
    if (point.x != m_lastMouse.x || point.y != m_lastMouse.y) {
        HideTip();
        StopTipTimer();
        if (platform::ITicker* ticker = platform::GetTicker())
            m_tipTimer = ticker->Start(kTipPeriodMs, [this] { OnTipTimer(); });
        m_lastMouse = point;
    }
    m_model.MouseMove(point);
    const TreeListHit hit = m_model.HitTest(point);
    // A header hit with a column means the pointer is on a divider. IsResizing keeps the cursor
    // when a drag leaves the header.
    const bool overDivider = m_model.IsResizing() || (hit.where == TreeListHit::Header && hit.column >= 0);
    if (overDivider)
        viewport()->setCursor(Qt::SizeHorCursor);
    else
        viewport()->unsetCursor();
    CheckPopupDone();
}

void CTreeListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const TreeListHit hit = m_model.HitTest(ClientPoint(event->globalPos()));
    // The row under the pointer is selected before the signal, so a menu opened by the owner finds
    // it as the current one.
    if (hit.where == TreeListHit::Cell)
        m_model.SelectItem(hit.item, -1, true, true);
    emit contextMenuRequested(m_id, event->globalPos());
}

void CTreeListCtrl::keyPressEvent(QKeyEvent* event)
{
    const bool popup = m_model.HasStyle(TLS_POPUPLIST);
    TreeListKey key = TreeListKey::Other;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = TreeListKey::Enter;
        break;
    case Qt::Key_Space: key = TreeListKey::Space; break;
    case Qt::Key_Escape: key = TreeListKey::Escape; break;
    case Qt::Key_PageUp: key = TreeListKey::PageUp; break;
    case Qt::Key_PageDown: key = TreeListKey::PageDown; break;
    case Qt::Key_Left: key = TreeListKey::Left; break;
    case Qt::Key_Right: key = TreeListKey::Right; break;
    // Only the keypad's minus and plus are passed as such; those of the main keyboard stay Other.
    case Qt::Key_Minus:
        if (event->modifiers() & Qt::KeypadModifier)
            key = TreeListKey::Minus;
        break;
    case Qt::Key_Plus:
        if (event->modifiers() & Qt::KeypadModifier)
            key = TreeListKey::Plus;
        break;
    case Qt::Key_Up: key = TreeListKey::Up; break;
    case Qt::Key_Down: key = TreeListKey::Down; break;
    default: break;
    }
    // Inside a dialog, Enter and Esc belong to the dialog.
    if (!popup && (key == TreeListKey::Enter || key == TreeListKey::Escape || key == TreeListKey::Other)) {
        // An ignored event travels on to the parent, which is how the dialog gets it. A pop-up has
        // no such dialog, so there the model receives every key, Other included.
        event->ignore();
        return;
    }
    m_model.KeyDown(key);
    CheckPopupDone();
}

void CTreeListCtrl::hideEvent(QHideEvent* event)
{
    // A pop-up that Qt closed (a click elsewhere) is a cancelled pick.
    if (m_model.HasStyle(TLS_POPUPLIST) && m_model.GetPopupResult() == 0)
        m_model.SetPopupResult(2);
    HideTip();
    CheckPopupDone();
    QAbstractScrollArea::hideEvent(event);
}

// --- tool tips ---------------------------------------------------------------

void CTreeListCtrl::StopTipTimer()
{
    // Zero stands for no running timer, so stopping twice does nothing.
    if (m_tipTimer) {
        if (platform::ITicker* ticker = platform::GetTicker())
            ticker->Stop(m_tipTimer);
        m_tipTimer = 0;
    }
}

void CTreeListCtrl::HideTip()
{
    m_tip.reset();
}

void CTreeListCtrl::OnTipTimer()
{
    // Returns without stopping the timer, so the tip is tried again at the next tick, once the
    // drag or grab is over.
    if (QWidget::mouseGrabber() || m_model.IsResizing() || m_model.IsDraggingRow())
        return;
    HideTip();
    TlRect rect;
    std::string text;
    // Relies on the records made at the last paint.
    if (m_model.CutOffCellAt(m_lastMouse, rect, text)) {
        m_tip = std::make_unique<CMyTooltip>(this);
        m_tip->SetText(text);
        m_tip->SetTipFont(TextFont());
        m_tip->move(viewport()->mapToGlobal(QPoint(rect.left - 1, rect.top)));
        m_tip->SizeToText();
        m_tip->show();
    }
    // One tip per pause of the mouse.
    StopTipTimer();
}

// --- test hook -----------------------------------------------------------------

namespace {

// Puts the text in quotes and escapes it: a"b becomes "a\"b". For a quote or backslash the escape
// goes in first and the character follows through the last branch.
QString JsonText(const std::string& text)
{
    QString out = "\"";
    for (const QChar c : QString::fromStdString(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

}  // namespace

// Lists the rows in the FirstRow and NextRow order, which is also how the two functions below
// count their index.
QString CTreeListCtrl::HookRows() const
{
    QString json = "[";
    for (const CTreeListItem* row = m_model.FirstRow(); row; row = m_model.NextRow(row)) {
        // A length of 1 is the bare opening bracket, so the first row gets no comma.
        if (json.size() > 1)
            json += ",";
        json += "{\"texts\":[";
        for (std::size_t i = 0; i < row->texts.size(); ++i)
            json += (i ? "," : "") + JsonText(row->texts[i]);
        json += "],\"depth\":" + QString::number(CTreeListModel::Depth(row));
        json += ",\"kind\":" + QString::number(static_cast<int>(row->kind));
        json += QString(",\"selected\":") + (row == m_model.GetSelectedItem() ? "true" : "false");
        // Check marks and images appear only in lists that have them, so a reader must treat these
        // fields as optional.
        if (m_model.HasStyle(TLS_CHECKBOXES))
            json += QString(",\"checked\":") + (row->checked ? "true" : "false");
        if (m_model.HasItemImages())
            json += ",\"image\":" + QString::number(row->image);
        json += "}";
    }
    return json + "]";
}

// Counts from 0. The walk stops at the end of the rows, so an index that is too large gives a null
// row and false.
bool CTreeListCtrl::HookSelectRow(int index)
{
    CTreeListItem* row = m_model.FirstRow();
    for (int i = 0; row && i < index; ++i)
        row = m_model.NextRow(row);
    if (index < 0 || !row)
        return false;
    m_model.SelectItem(row, -1, false, true);
    // As a click on the row: the keys go to the list then (Space ticks it).
    setFocus(Qt::MouseFocusReason);
    return true;
}

// Goes through a real edit when the column allows it, so the model's commit handling runs as for
// typed text; otherwise it writes the cell directly.
bool CTreeListCtrl::HookSetCell(int index, int column, const QString& text)
{
    CTreeListItem* row = m_model.FirstRow();
    for (int i = 0; row && i < index; ++i)
        row = m_model.NextRow(row);
    // A list without columns still accepts column 0, since the limit is at least 1.
    if (index < 0 || !row || column < 0 || column >= std::max(m_model.GetColumnCount(), 1))
        return false;
    if (m_model.IsColumnEditable(column)) {
        m_model.SelectItem(row, column, true, true);
        // The model may have opened no editor despite the request; the direct write below then
        // takes over.
        if (m_editor) {
            m_editor->setText(text);
            m_editor->Commit();
            return true;
        }
    }
    row->SetColumnText(static_cast<std::size_t>(column), text.toStdString());
    RedrawRow(row);
    // No commit takes place on this path, so the change is announced by hand.
    emit cellChanged(m_id, row);
    return true;
}

}  // namespace vexdesk
