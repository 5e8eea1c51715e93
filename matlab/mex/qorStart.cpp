// qorStart: MATLAB starts a solver on a problem and keeps the connection.

#include "matlab/StartCommand.h"
#include "matlab/mex/MexGlue.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    qor_mex::RunCommand(qor_mex::DispatchStartCommand, nlhs, plhs, nrhs, prhs);
}
