#include "vexdesk/edif/core/Edif110Analyser.h"

namespace vexdesk::edif {

CEdif110Analyser::CEdif110Analyser(IInputDevice& device, IEdifImportContext& context) : CEdifAnalyser(device, context)
{
}

void CEdif110Analyser::Run() { throw edif_error("not yet"); }

}  // namespace vexdesk::edif
