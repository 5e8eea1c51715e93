#pragma once

#include <string>

// What one run of the documentation editor edits, chosen once from its
// command line.

namespace scribant {

enum class DocumentKind { Latex, WebPage };

struct StartRequest {
    DocumentKind kind = DocumentKind::Latex;
    std::string text;  // the file or address; empty for a new document
};

// The arguments after the program's name joined with blanks: the whole
// line is one file name, blanks included.
std::string JoinArguments(int argc, const char* const* argv);

// A text quoted as a whole loses its quotes; web addresses and names whose
// extension begins with "htm" (any case) are pages, everything else LaTeX.
StartRequest ChooseDocument(const std::string& commandLine);

// The name the recent-file list keeps for a document: a file's absolute
// path, which opens from any folder; a web address as it is.
std::string RecentFileName(const std::string& path);

}  // namespace scribant
