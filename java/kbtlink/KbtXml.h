#pragma once

#include <string>

#include "language/TextPosition.h"

class CSystemInfo;
class CProblemInfo;

// The XML descriptions of parse results that the Java client reads: no
// declaration, no blanks or line breaks between elements, attributes in a
// fixed order. Every value is escaped; names of the language have nothing to
// escape and come out unchanged.
namespace kbtlink {

// "&" first, then double quote, "<" and ">"; apostrophes, tabs and line
// breaks stay; other control characters, which XML 1.0 cannot hold, become
// U+FFFD.
std::string EscapeXml(const std::string& text);
// '<element from="a" to="b" />' for a set range (from not -1), else nothing.
std::string FormatTextRange(const TextPosition& range, const char* element);
std::string WriteSystemXml(const CSystemInfo& system);
std::string WriteProblemXml(const CProblemInfo& problem);

// The description of the file parsed as a problem.
std::string BuildProblemInfo(const std::string& path);
// The description of the file parsed as the system of that name.
std::string BuildSubmodelInfo(const std::string& path, const std::string& name);
// The submodel files the file uses, each once (names ignoring case): those
// the parse resolves and the lookup finds, from the file's folder on.
std::string GetUsedSubmodels(const std::string& path);

}  // namespace kbtlink
