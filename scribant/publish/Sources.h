#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The LaTeX side of a documentation build: gathering a document and what it
// includes under flat server names, its figures, the passages for one output
// kind, the settings lines and the translation table. Texts are bytes.

namespace scribant {

struct SourceFile {
    std::string path;
    std::string text;
};

// Server name (a plain file name) to source, uploaded in this order.
using SourceFileMap = std::map<std::string, SourceFile>;

// Build settings gathered from the "%key value" lines of the sources.
struct DocumentSettings {
    std::string documentFolder;  // real path, no trailing '/'
    std::string cmdline, htmldir, stylesheet, encoding, processor, language, footer;
    std::vector<std::string> extraFiles;
    std::vector<std::string> headCommands;
    std::map<std::string, std::string> translationTable;
    // Paths a source asked for that lie outside the document's tree; never uploaded.
    std::vector<std::string> refused;
};

enum class OutputKind { PostScript = 1, Pdf = 2, Html = 3 };

// Empty path: an empty record. Throws "failed to open " + path.
SourceFile ReadSourceFile(const std::string& path);

std::string UniqueServerName(const std::string& path, const SourceFileMap& map);

bool IsInComment(const std::string& text, std::size_t pos);

// Reads path into map and follows its \input and .eps references. Includes
// and figures that resolve outside folder (or templateFolder for ccmds.tex)
// are left as written and named in refused. An include already on the chain
// of inclusion stays as written; inclusion stops 64 levels deep. A file
// included more than once (by its real path) is collected once and every
// include of it names that one copy. figures may be null. The source goes
// under serverName when one is given, else under UniqueServerName. Returns
// the server name. With includeFolder, a followed include names its copy in
// that folder ("includeFolder/name") instead of the bare server name, for a
// build that reads the copies from there.
std::string CollectSourceFiles(const std::string& folder, const std::string& path, std::vector<std::string>* figures,
                               SourceFileMap& map, const std::string& templateFolder,
                               std::vector<std::string>& refused, const std::string& serverName = {},
                               const std::string& includeFolder = {});

void FilterOutputBlocks(std::string& text, int kind);

bool ReadSettingValue(const std::string& text, const std::string& key, std::string& value);
void ReadSettingList(const std::string& text, const std::string& key, const std::string& prefix,
                     std::vector<std::string>& list);
// A %putfile or %translationTable that is absolute, holds "..", or resolves
// outside the document's folder is named in refused and not used.
void ReadDocumentSettings(const std::string& text, DocumentSettings& settings);

// Entries with '*' are replaced by their glob(3) matches, appended at the
// end; matches outside root (through ".." or a link) are dropped into refused.
void ExpandWildcards(std::vector<std::string>& list, const std::string& root, std::vector<std::string>& refused);

// A table is a short list of pairs; a larger file is refused.
inline constexpr std::uint64_t MaxTranslationTableBytes = std::uint64_t{1} << 20;

// Throws "failed to open file\n" + path + "\n" + the reason: the system's
// text, "not a regular file" or "larger than 1 MiB".
void LoadTranslationTable(std::map<std::string, std::string>& table, const std::string& path);
void ApplyTranslationTable(std::string& text, const std::map<std::string, std::string>& table);

// True when path (absolute) resolves inside root (a real path).
bool IsInsideTree(const std::string& path, const std::string& root);
// A relative name without ".." components.
bool IsPlainRelative(const std::string& name);

}  // namespace scribant
