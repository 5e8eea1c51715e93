/*
 * Shows the state of a running job and carries the user's wish to stop back to it. The sink
 * operations run on the worker's thread and touch no widget: they copy their values into calls
 * queued to the window's thread. The other direction goes through the attached channel, whose
 * interrupt flag is set here and whose no-convergence counter is counted down here by a timer. A
 * queued end of the job or a failure message sets the finished flag, and only then does the window
 * accept being closed.
 */
#include "solver/app/progress/ProgressDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "solver/app/CommandLine.h"
#include "solver/app/progress/AnimationStrip.h"
#include "solver/app/progress/AnimationWidget.h"
#include "utils/QueuedCall.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

// Also the unit of the no-convergence counter, which loses one per tick.
constexpr int TimerPeriodMs = 100;

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

CProgressDialog::CProgressDialog(const QString& inputName)
    : m_status0(new QLabel(QStringLiteral("Initializing..."), this)),
      m_status1(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_percent(new QLabel(QStringLiteral("0%"), this)),
      m_noConvergence(new QLabel(QStringLiteral("No Convergence"), this)),
      m_animation(new QFrame(this)),
      m_inputName(new QLabel(inputName, this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_timer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("MORVEX Solver"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_status1->setWordWrap(true);
    // Room for two lines from the start, so that a wrapped status text does not shift the rows
    // below.
    m_status1->setMinimumHeight(2 * m_status1->fontMetrics().lineSpacing());
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_inputName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_noConvergence->hide();
    m_animation->setFixedSize(ProgressFrameSize, ProgressFrameSize);
    // Owned and deleted by the placeholder frame, its parent.
    new CAnimator(ProgressFrameSize, ProgressFrameSize, ProgressFrameCount, m_animation);

    auto* top = new QHBoxLayout;
    top->addWidget(m_animation);
    top->addWidget(m_status0, 1);
    top->addWidget(m_inputName);
    auto* percentRow = new QHBoxLayout;
    percentRow->addWidget(m_noConvergence);
    percentRow->addStretch(1);
    percentRow->addWidget(m_percent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status1);
    layout->addWidget(m_bar);
    layout->addLayout(percentRow);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &CProgressDialog::RequestStop);
    connect(m_timer, &QTimer::timeout, this, &CProgressDialog::TickNoConvergence);
    m_timer->start(TimerPeriodMs);
}

// ---- Sink: called on the worker's thread ----------------------------------------

void CProgressDialog::ShowStatus(int line, const std::string& text)
{
    QMetaObject::invokeMethod(
        this,
        utils::QueuedCall([this, line, text = ToQString(text)] {
            (line == 0 ? m_status0 : m_status1)->setText(text);
        }),
        Qt::QueuedConnection);
}

void CProgressDialog::ShowPercent(int percent)
{
    QMetaObject::invokeMethod(
        this, utils::QueuedCall([this, percent] { SetPercent(percent); }), Qt::QueuedConnection);
}

void CProgressDialog::ReportOutputFailure(const std::string& path)
{
    std::string text = "Cannot open output file\n{}";
    utils::FormatPlaceholder(text, path);
    ShowFailureAndClose(text);
}

void CProgressDialog::ReportWriteFailure(const std::string& text)
{
    ShowFailureAndClose(text);
}

void CProgressDialog::ShowFailureAndClose(const std::string& text)
{
    QMetaObject::invokeMethod(
        this,
        utils::QueuedCall([this, text] {
            // Returns only when the box is dismissed, so the loop is not ended by this call before
            // the user has seen the message.
            QMessageBox::critical(this, windowTitle(), ToQString(text));
            m_finished = true;
            QApplication::quit();
        }),
        Qt::QueuedConnection);
}

void CProgressDialog::JobFinished()
{
    QMetaObject::invokeMethod(
        this,
        utils::QueuedCall([this] {
            // Set before quitting: where quitting first closes the windows, closeEvent would
            // otherwise refuse.
            m_finished = true;
            QApplication::quit();
        }),
        Qt::QueuedConnection);
}

// ---- The window's own thread ---------------------------------------------------------

void CProgressDialog::SetPercent(int percent)
{
    m_percent->setText(QString::number(percent) + QStringLiteral("%"));
    // The bar ignores values outside its range, so 103 would leave it where it was; clamped, it
    // fills up. The label still shows the number as reported.
    m_bar->setValue(std::clamp(percent, 0, 100));
    if (isMinimized()) {
        // Saved only on the first report while minimized. On later ones the title is already the
        // percent text, and saving that would lose the real title.
        if (!m_titleShowsPercent)
            m_savedTitle = windowTitle();
        m_titleShowsPercent = true;
        std::string title = "Solving - {}% complete";
        utils::FormatPlaceholder(title, percent);
        setWindowTitle(ToQString(title));
    }
}

void CProgressDialog::changeEvent(QEvent* event)
{
    // The flag limits this to a window whose title was replaced; other state changes leave the
    // title alone.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && m_titleShowsPercent) {
        setWindowTitle(m_savedTitle);
        m_titleShowsPercent = false;
    }
    QDialog::changeEvent(event);
}

void CProgressDialog::TickNoConvergence()
{
    if (!m_channel)
        return;
    // The counter is the time the label has left, in ticks. Set to 3, it shows the label on the
    // first tick (3 to 2), keeps it on the second (2 to 1) and hides it on the third (1 to 0).
    int32_t count = m_channel->noConvergence.load();
    if (count <= 0)
        return;
    // The worker may set the counter again meanwhile; its report wins.
    if (!m_channel->noConvergence.compare_exchange_strong(count, count - 1))
        return;
    if (count == 1)
        m_noConvergence->hide();
    else if (!m_noConvergence->isVisible())
        m_noConvergence->show();
}

void CProgressDialog::RequestStop()
{
    if (m_channel)
        m_channel->interrupt = true;
}

// Escape arrives here too. The base version is not called, since it would hide the dialog while
// the job still runs.
void CProgressDialog::reject() { RequestStop(); }

void CProgressDialog::closeEvent(QCloseEvent* event)
{
    if (m_finished) {
        event->accept();
        return;
    }
    RequestStop();
    event->ignore();
}

void CProgressDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About MORVEX solver..."), this, [this] { ShowAbout(this); });
    menu.exec(event->globalPos());
}

void CProgressDialog::ShowAbout(QWidget* parent)
{
    QMessageBox::about(parent, QStringLiteral("About MORVEX Solver"), ToQString(GetAboutText()));
}

}  // namespace qor_solver
