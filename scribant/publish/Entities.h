#pragma once

#include <string>
#include <utility>
#include <vector>

// Replacement pairs for LaTeX sources and the preamble that defines the
// commands they introduce and the marker commands of the HTML rewriting.

namespace scribant {

struct PostprocessTable;

std::string DecodeEscapes(const std::string& field);
std::string FormatZeroPadded(unsigned number);

struct PreprocessTable {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string preamble;
};

// Builds the pairs and the preamble from the lines of preprocess.txt and the
// entries of table.
PreprocessTable BuildPreprocessTable(const std::vector<std::string>& lines, const PostprocessTable& table);

// Inserts the preamble before "%replace_entities" (not at position 0) and
// applies the pairs from there on, outside comments; each pair is one sweep.
void ReplaceEntities(std::string& text, const PreprocessTable& table);

// The table of templateFolder + "/preprocess.txt" with the process-wide
// postprocess table; null when the file cannot be read. Built once for each
// text of the file and state of the postprocess table, read-only afterwards.
const PreprocessTable* LoadPreprocessTable(const std::string& templateFolder);
void ReplaceEntities(std::string& text, const std::string& templateFolder);

}  // namespace scribant
