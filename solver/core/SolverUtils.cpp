/*
 * Small numeric and text helpers: infinity tests, table lookup, random draws and line-boundary
 * searches. Both random functions advance the C library's one shared generator, so the order of
 * calls affects the values drawn. The CTextFile overloads pass the buffer's characters to the
 * pointer versions.
 */
#include "solver/core/SolverUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace qor_solver {

namespace {

constexpr int kRandomRange = 32768;

// The platform's generator may reach further than 32767; only its low part is
// used so the draws keep the range the formulas are made for.
int DrawRandom()
{
    return std::rand() % kRandomRange;
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

bool IsFinite(double v)
{
    return v != std::numeric_limits<double>::infinity() && v != -std::numeric_limits<double>::infinity();
}

bool IsFiniteComplex(double re, double im)
{
    return IsFinite(re) && IsFinite(im);
}

int FindInterval(const std::vector<double>& v, double x)
{
    const int n = static_cast<int>(v.size());
    if (n == 0 || x < v[0])
        return -1;
    if (x >= v[n - 1])
        return n;
    // Halving keeps v[lo] <= x, with x below v[hi] or hi equal to n. For {1, 2, 4, 8} and x = 5,
    // mid 2 raises lo to 2, mid 3 lowers hi to 3, and 2 is returned.
    int lo = 0;
    int hi = n;
    for (;;) {
        const int mid = (lo + hi) / 2;
        if (x == v[mid])
            return mid;
        if (x < v[mid])
            hi = mid;
        else
            lo = mid;
        if (lo >= hi - 1)
            return lo;
    }
}

double UniformRandom(double a, double b)
{
    const int k = DrawRandom();
    return a + (k * (1.0 / 32767.0)) * (b - a);
}

double NormalRandom(double mean, double sigma)
{
    double u1 = 0.0;
    double s = 0.0;
    // Polar method: points outside the unit circle are redrawn, as is the origin, where the
    // logarithm and the division below break down.
    do {
        const int k1 = DrawRandom();
        const int k2 = DrawRandom();
        u1 = 2.0 * (k1 / 32767.0) - 1.0;
        const double u2 = 2.0 * (k2 / 32767.0) - 1.0;
        s = u2 * u2 + u1 * u1;
    } while (s == 0.0 || s > 1.0);
    return mean + sigma * u1 * std::sqrt(-2.0 * std::log(s) / s);
}

std::string DetectLineEnd(std::string text)
{
    const std::size_t p = text.find_first_of("\r\n");
    if (p == std::string::npos)
        return {};
    if (p + 1 == text.size())
        return std::string(1, text[p]);
    const char next = text[p + 1];
    if (text[p] == '\r')
        return next == '\n' ? "\r\n" : "\r";
    return next == '\r' ? "\n\r" : "\n";
}

int FindLineStart(const char* data, int p)
{
    if (p == 0)
        return 0;
    // Starting before p lets a break at p belong to the line it ends. In "ab\ncd", p = 4 steps
    // back to the break at 2 and gives 3.
    int i = p - 1;
    while (i > 0 && !IsLineBreak(data[i]))
        --i;
    return IsLineBreak(data[i]) ? i + 1 : i;
}

int FindLineEnd(const char* data, int p)
{
    int i = p;
    while (data[i] != '\0' && !IsLineBreak(data[i]))
        ++i;
    return i;
}

int FindLineStart(const utils::CTextFile& file, int p)
{
    return FindLineStart(file.GetData(), p);
}

int FindLineEnd(const utils::CTextFile& file, int p)
{
    return FindLineEnd(file.GetData(), p);
}

void FreeTextBuffer(utils::CTextFile& file)
{
    std::free(file.DetachData());
}

}  // namespace qor_solver
