#pragma once

// The MEX side of both commands: MATLAB's arrays seen as IMexArray, results
// turned into arrays, and the one place where an error reaches MATLAB.

#include <mex.h>

#include <csignal>
// Octave keeps a Ctrl-C pending until the command returns.
#if __has_include(<octave/quit.h>)
#include <octave/quit.h>
#define MORVEX_MEX_INTERRUPT_STATE 1
#endif

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "matlab/MexArguments.h"
#include "matlab/SolverConnection.h"

namespace qor_mex {

class CMxArgument : public IMexArray {
public:
    explicit CMxArgument(const mxArray* array) : m_array(array) {}

    ArrayClass GetClass() const override
    {
        switch (mxGetClassID(m_array)) {
        case mxCHAR_CLASS: return ArrayClass::Char;
        case mxDOUBLE_CLASS: return ArrayClass::Double;
        case mxUINT32_CLASS: return ArrayClass::Uint32;
        default: return ArrayClass::Other;
        }
    }
    std::size_t GetRows() const override { return mxGetM(m_array); }
    std::size_t GetColumns() const override { return mxGetN(m_array); }
    bool IsComplex() const override { return mxIsComplex(m_array); }
    bool IsSparse() const override { return mxIsSparse(m_array); }
    bool GetString(char* buffer, std::size_t size) const override
    {
        return mxGetString(m_array, buffer, static_cast<mwSize>(size)) == 0;
    }
    const double* GetReal() const override { return mxGetPr(m_array); }
    std::uint32_t GetFirstUint32() const override { return *static_cast<const std::uint32_t*>(mxGetData(m_array)); }

private:
    const mxArray* m_array;
};

class CMexConsole : public IMexConsole {
public:
    void Print(const std::string& text) override { mexPrintf("%s", text.c_str()); }
    void Warn(const std::string& text) override { mexWarnMsgTxt(text.c_str()); }
};

inline mxArray* ToArray(const MexValue& value)
{
    if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        mxArray* array = mxCreateNumericMatrix(1, 1, mxUINT32_CLASS, mxREAL);
        *static_cast<std::uint32_t*>(mxGetData(array)) = *number;
        return array;
    }
    if (const auto* number = std::get_if<double>(&value))
        return mxCreateDoubleScalar(*number);
    if (const auto* row = std::get_if<DoubleRow>(&value)) {
        mxArray* array = mxCreateDoubleMatrix(1, static_cast<mwSize>(row->values.size()), mxREAL);
        double* data = mxGetPr(array);
        for (std::size_t i = 0; i < row->values.size(); ++i)
            data[i] = row->values[i];
        return array;
    }
    return mxCreateString(std::get<std::string>(value).c_str());
}

using Dispatch = std::vector<MexValue> (*)(int, const std::vector<const IMexArray*>&, IMexConsole&);

// MATLAB's error call does not return, so it comes only after every socket,
// file and buffer of the command has gone; the text waits in a static buffer.
inline void RunCommand(Dispatch dispatch, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    static char message[4096];
    static bool locked = false;
#ifdef MORVEX_MEX_INTERRUPT_STATE
    // A stuck solver must not hold the session: Ctrl-C ends the wait, and
    // Octave interrupts the caller once the command has returned.
    SetInterruptCheck([] { return octave_interrupt_state > 0; });
#endif
    // A solver started here is reaped by a thread that runs this file's code:
    // the file must stay loaded.
    if (!locked) {
        mexLock();
        locked = true;
    }
    bool failed = false;
    try {
        std::vector<CMxArgument> arguments;
        std::vector<const IMexArray*> views;
        for (int i = 0; i < nrhs; ++i)
            arguments.emplace_back(prhs[i]);
        for (const CMxArgument& argument : arguments)
            views.push_back(&argument);
        CMexConsole console;
        const std::vector<MexValue> results = dispatch(nlhs, views, console);
        // Without an output variable the first result still goes to ans.
        for (std::size_t i = 0; i < results.size() && i < static_cast<std::size_t>(nlhs < 1 ? 1 : nlhs); ++i)
            plhs[i] = ToArray(results[i]);
    } catch (const std::exception& error) {
        std::snprintf(message, sizeof message, "%s", error.what());
        failed = true;
    } catch (...) {
        std::snprintf(message, sizeof message, "%s", "unknown error");
        failed = true;
    }
    if (failed)
        mexErrMsgTxt(message);
}

}  // namespace qor_mex
