#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "java/deskhook/TrayIcons.h"

namespace deskhook {

// An icon as a tray request names it: the Java side's index and its picture
// (null when the index names no icon).
struct TrayIconRef {
    int index = 0;
    std::shared_ptr<const TrayIconImage> image;
};

// Where the tray requests go, icons identified by the Java side's number.
// Each answers non-zero when the request was accepted. Texts are UTF-8 and
// already cut to their room.
class TrayBackend {
public:
    virtual ~TrayBackend() = default;
    virtual int Add(int id, const TrayIconRef& icon, const std::string& tooltip) = 0;
    virtual int SetIcon(int id, const TrayIconRef& icon) = 0;
    virtual int SetTooltip(int id, const std::string& tooltip) = 0;
    virtual int ShowBalloon(int id, const std::string& title, const std::string& text) = 0;
    virtual int Delete(int id) = 0;
};

// The entry of the Qt tray module: a new backend, or null with the reason in
// error (room for errorRoom bytes, NUL included).
using CreateTrayFunction = TrayBackend* (*)(char* error, std::size_t errorRoom);
constexpr const char* CreateTraySymbol = "DeskhookCreateQtTray";

}  // namespace deskhook
