/*
 * Picks the process's tray on first use and hands the same one to each later caller. A recording
 * file takes precedence over a display, and the Qt module is loaded only when no such file is
 * named.
 */
#include "java/deskhook/TrayHost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "java/deskhook/DeskhookRegistry.h"
#include "java/deskhook/TrayRecorder.h"

namespace deskhook {

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

[[noreturn]] void ThrowCreationFailure(const std::string& reason)
{
    throw wruntime_error("failed to create window: " + reason);
}

// The module's path: beside the library that holds this function.
std::string ModulePath()
{
    // For "/opt/app/libx.so" the result is "/opt/app/libdeskhook_tray.so". A bare name leaves the
    // search to dlopen.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname)
        return "libdeskhook_tray.so";
    const std::string self = info.dli_fname;
    const std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "libdeskhook_tray.so";
}

TrayBackend* LoadQtTray()
{
    // Kept loaded: its thread runs until the process ends.
    void* module = ::dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        ThrowCreationFailure(error ? error : "the tray module cannot be loaded");
    }
    auto create = reinterpret_cast<CreateTrayFunction>(::dlsym(module, CreateTraySymbol));
    if (!create)
        ThrowCreationFailure("the tray module has no entry");
    // Starts empty, so a module that fails without giving a reason gets the general text below.
    char error[512] = "";
    TrayBackend* tray = create(error, sizeof error);
    if (!tray)
        ThrowCreationFailure(*error ? error : "the tray cannot be started");
    return tray;
}

}  // namespace

TrayBackend& GetTrayBackend()
{
    static std::mutex lock;
    static TrayBackend* tray = nullptr;  // lives as long as the process
    // Held while the tray is created, so two first callers cannot build two. A throw releases it
    // with tray still null, which lets a later call start over.
    std::lock_guard guard(lock);
    if (tray)
        return *tray;
    if (const char* file = std::getenv("DESKHOOK_TRAY_RECORD"); file && *file)
        tray = new TrayRecorder(file);
    else if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"))
        tray = LoadQtTray();
    else
        ThrowCreationFailure("no display");
    return *tray;
}

}  // namespace deskhook
