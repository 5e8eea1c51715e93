#pragma once

#include <string>
#include <vector>

#include "utils/TextFile.h"

namespace qor_solver {

// An infinite result is an error of the computation; NaN is deliberately not
// caught here (it propagates and is reported where it is used).
bool IsFinite(double v);
bool IsFiniteComplex(double re, double im);

// Index i with v[i] <= x < v[i+1] in an ascending table; an exact hit gives the
// index of the equal element. -1 below the table (or for an empty table), n at
// or above its last value.
int FindInterval(const std::vector<double>& v, double x);

// Both draw from the C library's generator, which the solver never seeds, so
// every run draws the same sequence. Draws are cut to 0 .. 32767.
double UniformRandom(double a, double b);
double NormalRandom(double mean, double sigma);

// The line-end sequence of a text ("\r\n", "\n\r", "\r" or "\n") taken from
// its first CR or LF; empty when the text has none.
std::string DetectLineEnd(std::string text);

// Position of the first character of the line of a NUL-terminated text that
// contains p.
int FindLineStart(const char* data, int p);
// Position of the CR, LF or terminating NUL that ends the line containing p.
int FindLineEnd(const char* data, int p);

// The same over a text buffer's characters.
int FindLineStart(const utils::CTextFile& file, int p);
int FindLineEnd(const utils::CTextFile& file, int p);

// Frees a text buffer's characters once they are no longer needed; the
// buffer holds no text afterwards.
void FreeTextBuffer(utils::CTextFile& file);

}  // namespace qor_solver
