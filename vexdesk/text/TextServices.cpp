#include "vexdesk/text/TextServices.h"

namespace vexdesk {

namespace {

CPlainTextServices& DefaultServices()
{
    static CPlainTextServices services;
    return services;
}

ITextServices*& Installed()
{
    static ITextServices* services = nullptr;
    return services;
}

}  // namespace

ITextServices* SetTextServices(ITextServices* services)
{
    ITextServices* previous = Installed();
    Installed() = services;
    return previous;
}

ITextServices& GetTextServices() { return Installed() ? *Installed() : DefaultServices(); }

}  // namespace vexdesk
