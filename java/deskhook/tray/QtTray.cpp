// The tray over Qt, loaded by libdeskhook.so on the first tray call so that
// a program that only reads settings never loads Qt. The icons live on a GUI
// thread: the process's own when it has an application, otherwise a private
// thread that owns one; Java threads wait for each request's answer there.

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QSystemTrayIcon>
#include <QThread>

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "java/deskhook/TrayBackend.h"

namespace {

QIcon ToQIcon(const deskhook::TrayIconRef& icon)
{
    if (!icon.image) {
        // A tray slot without a picture, as the shell shows a null icon.
        QPixmap empty(16, 16);
        empty.fill(Qt::transparent);
        return QIcon(empty);
    }
    const deskhook::TrayIconImage& source = *icon.image;
    QImage image(source.width, source.height, QImage::Format_ARGB32);
    for (int y = 0; y < source.height; ++y)
        std::copy_n(source.argb.data() + static_cast<std::size_t>(y) * source.width, source.width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    return QIcon(QPixmap::fromImage(image));
}

class QtTray final : public deskhook::TrayBackend {
public:
    explicit QtTray(QObject* context) : m_context(context) {}

    int Add(int id, const deskhook::TrayIconRef& icon, const std::string& tooltip) override
    {
        return Run([&] {
            if (!Available() || m_icons.count(id))
                return 0;
            auto tray = std::make_unique<QSystemTrayIcon>(ToQIcon(icon));
            tray->setToolTip(QString::fromUtf8(tooltip));
            tray->show();
            m_icons[id] = std::move(tray);
            return 1;
        });
    }

    int SetIcon(int id, const deskhook::TrayIconRef& icon) override
    {
        return Run([&] { return Change(id, [&](QSystemTrayIcon& tray) { tray.setIcon(ToQIcon(icon)); }); });
    }

    int SetTooltip(int id, const std::string& tooltip) override
    {
        return Run([&] {
            return Change(id, [&](QSystemTrayIcon& tray) { tray.setToolTip(QString::fromUtf8(tooltip)); });
        });
    }

    int ShowBalloon(int id, const std::string& title, const std::string& text) override
    {
        return Run([&] {
            return Change(id, [&](QSystemTrayIcon& tray) {
                tray.showMessage(QString::fromUtf8(title), QString::fromUtf8(text), QSystemTrayIcon::NoIcon,
                                 BalloonMilliseconds);
            });
        });
    }

    int Delete(int id) override
    {
        return Run([&] { return Change(id, [&](QSystemTrayIcon&) {}) && m_icons.erase(id) ? 1 : 0; });
    }

private:
    static constexpr int BalloonMilliseconds = 10000;

    // Runs the request on the GUI thread and answers its result.
    template <class Request>
    int Run(Request request)
    {
        if (QThread::currentThread() == m_context->thread())
            return request();
        int result = 0;
        QMetaObject::invokeMethod(m_context, [&] { result = request(); }, Qt::BlockingQueuedConnection);
        return result;
    }

    // No tray host, or an application without widgets, refuses every request.
    static bool Available()
    {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) && QSystemTrayIcon::isSystemTrayAvailable();
    }

    template <class Edit>
    int Change(int id, Edit edit)
    {
        const auto found = m_icons.find(id);
        if (!Available() || found == m_icons.end())
            return 0;
        edit(*found->second);
        return 1;
    }

    QObject* m_context;
    std::map<int, std::unique_ptr<QSystemTrayIcon>> m_icons;  // only touched on the GUI thread
};

// The platforms Qt tries in turn: the one the environment names, or those
// of the displays it names, then offscreen.
std::string PlatformList()
{
    std::string list;
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen && *chosen) {
        list = chosen;
    } else {
        if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
            list = "wayland;";
        if (const char* x11 = std::getenv("DISPLAY"); x11 && *x11)
            list += "xcb;";
    }
    return list + (list.empty() || list.back() == ';' ? "" : ";") + "offscreen";
}

// An object living on the GUI thread, whose queue takes the requests.
QObject* StartGuiThread()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        auto* context = new QObject;
        context->moveToThread(application->thread());
        return context;
    }
    auto ready = std::make_shared<std::promise<QObject*>>();
    std::future<QObject*> started = ready->get_future();
    std::thread([ready] {
        ::pthread_setname_np(::pthread_self(), "deskhook-gui");
        // The application keeps argc and argv for its whole life. A display
        // that cannot be reached would end the process; the offscreen
        // platform, which has no tray, takes its place.
        static std::string platforms = PlatformList();
        static char name[] = "deskhook";
        static char option[] = "-platform";
        static char* argv[] = {name, option, platforms.data(), nullptr};
        static int argc = 3;
        auto* application = new QApplication(argc, argv);
        application->setQuitOnLastWindowClosed(false);
        // The pixmap cache's timer would outlive this thread's objects and
        // be stopped by the exiting thread; a few tray icons need no cache.
        QPixmapCache::setCacheLimit(0);
        ready->set_value(new QObject);
        application->exec();
    }).detach();
    return started.get();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) deskhook::TrayBackend* DeskhookCreateQtTray(char* error,
                                                                                           std::size_t room)
{
    try {
        return new QtTray(StartGuiThread());
    } catch (const std::exception& failure) {
        std::snprintf(error, room, "%s", failure.what());
    } catch (...) {
        std::snprintf(error, room, "the tray cannot be started");
    }
    return nullptr;
}
