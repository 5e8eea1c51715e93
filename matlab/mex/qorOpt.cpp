// qorOpt: MATLAB drives an optimisation through a solver's command channel.

#include "matlab/OptCommand.h"
#include "matlab/mex/MexGlue.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    qor_mex::RunCommand(qor_mex::DispatchOptCommand, nlhs, plhs, nrhs, prhs);
}
