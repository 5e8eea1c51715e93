#pragma once

#include <string>

namespace qor_solver {

class CProgressChannel;

// The progress window lives in a plugin of its own, opened only when a
// window is shown, so that a hidden run (every optimiser and MEX
// evaluation) maps no GUI library at all.

// The job that the window's run starts once its window is up and waits for
// after its message loop has ended.
class IWindowedJob {
public:
    virtual ~IWindowedJob() = default;
    virtual void Start(CProgressChannel& channel) = 0;
    virtual int Join() = 0;
};

// The plugin's entry points, looked up by these names.
using RunWindowFunction = int (*)(int argc, char** argv, const char* inputName, IWindowedJob* job);
using ShowAboutFunction = void (*)(int argc, char** argv);
inline constexpr const char* RunWindowSymbol = "MorvexSolverRunWindow";
inline constexpr const char* ShowAboutSymbol = "MorvexSolverShowAbout";
// The plugin's file, in the folder of the solver program itself.
inline constexpr const char* WindowPluginName = "libsolverwindow.so";

// The loaded plugin; it stays loaded until the process ends, since the
// GUI libraries it maps do not unload cleanly.
class CWindowPlugin {
public:
    // Opens the plugin beside the running program; false with the reason.
    bool Load(std::string& error);
    // Opens the plugin at a path given whole.
    bool LoadFrom(const std::string& path, std::string& error);

    int RunWindow(int argc, char** argv, const std::string& inputName, IWindowedJob& job) const;
    void ShowAbout(int argc, char** argv) const;

    // The folder of the running program's own file (not of argv[0], which a
    // shell may give without any folder).
    static std::string OwnFolder();

private:
    RunWindowFunction m_runWindow = nullptr;
    ShowAboutFunction m_showAbout = nullptr;
};

}  // namespace qor_solver
