/*
 * Finds the window plugin beside the running executable, opens it and forwards calls through the
 * two function pointers looked up in it. RunWindow and ShowAbout call those pointers unchecked, so
 * a load must have succeeded first.
 */
#include "solver/app/WindowPlugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "utils/StringUtils.h"

namespace qor_solver {

std::string CWindowPlugin::OwnFolder()
{
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        // readlink cuts a long path silently, so a result that fills the buffer may be incomplete:
        // 4095 bytes in 4096 are accepted, 4096 are read again with 8192.
        if (static_cast<std::size_t>(length) < path.size())
            return utils::GetFolder(std::string(path.data(), static_cast<std::size_t>(length)));
        path.resize(path.size() * 2);
    }
}

bool CWindowPlugin::Load(std::string& error)
{
    const std::string folder = OwnFolder();
    if (folder.empty()) {
        error = "the program's own folder is unknown";
        return false;
    }
    return LoadFrom(folder + "/" + WindowPluginName, error);
}

bool CWindowPlugin::LoadFrom(const std::string& path, std::string& error)
{
    // A path with a slash is opened as given, never searched for.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror forgets its message once read, so it is called once and the result kept.
        const char* reason = ::dlerror();
        error = reason ? reason : path;
        return false;
    }
    m_runWindow = reinterpret_cast<RunWindowFunction>(::dlsym(handle, RunWindowSymbol));
    m_showAbout = reinterpret_cast<ShowAboutFunction>(::dlsym(handle, ShowAboutSymbol));
    // Both entry points or neither: the pointers are cleared because dlclose may unmap the code
    // they point to.
    if (!m_runWindow || !m_showAbout) {
        error = path + ": not the solver's window plugin";
        m_runWindow = nullptr;
        m_showAbout = nullptr;
        ::dlclose(handle);
        return false;
    }
    return true;
}

int CWindowPlugin::RunWindow(int argc, char** argv, const std::string& inputName, IWindowedJob& job) const
{
    // The C string points into inputName and is valid only while that string lives unchanged.
    return m_runWindow(argc, argv, inputName.c_str(), &job);
}

void CWindowPlugin::ShowAbout(int argc, char** argv) const
{
    m_showAbout(argc, argv);
}

}  // namespace qor_solver
