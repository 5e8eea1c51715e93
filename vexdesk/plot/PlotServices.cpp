/*
 * Holds one services pointer that is never null: setting null installs the do-nothing default,
 * which SetPlotServices in turn reports back as null.
 */
#include "vexdesk/plot/PlotServices.h"

namespace vexdesk {

namespace {

CNoPlotServices g_noServices;
IPlotServices* g_services = &g_noServices;

}  // namespace

IPlotServices* SetPlotServices(IPlotServices* services)
{
    IPlotServices* previous = g_services == &g_noServices ? nullptr : g_services;
    g_services = services ? services : &g_noServices;
    return previous;
}

IPlotServices& GetPlotServices()
{
    return *g_services;
}

}  // namespace vexdesk
