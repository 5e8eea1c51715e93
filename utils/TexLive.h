#pragma once

#include <string>
#include <vector>

// The TeX Live programs that turn a LaTeX document into its outputs on this
// machine, shared by every local LaTeX build: kind 1 PostScript (latex, then
// dvips), 2 PDF (pdflatex), 3 HTML (latex2html with PNG images into the
// folder named like the document). Each is an argument vector meant to run
// in the document's folder, without a shell; the TeX runs never start shell
// commands of the document.

namespace utils {

inline constexpr int TexLivePostScript = 1;
inline constexpr int TexLivePdf = 2;
inline constexpr int TexLiveHtml = 3;

// The programs of a kind in order; empty for an unknown kind.
std::vector<std::vector<std::string>> TexLiveCommands(int kind, const std::string& texPath);
// The output folder of HTML: the document's folder and base name.
std::string TexLiveHtmlFolder(const std::string& texPath);

}  // namespace utils
