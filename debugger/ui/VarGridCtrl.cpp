/*
 * Paints the rows of a grid model into a scroll area's viewport and passes mouse, key, focus and
 * scroll events on to that model. The model answers through its host interface by opening or
 * hiding the in-place edit and asking for repaints. The model owns the scroll position, and the
 * scroll bar merely mirrors it, with a flag keeping the mirroring from being taken for a user's
 * scroll. Each paint also records the cells it drew, and the tip for cut texts is looked up in
 * that record. Points, cell rectangles and the edit's position all use viewport coordinates.
 */
#include "debugger/ui/VarGridCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace debugger {

namespace {

// How long the mouse must rest on one point before a tip is tried.
constexpr int TipDelayMs = 500;
// Left and right margin of the header texts; row cells use 2 pixels instead.
constexpr int TextInset = 4;
// Fill of the current row while the grid lacks the focus.
const QColor LightGrey(224, 224, 224);
const QColor Navy(0, 0, 128);

// A check box or node glyph in a square of the row height.
void DrawImage(QPainter& painter, const QRect& cell, bool node, bool on, const QColor& colour)
{
    // A cell 18 high gives a 12 pixel box with 3 pixels above and below. The minimum of 7 leaves
    // room for the strokes in very low rows.
    const int size = std::max(7, cell.height() - 6);
    const QRect box(cell.left() + 2, cell.top() + (cell.height() - size) / 2, size, size);
    painter.save();
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one pixel pen covers one pixel more than the rectangle's size on the
    // right and bottom, hence the -1.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const int midY = box.center().y();
    const int midX = box.center().x();
    // An expanded node shows a minus; a collapsed one gets the vertical stroke as well and becomes
    // a plus.
    if (node) {
        painter.drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!on)
            painter.drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
    } else if (on) {
        // The tick is two strokes that meet at the same low point; an unchecked box stays empty.
        painter.drawLine(box.left() + 2, midY, midX - 1, box.bottom() - 3);
        painter.drawLine(midX - 1, box.bottom() - 3, box.right() - 2, box.top() + 2);
    }
    painter.restore();
}

}  // namespace

CVarGridCtrl::CVarGridCtrl(int controlId, std::uint32_t style, CVarGridModel* model, QWidget* parent)
    : QAbstractScrollArea(parent), m_id(controlId)
{
    // The style counts only for a model made here; a model passed in keeps the style it already
    // has.
    if (!model) {
        m_ownModel = std::make_unique<CVarGridModel>(style);
        model = m_ownModel.get();
    }
    m_model = model;
    m_model->SetHost(this);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and neither the border cursor
    // nor the tips would work.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
    // Two pixels of air: a font 16 high gives rows of 18.
    m_model->SetRowHeight(QFontMetrics(font()).height() + 2);
    m_tipTimer.setSingleShot(true);
    connect(&m_tipTimer, &QTimer::timeout, this, [this] { OnTipTimer(); });
    // Using the scroll bar gives the grid the focus, as a click on a row does. An edit that has
    // the focus keeps it, since losing it would be reported to the model as the end of editing.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        if (!hasFocus() && !(m_edit && m_edit->hasFocus()))
            setFocus(Qt::OtherFocusReason);
    });
    SyncGeometry();
}

CVarGridCtrl::~CVarGridCtrl()
{
    // A caller's model outlives this control and must not keep calling a destroyed host.
    m_model->SetHost(nullptr);
}

void CVarGridCtrl::AddColumn(const std::string& title, double fraction)
{
    // The model needs the current client width before the new column's fraction is applied to it.
    SyncGeometry();
    m_model->AddColumn(title, fraction);
    viewport()->update();
}

void CVarGridCtrl::Refresh()
{
    UpdateScrollBar();
    viewport()->update();
}

// Gives the model the area it may lay out. The scroll bar's width is passed separately and is 0
// while the bar is hidden.
void CVarGridCtrl::SyncGeometry()
{
    const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    // Before its first resize the viewport's size is a default, not the
    // grid's: columns added then take their share of the first real width.
    m_model->SetClientSize(m_sized ? viewport()->width() : 0, viewport()->height(), scrollBar);
    UpdateScrollBar();
}

void CVarGridCtrl::UpdateScrollBar()
{
    // Changing the range or value can call scrollContentsBy at once. The flag stops that call from
    // sending the model its own position back and hiding an open edit.
    m_syncingScroll = true;
    QScrollBar* bar = verticalScrollBar();
    // The value is the index of the top row: 30 visible rows on a page of 10 give 0 to 20. When
    // all rows fit, the range is 0 to 0 and the bar disappears. The range is set before the value
    // because the bar clamps the value to it.
    bar->setRange(0, std::max(0, m_model->VisibleCount() - m_model->Page()));
    bar->setPageStep(m_model->Page());
    bar->setSingleStep(1);
    bar->setValue(m_model->TopIndex());
    m_syncingScroll = false;
}

void CVarGridCtrl::scrollContentsBy(int, int)
{
    if (m_syncingScroll)
        return;
    // Lines, pages and drags all end up as the bar's new absolute value, so one kind of scroll
    // request covers them and the deltas are not needed.
    m_model->OnVScroll(GridScroll::Thumb, verticalScrollBar()->value());
    // The edit is placed over a fixed spot of the viewport and would otherwise stay there while
    // its row moves away.
    HideEdit();
    viewport()->update();
}

void CVarGridCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Set before SyncGeometry, which passes a width of 0 until this is true.
    m_sized = true;
    SyncGeometry();
}

void CVarGridCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& palette = this->palette();
    const bool enabled = isEnabled();
    // An open edit counts as the grid's own focus, so the current row keeps its highlight while a
    // cell is edited.
    const bool focused = hasFocus() || (m_edit && m_edit->hasFocus());
    const int rowHeight = m_model->RowHeight();
    const int width = viewport()->width();
    // Rebuilt by each paint, so that tips match what is on the screen. Header titles are not
    // recorded and get no tip.
    m_cells.clear();

    if (m_model->HasStyle(VGS_HEADER)) {
        const int headerHeight = m_model->HeaderHeight();
        painter.fillRect(QRect(0, 0, width, headerHeight), palette.color(QPalette::Button));
        for (int column = 0; column < m_model->ColumnCount(); ++column) {
            const QRect cell(m_model->ColumnLeft(column), 0, m_model->ColumnWidth(column), headerHeight);
            // Light edges at the top and left and dark ones at the bottom and right make the title
            // look raised.
            painter.setPen(palette.color(QPalette::Light));
            painter.drawLine(cell.topLeft(), cell.topRight());
            painter.drawLine(cell.topLeft(), cell.bottomLeft());
            painter.setPen(palette.color(QPalette::Dark));
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.drawLine(cell.topRight(), cell.bottomRight());
            const QRect text = cell.adjusted(TextInset, 0, -TextInset, 0);
            painter.setPen(palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
            painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(
                                 QString::fromStdString(m_model->ColumnTitle(column)), Qt::ElideRight, text.width()));
        }
    }

    const QColor background = enabled ? palette.color(QPalette::Base) : palette.color(QPalette::Window);
    const std::vector<CVarGridRow*> rows = m_model->PageRows();
    int position = 0;
    for (CVarGridRow* row : rows) {
        // Rows are placed by their position on the page, not their index in the model: with a
        // header and rows of 18, the third row starts at 54.
        const int top = m_model->HeaderHeight() + position * rowHeight;
        const QRect rowRect(0, top, width, rowHeight);
        const bool current = row == m_model->CurrentRow();
        QColor fill = background;
        QColor ink = palette.color(QPalette::Text);
        if (current && focused) {
            fill = palette.color(QPalette::Highlight);
            ink = palette.color(QPalette::HighlightedText);
        } else if (current) {
            fill = LightGrey;
        }
        // Comes after the highlight choice, so that a greyed row or a disabled grid keeps its grey
        // text even on the current row.
        if (!enabled || row->greyed)
            ink = palette.color(QPalette::Disabled, QPalette::Text);
        painter.fillRect(rowRect, fill);
        if (current && !focused) {
            painter.setPen(palette.color(QPalette::Highlight));
            painter.drawRect(rowRect.adjusted(0, 0, -1, -1));
        }

        // The running left edge of the row's content. With rows of 18, a plain row at depth 1
        // starts at 18, moves to 40 past the glyph space and to 62 past a check box, and its text
        // begins at 64.
        int indent = CVarGridModel::Depth(row) * rowHeight;
        const int imageWidth = rowHeight + 4;
        if (row->kind == CVarGridRow::Node) {
            DrawImage(painter, QRect(indent, top, imageWidth, rowHeight), true, row->expanded, ink);
            indent += imageWidth;
        } else if (row->kind == CVarGridRow::Plain && m_model->HasStyle(VGS_GLYPHSPACE)) {
            // Leaves the room of a node's glyph empty, so that plain rows line up with nodes of
            // the same depth.
            indent += imageWidth;
        }
        // Headings never get a box, and nodes get one only when the grid also reserves glyph
        // space.
        const bool checkBox = m_model->HasStyle(VGS_CHECKBOXES) &&
                              (row->kind == CVarGridRow::Plain ||
                               (row->kind == CVarGridRow::Node && m_model->HasStyle(VGS_GLYPHSPACE)));
        if (checkBox) {
            DrawImage(painter, QRect(indent, top, imageWidth, rowHeight), false, row->checked, ink);
            indent += imageWidth;
        }

        // Draws one text, shortened to fit, and records the full text for the tip. The font is set
        // each time because a heading's bold one would otherwise carry over to later rows. The
        // width is floored at 0 since a deep indent can exceed a narrow first column.
        const auto drawCell = [&](QRect cell, const std::string& text, const QFont& font) {
            painter.setFont(font);
            const QString full = QString::fromStdString(text);
            const QString shown = QFontMetrics(font).elidedText(full, Qt::ElideRight, std::max(0, cell.width()));
            painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
            m_cells.push_back({cell, text, shown != full});
        };
        // A heading ignores the columns: its name runs over the rest of the row, bold when its
        // emphasis is 0.
        if (row->kind == CVarGridRow::Heading) {
            QFont font = this->font();
            font.setBold(row->emphasis == 0);
            painter.setPen(current && focused ? ink : Navy);
            drawCell(QRect(indent + 2, top, width - indent - 2, rowHeight), row->GetName(), font);
        } else {
            painter.setPen(ink);
            for (int column = 0; column < m_model->ColumnCount(); ++column) {
                QRect cell(m_model->ColumnLeft(column) + 2, top, m_model->ColumnWidth(column) - 4, rowHeight);
                // Only the first column gives way to the indent; its right edge stays, so the text
                // room shrinks and the other columns remain aligned.
                if (column == 0)
                    cell.setLeft(std::max(cell.left(), indent + 2));
                drawCell(cell, row->GetColumnText(static_cast<std::size_t>(column)), font());
            }
        }
        if (current && focused && !m_model->HasStyle(VGS_POPUP)) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = rowRect;
            option.backgroundColor = fill;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
        ++position;
    }
    // Clears what lies below the last row, or the whole area under the header when there are no
    // rows.
    const int filled = m_model->HeaderHeight() + position * rowHeight;
    if (filled < viewport()->height())
        painter.fillRect(QRect(0, filled, width, viewport()->height() - filled), background);
}

void CVarGridCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // Taking the focus first lets an open edit report its loss to the model before the model
    // handles the click.
    setFocus(Qt::MouseFocusReason);
    HideTip();
    m_model->LButtonDown(ToModel(event->position().toPoint()));
    Refresh();
}

void CVarGridCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_model->LButtonUp();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CVarGridCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_model->MouseMove(ToModel(point)))
        viewport()->update();
    const bool sizing = m_model->IsResizing() || m_model->OverBorder();
    viewport()->setCursor(sizing ? Qt::SizeHorCursor : Qt::ArrowCursor);
    // A move event can come without any movement. Restarting only for a new point keeps such an
    // event from hiding a tip that is showing.
    if (!m_model->IsResizing() && point != m_lastMouse) {
        m_lastMouse = point;
        HideTip();
        m_tipTimer.start(TipDelayMs);
    }
}

void CVarGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // No point is passed: the first press of the double click has already given it to the model.
    if (event->button() == Qt::LeftButton)
        m_model->DoubleClick();
}

void CVarGridCtrl::keyPressEvent(QKeyEvent* event)
{
    // With no rows there is nothing to move through, so the keys are left to the base class.
    if (m_model->VisibleCount() == 0)
        return QAbstractScrollArea::keyPressEvent(event);
    GridKey key = GridKey::Other;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter is the dialog's default command unless the grid uses it.
        const CVarGridRow* current = m_model->CurrentRow();
        const bool uses = m_model->HasStyle(VGS_POPUP | VGS_CHECKBOXES) ||
                          (current && current->kind == CVarGridRow::Node);
        key = uses ? GridKey::Enter : GridKey::Other;
        break;
    }
    case Qt::Key_Space: key = GridKey::Space; break;
    // Only a popup grid takes Escape; elsewhere it goes on to the parent, where a dialog treats it
    // as cancel.
    case Qt::Key_Escape: key = m_model->HasStyle(VGS_POPUP) ? GridKey::Escape : GridKey::Other; break;
    case Qt::Key_PageUp: key = GridKey::PageUp; break;
    case Qt::Key_PageDown: key = GridKey::PageDown; break;
    case Qt::Key_Up: key = GridKey::Up; break;
    case Qt::Key_Down: key = GridKey::Down; break;
    case Qt::Key_Left: key = GridKey::Left; break;
    case Qt::Key_Right: key = GridKey::Right; break;
    case Qt::Key_Minus: key = GridKey::Minus; break;
    case Qt::Key_Plus: key = GridKey::Plus; break;
    default: break;
    }
    if (key == GridKey::Other)
        return QAbstractScrollArea::keyPressEvent(event);
    m_model->KeyDown(key);
    Refresh();
}

bool CVarGridCtrl::focusNextPrevChild(bool next)
{
    // The arrow keys belong to the grid; Tab still moves on.
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CVarGridCtrl::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Tells the model whether the focus merely came back from the edit or its button. The flag is
    // cleared at once, so that a later gain from elsewhere is not mistaken for a return.
    m_model->FocusGained(m_focusFromEdit);
    m_focusFromEdit = false;
    Refresh();
}

void CVarGridCtrl::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    const QWidget* to = QApplication::focusWidget();
    // Moving into the edit or its button stays within the grid. Anything else, including no focus
    // widget at all, counts as leaving.
    if (to && (to == m_edit || to == m_button))
        return;
    m_model->FocusLost();
    viewport()->update();
}

void CVarGridCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Mouse requests come through the viewport, in its coordinates.
    m_model->ContextMenu(ToModel(event->pos()));
    viewport()->update();
    // Sent last, so that receivers find the model already informed of the point.
    emit contextMenuRequested(m_id, event->globalPos());
}

// Places the edit over a cell, fills it and gives it the focus. The edit and its button are made
// on first use and then only hidden and shown again. The row must be at or below the top row,
// because its place is found by walking down from there.
void CVarGridCtrl::OpenEdit(CVarGridRow* row, int column, const std::string& text)
{
    if (!m_edit) {
        m_edit = new vexdesk::CInPlaceEdit(this, viewport());
        m_edit->setObjectName(QStringLiteral("gridEdit"));
        m_edit->installEventFilter(this);
        // textEdited reports typing but not setText, so filling the edit below does not reach the
        // model as a change.
        connect(m_edit, &QLineEdit::textEdited, this,
                [this](const QString& value) { m_model->EditTextChanged(value.toStdString()); });
        // The caption is read only here, so SetButtonCaption has to come before the first edit
        // opens.
        if (m_model->HasStyle(VGS_BUTTON)) {
            m_button = new vexdesk::CInPlaceButton(m_buttonCaption, viewport());
            connect(m_button, &QToolButton::clicked, this, [this] { m_model->ButtonPressed(); });
            m_button->installEventFilter(this);
        }
    }
    // Counts visible rows from the top of the page; the third row shown gives 2, the position that
    // CellRect takes.
    int position = 0;
    for (CVarGridRow* walk = m_model->TopRow(); walk && walk != row; walk = m_model->NextVisible(walk))
        ++position;
    const GridRect cell = m_model->CellRect(position, column);
    m_edit->setText(QString::fromStdString(text));
    m_edit->selectAll();
    m_edit->ResizeToFit({cell.left, cell.top, cell.right, cell.bottom});
    m_edit->show();
    if (m_button)
        m_button->show();
    // Last, because a hidden widget cannot take the focus. The grid's focusOutEvent then sees the
    // edit as the new focus and does not report a loss.
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CVarGridCtrl::HideEdit()
{
    if (m_edit)
        m_edit->hide();
    if (m_button)
        m_button->hide();
}

// Keeps room for the button at the right: a viewport of 300 and a button of 20 leave 280. Without
// a button the edit may use the full width.
int CVarGridCtrl::EditorMaxWidth() const
{
    const int button = m_button ? m_button->sizeHint().width() : 0;
    return viewport()->width() - button;
}

// Keeps the button attached to the edit's right edge and as high as the edit.
void CVarGridCtrl::EditorResized(const vexdesk::TlRect& rect)
{
    if (m_button)
        m_button->setGeometry(rect.right, rect.top, m_button->sizeHint().width(), rect.bottom - rect.top);
}

// Watches the edit and its button for focus changes, and takes from the edit those keys that move
// between cells. Returning true keeps a key from the edit; false lets the edit handle it.
bool CVarGridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_edit || watched == m_button) && event->type() == QEvent::FocusOut) {
        const QWidget* to = QApplication::focusWidget();
        // Qt has already set the new focus widget when FocusOut arrives, so this is known in time
        // for the grid's focusInEvent, which follows.
        m_focusFromEdit = to == this;
        // Going from the edit to its button does not end the editing, as the button acts on the
        // cell being edited.
        if (watched == m_edit && !(to && to == m_button))
            m_model->EditFocusLost();
        viewport()->update();
    } else if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        const int column = m_model->CurrentColumn();
        switch (key->key()) {
        case Qt::Key_PageUp: m_model->MoveUp(m_model->Page()); break;
        case Qt::Key_PageDown: m_model->MoveDown(m_model->Page()); break;
        case Qt::Key_Up: m_model->MoveUp(1); break;
        case Qt::Key_Down: m_model->MoveDown(1); break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Without Ctrl the arrows move the caret. With Ctrl they change the column if the
            // target is editable: from column 1, Ctrl+Left asks for 0. From column 0 it asks for
            // -1, so IsColumnEditable must cope with indexes outside the columns.
            const int to = column + (key->key() == Qt::Key_Left ? -1 : 1);
            if (!control || !m_model->IsColumnEditable(to))
                return false;
            m_model->SetCurrentCell(m_model->CurrentRow(), to);
            break;
        }
        default: return false;
        }
        Refresh();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CVarGridCtrl::RepaintRow(CVarGridRow*)
{
    // Repaints everything, whatever the row; Qt merges several updates into one paint.
    viewport()->update();
}

void CVarGridCtrl::Repaint()
{
    // The model may have changed its rows or its top row, so the bar is matched before the paint.
    UpdateScrollBar();
    viewport()->update();
}

void CVarGridCtrl::HideTip()
{
    // Also cancels a tip that is still waiting, so that it cannot appear after a click.
    m_tipTimer.stop();
    if (m_tip)
        m_tip->hide();
}

void CVarGridCtrl::OnTipTimer()
{
    // No tip while the viewport holds the mouse grab.
    if (QWidget::mouseGrabber() == viewport())
        return;
    ShowTipAt(m_lastMouse);
}

bool CVarGridCtrl::ShowTipAt(const QPoint& point)
{
    for (const PaintedCell& cell : m_cells) {
        // Only texts that were shortened have more to show than the cell does.
        if (!cell.cut || !cell.rect.contains(point))
            continue;
        if (!m_tip) {
            m_tip = std::make_unique<vexdesk::CMyTooltip>(this);
            m_tip->SetTipFont(font());
        }
        m_tip->SetText(cell.text);
        // The tip covers the cell itself, so the full text appears where the cut one stood.
        m_tip->move(viewport()->mapToGlobal(cell.rect.topLeft()));
        m_tip->SizeToText();
        m_tip->show();
        return true;
    }
    return false;
}

}  // namespace debugger
