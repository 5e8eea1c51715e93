// scribant: edits LaTeX documentation and the web pages of the
// documentation server.

#include "platform/GuiServices.h"
#include "platform/Icons.h"
#include "platform/TestHook.h"
#include "scribant/core/StartDocument.h"
#include "scribant/ui/ScribantApp.h"

// The application object comes first, as the test hook is installed on it. The hook is null unless
// requested, and its verbs are added before InitInstance opens the document; a failure there ends
// with 1.
int main(int argc, char** argv)
{
    scribant::CScribantApp application(argc, argv);
    platform::InstallMessageBoxSink();
    platform::InstallFileDialogs();
    platform::UseIconTheme();
    platform::CTestHook* hook = platform::CTestHook::InstallIfRequested(application);
    if (hook)
        application.AddTestVerbs(*hook);
    if (!application.InitInstance(scribant::JoinArguments(argc, argv)))
        return 1;
    return application.exec();
}
