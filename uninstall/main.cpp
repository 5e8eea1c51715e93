// The uninstaller: asks once, in a dialog or on the terminal, then removes
// the installation vexdesk recorded.
//   uninstall [--yes] [--dry-run]
#include "uninstall/core/Uninstaller.h"
#include "uninstall/ui/UninstallDlg.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    bool yes = false;
    bool dryRun = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--yes") == 0) {
            yes = true;
        } else if (std::strcmp(argv[i], "--dry-run") == 0) {
            dryRun = true;
        } else {
            std::cerr << "usage: uninstall [--yes] [--dry-run]\n";
            return 2;
        }
    }
    // With a display the question is the dialog; --yes and --dry-run need none.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!yes && !dryRun && ((x11 && *x11) || (wayland && *wayland)))
        return uninstall::RunWithDialog(argc, argv);
    uninstall::Plan plan;
    try {
        plan = uninstall::MakePlan(uninstall::GetInstallFolder());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (dryRun) {
        std::cout << uninstall::FormatPlan(plan);
        return 0;
    }
    if (!yes) {
        std::cout << uninstall::ConfirmationText(plan) << " [y/N] " << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes")
            return 0;
    }
    const uninstall::Result result = uninstall::Execute(plan);
    std::cout << uninstall::FormatKept(result) << std::flush;
    std::cerr << uninstall::FormatResult(result);
    return uninstall::ExitStatus(result);
}
