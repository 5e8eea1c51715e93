/*
 * Shows a small frameless bubble with a text, a check box and either one closing button or a
 * Yes/No pair. The constructor builds the controls and colours; OnInitDialog then measures the
 * text, moves the lower controls, sizes and places the window and picks the buttons, so text and
 * mode have to be set before it runs. Yes and No both end in OnOK, which may record the
 * do-not-show flag and then closes. Closing deletes the object, and its destructor writes the
 * place back to the settings.
 */
#include "vexdesk/ui/HintDlg.h"

#include "platform/Application.h"
#include "platform/UiCall.h"
#include "vexdesk/ui/TransparentControls.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <exception>

namespace vexdesk::ui {

namespace {

using platform::ControlKind;
using platform::DialogItem;

// "&No" and "Close" share the same spot at x 215; OnInitDialog shows at most one of them,
// depending on the mode.
platform::DialogTemplate HintTemplate()
{
    const auto button = [](int id, const char* caption, int x) {
        DialogItem item{id, ControlKind::Button, caption, x, 35, 33, 11};
        // The lambda keeps only the bare pointer, so a caption must outlive the template. The
        // calls below pass string literals.
        item.make = [caption] { return new CTransparentButton(QString::fromUtf8(caption)); };
        return item;
    };
    DialogItem text{IDC_HINT_TEXT, ControlKind::Label, "", 5, 5, 240, 25};
    text.make = [] { return new CTransparentStatic; };
    DialogItem check{IDC_HINT_DO_NOT_SHOW, ControlKind::CheckBox, "Do not show this hint again", 5, 37, 113, 10};
    check.make = [] { return new CTransparentCheck("Do not show this hint again"); };
    platform::DialogTemplate dialogTemplate{IDD_HINT, "", {}, true, 253, 51};
    dialogTemplate.items = {text,
                            check,
                            button(platform::IDYES, "&Yes", 176),
                            button(platform::IDNO, "&No", 215),
                            button(platform::IDOK, "Close", 215),
                            {IDC_HINT_REFERENCE, ControlKind::Label, "", 149, 32, 22, 17}};
    return dialogTemplate;
}

}  // namespace

int HintControlShift(int textTop, int textHeight, int referenceTop)
{
    // With the text at 5, a height of 13 and the reference at 32 this gives 5 + 13 - 32 = -14, so
    // the controls move up by 14. A height of 40 gives 13, and they move down.
    return textTop + textHeight - referenceTop;
}

QPoint DefaultHintPosition(QSize parentSize, QSize windowSize)
{
    // A parent of 1920 x 1080 and a bubble of 400 x 100 give (1510, 955).
    return {parentSize.width() - windowSize.width() - 10, parentSize.height() - windowSize.height() - 25};
}

QPoint KeepHintOnScreen(const QRect& window, const std::vector<QRect>& availableAreas, const QRect& mainArea)
{
    // Only full containment in a single area counts, so a window that straddles two screens is
    // moved as well.
    for (const QRect& area : availableAreas)
        if (area.contains(window))
            return window.topLeft();
    // Too large for the area: its top-left corner stays in reach.
    const int x = std::max(mainArea.left(), std::min(window.left(), mainArea.right() + 1 - window.width()));
    // QRect::bottom() is the last row inside, hence the + 1. With an area from 0 to 1079, a window
    // of height 100 at top 1050 moves to min(1050, 980) = 980. The max comes last so that the top
    // edge wins over the bottom one.
    const int y = std::max(mainArea.top(), std::min(window.top(), mainArea.bottom() + 1 - window.height()));
    return {x, y};
}

CHintDlg::CHintDlg(QWidget* parent, IHintSettings& settings) : CDialog(HintTemplate(), parent), m_settings(settings)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() deletes the dialog, so it has to be created with new and its pointer is dead after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    // Kept although hidden: OnInitDialog still reads its y.
    GetDlgItem(IDC_HINT_REFERENCE)->hide();
}

CHintDlg::~CHintDlg()
{
    // Before OnInitDialog has placed the window its geometry means nothing, and writing it would
    // replace the stored place.
    if (!m_placed)
        return;
    // An exception that left a destructor would end the program.
    try {
        // The client area's place: a window manager may frame a window
        // moved before it shows around that point, so a frame place would
        // creep by a title bar each time.
        m_settings.WritePosition(geometry().topLeft());
    } catch (const std::exception&) {
        // A settings store that cannot be written costs only the place.
    }
}

void CHintDlg::SetText(const std::string& text)
{
    // The unchecked casts here and below rely on HintTemplate making each id with exactly this
    // class. Change both together.
    static_cast<CTransparentStatic*>(GetDlgItem(IDC_HINT_TEXT))->SetText(text);
    update();
}

std::string CHintDlg::Text() const
{
    return static_cast<const CTransparentStatic*>(GetDlgItem(IDC_HINT_TEXT))->Text();
}

// The order matters: the text height gives the shift, the shift gives the window size, and the
// size is needed to find the place.
bool CHintDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* text = static_cast<CTransparentStatic*>(GetDlgItem(IDC_HINT_TEXT));
    const int textHeight = text->GetTextHeight();
    text->resize(text->width(), textHeight);

    const int dy = HintControlShift(text->y(), textHeight, GetDlgItem(IDC_HINT_REFERENCE)->y());
    for (const int id : {IDC_HINT_DO_NOT_SHOW, platform::IDYES, platform::IDNO, platform::IDOK}) {
        QWidget* control = GetDlgItem(id);
        control->move(control->x(), control->y() + dy);
    }
    // A wider font than the template's still shows the whole caption, up to
    // the first button.
    QWidget* check = GetDlgItem(IDC_HINT_DO_NOT_SHOW);
    // The room is measured up to "&Yes" even when that button stays hidden. In template numbers it
    // is 176 - 5 = 171: a caption needing 150 widens the box from 113 to 150, one needing 200
    // stops at 171.
    const int room = GetDlgItem(platform::IDYES)->x() - check->x();
    check->resize(std::max(check->width(), std::min(check->sizeHint().width(), room)), check->height());
    // The minimum size stands for the unshifted window size here, so it is read before the next
    // line clears it.
    const QSize size(minimumWidth(), minimumHeight() + dy);
    setMinimumSize(0, 0);
    setFixedSize(size);

    QPoint place;
    if (const std::optional<QPoint> stored = m_settings.ReadPosition()) {
        place = *stored;
    } else {
        try {
            m_settings.ForgetPosition();
        } catch (const std::exception&) {
            // A leftover that stays does no harm.
        }
        // Without a parent the empty QSize counts as -1 by -1 and the place comes out negative;
        // KeepHintOnScreen then pulls it in, unless a screen lies there.
        const QWidget* owner = parentWidget();
        place = DefaultHintPosition(owner ? owner->frameGeometry().size() : QSize(), size);
    }
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    const QScreen* mainScreen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (mainScreen)
        place = KeepHintOnScreen(QRect(place, size), areas, mainScreen->availableGeometry());
    // This sets the client area, the same point the destructor stores, so the place does not drift
    // between showings.
    setGeometry(QRect(place, size));
    m_placed = true;

    static_cast<CTransparentCheck*>(GetDlgItem(IDC_HINT_DO_NOT_SHOW))->SetBoxColor(palette().color(QPalette::ToolTipBase));
    // SetMode takes any int; a value outside the enum leaves all three buttons hidden.
    GetDlgItem(platform::IDOK)->setVisible(m_mode == PlainHint);
    GetDlgItem(platform::IDYES)->setVisible(m_mode == Question);
    GetDlgItem(platform::IDNO)->setVisible(m_mode == Question);
    return true;
}

void CHintDlg::OnButton(int id)
{
    if (id == platform::IDYES)
        OnYes();
    else if (id == platform::IDNO)
        OnNo();
    else
        CDialog::OnButton(id);
}

void CHintDlg::OnYes()
{
    if (m_command != 0) {
        platform::CApplication* application = platform::CApplication::Instance();
        // Copied out of the member, because the dialog may already be deleted when the posted call
        // runs.
        const unsigned int command = m_command;
        platform::PostToUi(application, [application, command] { application->RouteCommand(static_cast<int>(command)); });
    }
    OnOK();
}

void CHintDlg::OnNo()
{
    // The check box counts on "&No" too; only the command is left out.
    OnOK();
}

void CHintDlg::OnOK()
{
    const auto* check = static_cast<const CTransparentCheck*>(GetDlgItem(IDC_HINT_DO_NOT_SHOW));
    // A hint without a value name has nowhere to store the flag, so the tick is ignored.
    if (check->IsChecked() && !m_valueName.empty()) {
        try {
            m_settings.WriteDoNotShow(m_valueName);
        } catch (const std::exception&) {
            // Unwritable settings: the hint may come again, nothing else is lost.
        }
    }
    close();
}

void CHintDlg::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    // drawRect covers one pixel more than the width and height, so the rectangle shrinks by one to
    // keep the border inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CHintDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CDialog::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // The press holds the mouse until the release, wherever it moves.
    m_anchor = event->globalPosition().toPoint();
}

void CHintDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        CDialog::mouseMoveEvent(event);
        return;
    }
    // Global coordinates are needed because the window moves under the mouse and local ones would
    // shift with it.
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + (now - m_anchor));
    // The anchor follows the mouse, so each move adds only the step since the last one: from (100,
    // 100) to (103, 98) the window moves by (3, -2).
    m_anchor = now;
}

void CHintDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        CDialog::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
}

}  // namespace vexdesk::ui
