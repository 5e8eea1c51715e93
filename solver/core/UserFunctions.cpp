// Values and slopes of the model's own functions, the coefficient and root
// forms of polynomial records, and the two-dimensional table lookup.

#include <algorithm>
#include <cmath>
#include <vector>

#include "language/Evaluate.h"
#include "language/ParseResults.h"
#include "language/Vocabulary.h"
#include "solver/core/Eigenvalues.h"
#include "solver/core/Formulation.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/Output.h"
#include "solver/core/RootLists.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

constexpr double NoLimit = 1e300;     // L, U: no limit; SL, SU: slope not given
constexpr double SmallestBase = 1e-34;  // of a power with the exponent E

// g^E with its slope factor E * g^(E-1) applied to every slope; false when the
// power fails.
bool RaiseToExponent(double e, double& g, double* slopes[], int slopeCount)
{
    if (g < SmallestBase)
        g = SmallestBase;
    const double lower = EvaluateOperation(OperatorPower, g, e - 1);
    const double power = EvaluateOperation(OperatorPower, g, e);
    if (lower == UnsetValue || power == UnsetValue)
        return false;
    for (int k = 0; k < slopeCount; ++k)
        *slopes[k] = e * lower * *slopes[k];
    g = power;
    return true;
}

// Binomial coefficients row by row, for p(x + d).
std::vector<double> ShiftArgument(const std::vector<double>& p, double d)
{
    const size_t n = p.size();
    std::vector<double> shifted(n, 0.0);
    std::vector<double> binomial(n, 0.0);  // row j of Pascal's triangle
    for (size_t j = 0; j < n; ++j) {
        for (size_t k = j; k > 0; --k)
            binomial[k] += binomial[k - 1];
        binomial[0] = 1.0;
        double power = 1.0;  // d^(j - k), k from j down to 0
        for (size_t k = j + 1; k-- > 0;) {
            shifted[k] += p[j] * binomial[k] * power;
            power *= d;
        }
    }
    return shifted;
}

std::vector<double> Multiply(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> product(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            product[i + j] += a[i] * b[j];
    return product;
}

}  // namespace

double CSolverDatabase::EvaluateFunctionRecord(int record, double x, bool slope)
{
    FunctionResult result;
    if (!FunctionRecordValues(record, x, slope, result))
        return UnsetValue;
    return slope ? result.slope : result.value;
}

// The value, and the slope where it costs nothing or is asked for: a standard
// function's slope runs code of its own, and may fail where the value does not.
bool CSolverDatabase::FunctionRecordValues(int record, double x, bool slope, FunctionResult& result)
{
    const DbFunction& f = m_functions[record];
    // Read from the table itself, as FunctionParameter and
    // ExtraParameterValue would through the value interface: this runs for
    // every device at every evaluation.
    const DbParameter* const parameters = m_parameters.data();
    const auto named = [&](int number) {
        if (number < 0 || number >= FunctionParameterCount)
            return 0.0;
        const int parameter = f.named[number];
        return parameter == -1 ? FunctionParameterTable[number].defaultValue : parameters[parameter].value;
    };
    const auto extra = [&](int j) { return parameters[f.firstExtra + j].value; };

    // A pulse holds L1 until its delay: its periodic extension starts there.
    bool beforeDelay = false;
    if (f.kind == FunctionPulse) {
        x -= named(fpTD);
        beforeDelay = x < 0;
    }
    const double period = named(fpP);
    if (period != 0 && period != NoLimit && !beforeDelay) {
        x = std::fmod(x, period);
        if (x < 0)
            x += period;
    }
    const double lower = named(fpL);
    const double upper = named(fpU);
    int side = 0;
    double over = 0.0;
    if (x < lower) {
        side = -1;
        over = x - lower;
        x = lower;
    } else if (x > upper) {
        side = 1;
        over = x - upper;
        x = upper;
    }
    const double c = named(fpC);
    const double u = c * x + named(fpD);

    double g = 0.0;
    double gSlope = 0.0;
    bool formed = true;  // gSlope is the slope (not the 0 of a slope not formed)
    const int n = f.extraCount;
    switch (f.kind) {
    case FunctionLin:
        g = u;
        gSlope = 1.0;
        break;
    case FunctionPulse: {
        const double l1 = named(fpL1);
        const double l2 = named(fpL2);
        const double rise = named(fpTR);
        const double top = named(fpTT);
        const double fall = named(fpTF);
        const double u1 = u - rise;
        const double u2 = u1 - top;
        if (beforeDelay || u <= 0) {
            g = l1;
            result.segment = 0;
        } else if (u < rise) {
            gSlope = (l2 - l1) / rise;
            g = l1 + gSlope * u;
            result.segment = 1;
        } else if (u1 < top) {
            g = l2;
            result.segment = 2;
        } else if (u2 < fall) {
            gSlope = (l1 - l2) / fall;
            g = l2 + gSlope * u2;
            result.segment = 3;
        } else {
            g = l1;
            result.segment = 4;
        }
        break;
    }
    case FunctionTab: {
        const int points = n - n % 2;  // an odd value has no partner
        if (points == 2) {
            g = extra(1);
        } else if (points > 2) {
            int i = 0;
            while (i < points && !(extra(i) >= u))
                i += 2;
            int from = i - 2;  // the segment from..from + 2
            if (i == 0)
                from = 0;
            else if (i == points)
                from = points - 4;
            result.segment = from / 2;
            const double x0 = extra(from);
            const double x1 = extra(from + 2);
            const double y0 = extra(from + 1);
            const double y1 = extra(from + 3);
            if (x1 != x0)
                gSlope = (y1 - y0) / (x1 - x0);
            else if (i == points)
                return false;  // equal last abscissae give no extension
            // Beyond the last point the line runs through the last point.
            g = i == points ? y1 + (u - x1) * gSlope : y0 + (u - x0) * gSlope;
        }
        break;
    }
    case FunctionPoly:
        for (int k = n - 1; k >= 0; --k) {
            gSlope = gSlope * u + g;
            g = g * u + extra(k);
        }
        break;
    case FunctionRoot: {
        const double gain = n > 0 ? extra(0) : 1.0;
        Complex p{1.0, 0.0};
        Complex pSlope{0.0, 0.0};
        for (int j = 1; j + 1 < n; j += 2) {
            const Complex factor = Complex{u, 0.0} - Complex{extra(j), extra(j + 1)};
            pSlope = pSlope * factor + p;
            p = p * factor;
        }
        g = gain * p.re;
        gSlope = gain * pSlope.re;
        break;
    }
    default:
        if (!IsStandardKind(f.kind)) {
            m_output->WriteMessage(20).Arg(std::string(SolverFunctionName(f.kind)));
            return false;
        }
        g = EvaluateStandardFunction(f.kind, u, 0.0);
        if (g == UnsetValue)
            return false;
        if (f.kind == FunctionAbs || f.kind == FunctionSgn)
            result.segment = u < 0.0 ? 0 : 1;
        else if (f.kind == FunctionInt)
            result.segment = static_cast<int>(std::clamp(std::floor(u), -1e6, 1e6) + 1e6);
        // Without limits and without a slope asked for, the slope is never used.
        formed = slope || lower != -NoLimit || upper != NoLimit;
        if (formed) {
            gSlope = StandardFunctionSlope(*this, f.kind, u);
            if (gSlope == UnsetValue)
                return false;
        }
        break;
    }

    double s = c * gSlope;
    const double e = named(fpE);
    if (e != 1) {
        double* slopes[] = {&s};
        if (!RaiseToExponent(e, g, slopes, 1))
            return false;
    }
    const double b = named(fpB);
    double value = named(fpA) + b * g;
    double valueSlope = b * s;
    if (side != 0) {
        const double given = named(side < 0 ? fpSL : fpSU);
        if (given != NoLimit)
            valueSlope = given;
        value = value + over * valueSlope;
    }
    result.value = value;
    result.slope = valueSlope;
    result.withSlope = formed;
    // Beyond a limit the line of SL or SU takes over: a piece of its own.
    result.segment = 3 * std::max(result.segment, 0) + side + 1;
    return true;
}

bool CSolverDatabase::RecordHasPieces(int record) const
{
    const DbFunction& f = m_functions[static_cast<std::size_t>(record)];
    if (f.kind == FunctionTab || f.kind == FunctionPulse || f.kind == FunctionAbs || f.kind == FunctionSgn ||
        f.kind == FunctionInt)
        return true;
    const auto limit = [&](int number) {
        const int parameter = f.named[number];
        return parameter != -1 && std::fabs(m_parameters[static_cast<std::size_t>(parameter)].value) != NoLimit;
    };
    return limit(fpL) || limit(fpU);
}

double CSolverDatabase::LookupTable3D(int record, double x, double y, bool slopeX, bool slopeY, int* cell)
{
    const DbFunction& f = m_functions[record];
    IValueInterface& values = static_cast<IDelayBlockInterface&>(*this);
    const auto extra = [&](int j) { return ExtraParameterValue(f, values, j); };

    int nx = 0;
    int ny = 0;
    if (m_problem != nullptr && m_problem->system != nullptr) {
        if (const FunctionRecord* item = m_problem->system->GetFunction(f.symbol)) {
            nx = std::max(item->rowLength, 0);
            ny = std::max(item->rows, 0);
        }
    }
    // Never past the record's values, whatever the item says.
    if (nx > f.extraCount)
        nx = 0;
    if (nx > 0)
        ny = std::min(ny, (f.extraCount - nx) / (nx + 1));

    const auto column = [&](int i) { return extra(i); };
    const auto row = [&](int j) { return extra(nx + j * (nx + 1)); };
    const auto table = [&](int j, int i) { return extra(nx + j * (nx + 1) + 1 + i); };

    double z = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    if (nx > 0 && ny > 0) {
        int i = 0;
        while (i < nx && !(column(i) >= x))
            ++i;
        int j = 0;
        while (j < ny && !(row(j) >= y))
            ++j;
        if (cell)
            *cell = i + (nx + 1) * j;
        const bool xOutside = i == 0 || i == nx;
        const bool yOutside = j == 0 || j == ny;
        const int edgeColumn = i == 0 ? 0 : nx - 1;
        const int edgeRow = j == 0 ? 0 : ny - 1;
        if (xOutside && yOutside) {
            z = table(edgeRow, edgeColumn);
        } else if (yOutside) {
            const double x0 = column(i - 1);
            const double z0 = table(edgeRow, i - 1);
            sx = (table(edgeRow, i) - z0) / (column(i) - x0);
            z = z0 + (x - x0) * sx;
        } else if (xOutside) {
            const double y0 = row(j - 1);
            const double z0 = table(j - 1, edgeColumn);
            sy = (table(j, edgeColumn) - z0) / (row(j) - y0);
            z = z0 + (y - y0) * sy;
        } else {
            const double x0 = column(i - 1);
            const double y0 = row(j - 1);
            const double dx = column(i) - x0;
            const double dy = row(j) - y0;
            const double z00 = table(j - 1, i - 1);
            const double z10 = table(j - 1, i);
            const double z01 = table(j, i - 1);
            const double z11 = table(j, i);
            // z = a + b x + c y + d x y through the four corners.
            const double d = (z11 - z10 - z01 + z00) / (dx * dy);
            const double bx = (z10 - z00) / dx;
            const double cy = (z01 - z00) / dy;
            sx = bx + d * (y - y0);
            sy = cy + d * (x - x0);
            z = z00 + bx * (x - x0) + cy * (y - y0) + d * (x - x0) * (y - y0);
        }
    }

    const double e = FunctionParameter(f, values, fpE);
    if (e != 1) {
        double* slopes[] = {&sx, &sy};
        if (!RaiseToExponent(e, z, slopes, 2))
            return UnsetValue;
    }
    const double b = FunctionParameter(f, values, fpB);
    if (slopeX)
        return b * sx;
    if (slopeY)
        return b * sy;
    return FunctionParameter(f, values, fpA) + b * z;
}

void CSolverDatabase::UpdateFunctionRecord(int record)
{
    const DbFunction& f = m_functions[record];
    IValueInterface& values = static_cast<IDelayBlockInterface&>(*this);
    // The slope code of a standard function is built here, between
    // evaluations, so that no evaluation grows the instruction list.
    if (IsStandardKind(f.kind))
        SlopeCodeOf(f.kind);
    if (!f.flag || f.state < 0 || (f.kind != FunctionPoly && f.kind != FunctionRoot))
        return;
    const auto named = [&](int number) { return FunctionParameter(f, values, number); };
    const int n = f.extraCount;
    double b = named(fpB);
    std::vector<double> p;
    if (f.kind == FunctionPoly) {
        for (int k = 0; k < n; ++k)
            p.push_back(ExtraParameterValue(f, values, k));
    } else {
        RootList roots;
        for (int j = 1; j + 1 < n; j += 2)
            roots.push_back({ExtraParameterValue(f, values, j), ExtraParameterValue(f, values, j + 1)});
        p = PolynomialFromRoots(roots);
        b *= n > 0 ? ExtraParameterValue(f, values, 0) : 1.0;
    }
    if (p.empty())
        p.push_back(0.0);
    const double d = named(fpD);
    if (d != 0)
        p = ShiftArgument(p, d);
    const double c = named(fpC);
    if (c != 1) {
        double power = 1.0;
        for (size_t k = 1; k < p.size(); ++k) {
            power *= c;
            p[k] *= power;
        }
    }
    if (b != 1)
        for (double& coefficient : p)
            coefficient *= b;
    p[0] += named(fpA);
    // The reserved parameters: degree + 1 of them. The low coefficients of a
    // product depend on low ones only, so each power is cut to that many
    // without changing them; a repetition past the largest order a block
    // takes is cut to that order (the formulation has reported the limit).
    const size_t reserved = static_cast<size_t>(SaturatedPolynomialOrder(f)) + 1;
    if (f.repetition >= 2) {
        const std::vector<double> base = p;
        const int repetitions = std::min(f.repetition, MaxTransferOrder + 1);
        for (int r = 1; r < repetitions; ++r) {
            p = Multiply(p, base);
            if (p.size() > reserved)
                p.resize(reserved);
        }
    }
    const size_t count = std::min(p.size(), reserved);
    for (size_t k = 0; k < count && f.state + k < m_parameters.size(); ++k)
        m_parameters[f.state + k].value = p[k];
}

void CSolverDatabase::EvaluateFunctionRecordAt(int i, std::vector<Complex>& roots, double& gain, bool eigenListing)
{
    const DbFunction& f = m_functions[i];
    IValueInterface& values = static_cast<IDelayBlockInterface&>(*this);
    const auto named = [&](int number) { return FunctionParameter(f, values, number); };
    const int n = f.extraCount;
    roots.clear();
    if (f.kind == FunctionRoot) {
        // The root form takes B as a factor and D as a shift of the roots;
        // A and C do not enter it.
        gain = (n > 0 ? ExtraParameterValue(f, values, 0) : 1.0) * named(fpB);
        const double d = named(fpD);
        for (int j = 1; j + 1 < n; j += 2)
            roots.push_back({ExtraParameterValue(f, values, j) - d, ExtraParameterValue(f, values, j + 1)});
    } else {
        // The root form of the coefficients takes A and B; C and D do not
        // enter it, unlike the coefficient form.
        std::vector<double> coefficients;
        for (int k = 0; k < n; ++k)
            coefficients.push_back(ExtraParameterValue(f, values, k));
        if (coefficients.empty())
            coefficients.push_back(0.0);
        coefficients[0] += named(fpA);
        gain = named(fpB) * coefficients.back();
        PolynomialRoots(roots, coefficients, eigenListing ? m_output : nullptr);
    }
    const int repetition = f.repetition;
    if (repetition >= 2) {
        std::vector<Complex> repeated;
        repeated.reserve(roots.size() * static_cast<size_t>(repetition));
        for (const Complex& root : roots)
            repeated.insert(repeated.end(), static_cast<size_t>(repetition), root);
        roots.swap(repeated);
        gain = std::pow(gain, repetition);
    }
}

}  // namespace qor_solver
