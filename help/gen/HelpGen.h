#pragma once

// Builds the help folder of the program: copies the written books and adds
// the pages made from what the code itself knows (the language's words, the
// message tables, the example files), so help and program cannot drift.

#include <filesystem>
#include <string>
#include <vector>

namespace helpgen {

// One word of the glossary with the id of its entry.
struct GlossaryWord {
    std::string group;  // the heading it stands under
    std::string word;
    std::string anchor;
    std::string description;
};

// Every word of the language's vocabulary tables, in table order. Throws
// std::logic_error when a word has no description, so a new word cannot
// reach the program without its entry.
std::vector<GlossaryWord> VocabularyWords();

// The anchor of a word in a group: "<prefix>-<word>", characters other than
// letters and digits written as "_<hex>".
std::string WordAnchor(const std::string& prefix, const std::string& word);

struct ExampleFile {
    std::string name;   // "rc_lowpass.prb"
    std::string title;  // the title line, or the first documentation line
    std::string text;
    std::string note;   // what to look at, from the notes file; may be empty
};

// The named files of the examples folder (what a run left beside them is no
// example), sorted by name; notes come from a file of "name: text" lines.
std::vector<ExampleFile> ReadExamples(const std::filesystem::path& folder, const std::vector<std::string>& names,
                                      const std::filesystem::path& notesFile);
// The page of one example and its file name in the book.
std::string ExamplePageName(const std::string& fileName);

std::string EscapeHtml(const std::string& text);

// Copies the books from source to target, replacing "<!--books-->" in each
// page by the line of links to every book, and writes the generated pages:
// glossary/index.html, solver/messages.html, examples/index.html and one
// page per example named in exampleNames. Returns false with the reason when
// something cannot be read or written.
bool BuildHelp(const std::filesystem::path& source, const std::filesystem::path& examples,
               const std::vector<std::string>& exampleNames, const std::filesystem::path& target,
               std::string& error);

}  // namespace helpgen
