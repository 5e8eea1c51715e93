// The debugger: steps a solver run and shows its variables.

#include "debugger/ui/DebuggerDlg.h"
#include "platform/Application.h"
#include "platform/GuiServices.h"
#include "platform/TestHook.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::CApplication application(argc, argv);
    platform::InstallMessageBoxSink();
    platform::CTestHook* hook = platform::CTestHook::InstallIfRequested(application);

    // The solver's command line: its path, the problem and its options.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    debugger::CDebuggerDlg dialog(arguments);
    application.SetMainWindow(&dialog, &dialog);
    if (hook)
        dialog.AddTestFields(*hook);
    if (!dialog.Start())
        return dialog.ExitCode();
    dialog.show();
    application.exec();
    return dialog.ExitCode();
}
