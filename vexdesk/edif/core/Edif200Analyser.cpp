#include "vexdesk/edif/core/Edif200Analyser.h"

namespace vexdesk::edif {

CEdif200Analyser::CEdif200Analyser(IInputDevice& device, IEdifImportContext& context) : CEdifAnalyser(device, context)
{
}

void CEdif200Analyser::Run() { throw edif_error("not yet"); }

std::string CEdif200Analyser::ReadName() { return {}; }
std::string CEdif200Analyser::ReadViewRef() { return {}; }
std::string CEdif200Analyser::ReadProperty() { return {}; }

}  // namespace vexdesk::edif
