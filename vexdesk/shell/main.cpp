// vexdesk, the modelling environment.

#include "platform/Application.h"
#include "platform/GuiServices.h"
#include "platform/QtTicker.h"
#include "platform/TestHook.h"
#include "vexdesk/shell/MainFrame.h"

#include <QElapsedTimer>
#include <QMenuBar>

#include <functional>
#include <string>

namespace {

// Notes the time of the main window's first paint.
class CFirstPaintProbe : public QObject {
public:
    CFirstPaintProbe(QWidget* window, const QElapsedTimer& clock, std::function<void(qint64)> done)
        : m_window(window), m_clock(clock), m_done(std::move(done))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            m_done(m_clock.elapsed());
        }
        return false;
    }

private:
    QWidget* m_window;
    const QElapsedTimer& m_clock;
    std::function<void(qint64)> m_done;
};

bool MessagingMode(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "/c" || argument == "-c")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    platform::CApplication application(argc, argv);
    QApplication::setApplicationName("vexdesk");
    QApplication::setApplicationDisplayName("Morvex Shell");
    platform::InstallMessageBoxSink();
    platform::InstallFileDialogs();
    platform::CQtTicker ticker;
    platform::SetTicker(&ticker);
    // After the real sinks, which it replaces while it is on.
    platform::CTestHook* hook = platform::CTestHook::InstallIfRequested(application);

    vexdesk::CMainFrame frame;
    application.SetMainFrame(&frame);
    if (!MessagingMode(argc, argv))
        platform::RemoveMenuItemByText(frame.menuBar(), "&Messages");
    CFirstPaintProbe probe(&frame, sinceStart, [hook](qint64 ms) {
        if (hook)
            hook->SetFirstPaintMs(ms);
    });
    frame.show();
    const int code = QApplication::exec();
    application.SetMainFrame(nullptr);
    return code;
}
