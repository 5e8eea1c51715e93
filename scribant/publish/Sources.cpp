/*
 * Turns a LaTeX document and the files it includes into texts under flat names, then cuts and
 * reads those texts for a build. CollectSourceFiles runs a Collector, which calls itself for the
 * includes it follows, rewrites their names in the including text and puts the results in the
 * caller's map. The other functions work on one text at a time: FilterOutputBlocks drops passages
 * for other output kinds, ReadDocumentSettings picks up settings lines, and ApplyTranslationTable
 * replaces byte strings. File names taken from a text pass IsPlainRelative, a check of the
 * spelling, and IsInsideTree, a check of where the path leads on disk; failures go to a refused
 * list instead of stopping the work.
 */
#include "scribant/publish/Sources.h"

#include "scribant/publish/Paths.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace scribant {

namespace {

// Counts the document itself, since the chain starts with it: once 64 files are on the chain, a
// further include stays as written.
constexpr int MaxIncludeDepth = 64;

// Follows links and accepts regular files alone, so a folder named like an include counts as
// missing.
bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The state of one CollectSourceFiles call, shared by all levels of the recursion. The map, the
// figures and the refused list belong to the caller and must outlive it.
struct Collector {
    Collector(std::string folder, std::string templateFolder, std::vector<std::string>* figures,
              SourceFileMap& map, std::vector<std::string>& refused, std::string includeFolder)
        : folder(std::move(folder)), templateFolder(std::move(templateFolder)), figures(figures), map(map),
          refused(refused), includeFolder(std::move(includeFolder))
    {
        // Names from earlier calls on the same map stay reserved, so a second document cannot
        // overwrite the sources of the first.
        for (const auto& entry : map)
            taken.insert(entry.first);
    }

    std::string folder;
    std::string templateFolder;
    std::vector<std::string>* figures;
    SourceFileMap& map;
    std::vector<std::string>& refused;
    // Where the collected copies will lie, when not beside the document.
    std::string includeFolder;
    std::vector<std::string> chain;  // real paths being collected
    // A file reached again through another include (a diamond) is collected
    // once: without this, each path to it collected it anew, 2^depth times.
    std::unordered_map<std::string, std::string> collected;  // real path -> server name
    std::unordered_set<std::string> taken;                   // server names in use
    // The last number tried per file name, so that many files of one name
    // are named in linear time.
    std::unordered_map<std::string, unsigned> lastNumber;

    // UniqueServerName's answer, found without trying the numbers from 1.
    std::string TakeName(const std::string& path);
    std::string Collect(const std::string& path, const std::string& serverName = {});
};

// Reserves the name it returns. With intro.tex taken, the next file of that name becomes
// intro1.tex and the one after it intro2.tex, because lastNumber goes on from 1; a number whose
// name is already in use is skipped.
std::string Collector::TakeName(const std::string& path)
{
    const std::string name = FileNameOf(path);
    if (taken.insert(name).second)
        return name;
    const std::size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (unsigned& n = lastNumber[name];;) {
        std::string candidate = stem + std::to_string(++n) + "." + extension;
        if (taken.insert(candidate).second)
            return candidate;
    }
}

// Works in two sweeps over the text, first the includes and then the figures, copying unchanged
// stretches to out and putting new names between them. In both, pos marks the end of what has been
// copied, so every branch must append up to the point it moves pos to, or text would be lost or
// doubled.
std::string Collector::Collect(const std::string& path, const std::string& serverName)
{
    std::string name = serverName;
    if (name.empty())
        name = TakeName(path);
    else
        taken.insert(name);
    SourceFile source = ReadSourceFile(path);
    // Held before the includes are followed, so that none of them takes it.
    map[name] = {};
    const std::string real = RealPath(path);
    chain.push_back(real);
    // Entered before the includes are followed, so collected also knows files that are still in
    // progress; the chain is what tells a cycle from a finished file.
    collected.emplace(real, name);

    // Each pass copies the text once, so many includes or figures cost one sweep.
    std::string& in = source.text;
    std::string out;
    out.reserve(in.size());
    std::size_t pos = 0;
    static const std::string input = "\\input{";
    while (true) {
        const std::size_t p = in.find(input, pos);
        if (p == std::string::npos)
            break;
        if (IsInComment(in, p)) {
            out.append(in, pos, p + input.size() - pos);
            pos = p + input.size();
            continue;
        }
        const std::size_t s = p + input.size();
        // Without a closing brace the name runs to the end of the text.
        std::size_t close = in.find('}', s);
        if (close == std::string::npos)
            close = in.size();
        const std::string included = in.substr(s, close - s) + ".tex";
        std::string includedPath;
        std::string root;
        // This one name is looked up in the template folder, and so is confined to that folder
        // instead of the document's.
        if (included == "ccmds.tex") {
            includedPath = templateFolder + "/ccmds.tex";
            root = templateFolder;
        } else {
            includedPath = folder + "/" + included;
            root = folder;
        }
        const bool plain = IsPlainRelative(included);
        const bool exists = plain && FileExists(includedPath);
        bool follow = exists;
        // Existence is tested first because IsInsideTree is false for a path that does not
        // resolve. A missing include is thus left as written without being listed as refused.
        if (!plain || (exists && !IsInsideTree(includedPath, root))) {
            refused.push_back(includedPath);
            follow = false;
        }
        const std::string real = follow ? RealPath(includedPath) : std::string();
        if (follow) {
            // A file that includes itself, directly or through others, keeps that inner include as
            // written. Real paths are compared, so another spelling or a link does not hide the
            // cycle.
            for (const std::string& onChain : chain)
                if (onChain == real)
                    follow = false;
            if (chain.size() >= MaxIncludeDepth)
                follow = false;
        }
        if (!follow) {
            out.append(in, pos, close - pos);
            pos = close;
            continue;
        }
        const auto known = collected.find(real);
        // The nested call adds to collected and may rehash it, so known must not be used after
        // this line.
        const std::string serverName = known != collected.end() ? known->second : Collect(includedPath);
        // The extension goes because \input{name} was read as name.tex. For example
        // \input{parts/intro} becomes \input{intro}, or \input{intro1} if intro.tex was taken; the
        // closing brace is copied with the next stretch.
        const std::size_t dot = serverName.find_last_of('.');
        out.append(in, pos, s - pos);
        if (!includeFolder.empty())
            out += includeFolder + "/";
        out += dot == std::string::npos ? serverName : serverName.substr(0, dot);
        pos = close;
    }
    out.append(in, pos, std::string::npos);
    in.swap(out);

    // Runs on the text with its includes already rewritten. Without a figures list the .eps names
    // keep their spelling.
    if (figures) {
        out.clear();
        pos = 0;
        while (true) {
            const std::size_t p = in.find(".eps", pos);
            if (p == std::string::npos)
                break;
            if (IsInComment(in, p)) {
                out.append(in, pos, p + 4 - pos);
                pos = p + 4;
                continue;
            }
            // The name starts after the nearest '{' before it, but never
            // before text already copied.
            std::size_t start = in.rfind('{', p);
            start = start == std::string::npos ? 0 : start + 1;
            if (start < pos)
                start = pos;
            const std::string figure = utils::TranslateCharacters(in.substr(start, p + 4 - start), "\\", "/");
            const std::string figurePath = folder + "/" + figure;
            const bool plain = IsPlainRelative(figure);
            // A missing figure is no refusal: it stays as written. This has to come before the
            // IsInsideTree test, which would fail for it too.
            if (plain && !FileExists(figurePath)) {
                out.append(in, pos, p + 4 - pos);
                pos = p + 4;
                continue;
            }
            if (!plain || !IsInsideTree(figurePath, folder)) {
                refused.push_back(figurePath);
                out.append(in, pos, p + 4 - pos);
                pos = p + 4;
                continue;
            }
            // Keeps the list free of repeats across all files of the document, in order of first
            // use. Paths are compared as spelled, before the name is put in lower case.
            bool known = false;
            for (const std::string& f : *figures)
                known = known || f == figurePath;
            if (!known)
                figures->push_back(figurePath);
            out.append(in, pos, start - pos);
            // The text gets the bare name in lower case while the list keeps the path on disk:
            // {figs/Other.eps} becomes {other.eps}, and folder/figs/Other.eps is listed.
            out += utils::ToLower(FileNameOf(figurePath));
            pos = p + 4;
        }
        out.append(in, pos, std::string::npos);
        in.swap(out);
    }

    chain.pop_back();
    // Replaces the empty placeholder that held the name. The reference in points into source, so
    // it must not be used past this move.
    map[name] = std::move(source);
    return name;
}

}  // namespace

SourceFile ReadSourceFile(const std::string& path)
{
    SourceFile source;
    if (path.empty())
        return source;
    source.path = path;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error("failed to open " + path);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    // Text mode: CR LF arrives as LF.
    const std::string raw = buffer.str();
    // Only a CR directly before an LF is dropped; a lone CR stays. Later searches for "\n%begin{"
    // and "\n%end" rely on this for files with CR LF line ends.
    source.text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            source.text += raw[i];
    return source;
}

// Checks against the map alone and reserves nothing, so the caller must insert the name before
// asking again. With fig.tex and fig1.tex in the map, x/fig.tex gives fig2.tex.
std::string UniqueServerName(const std::string& path, const SourceFileMap& map)
{
    const std::string name = FileNameOf(path);
    if (!map.count(name))
        return name;
    const std::size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (unsigned n = 1;; ++n) {
        const std::string candidate = stem + std::to_string(n) + "." + extension;
        if (!map.count(candidate))
            return candidate;
    }
}

bool IsInComment(const std::string& text, std::size_t pos)
{
    if (pos >= text.size())
        return false;
    // Walks back from pos, itself included, to the start of the line. In "50\% \input{a}" the
    // percent sign has a backslash before it and is passed over, so the include is live.
    for (std::size_t i = pos + 1; i-- > 0;) {
        if (text[i] == '\n')
            return false;
        if (text[i] == '%' && (i == 0 || text[i - 1] != '\\'))
            return true;
    }
    return false;
}

// Looks at the spelling alone and compares whole components: "a/../b" fails while "a..b/c" passes.
// Links are not seen here, which is why callers add IsInsideTree for existing files.
bool IsPlainRelative(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Resolves both paths, so links and ".." are followed before comparing. The root itself is not
// inside, and neither is a path that does not exist; callers that treat missing files differently
// must test for existence first.
bool IsInsideTree(const std::string& path, const std::string& root)
{
    const std::string real = RealPath(path);
    const std::string realRoot = RealPath(root);
    if (real.empty() || realRoot.empty())
        return false;
    // The root folder already ends in its slash, so the separator test below would fail for
    // everything under it.
    if (realRoot == "/")
        return true;
    // The slash after the prefix keeps siblings out: with root /doc, the path /docs/a shares the
    // prefix but has 's' at that place.
    return real.size() > realRoot.size() && real.compare(0, realRoot.size(), realRoot) == 0 &&
           real[realRoot.size()] == '/';
}

std::string CollectSourceFiles(const std::string& folder, const std::string& path, std::vector<std::string>* figures,
                               SourceFileMap& map, const std::string& templateFolder,
                               std::vector<std::string>& refused, const std::string& serverName,
                               const std::string& includeFolder)
{
    // A new Collector per call means that files are recognised as already collected within one
    // call, not across calls.
    Collector collector(folder, templateFolder, figures, map, refused, includeFolder);
    return collector.Collect(path, serverName);
}

// Removes the body of each block whose list lacks the wanted kind and keeps the marker lines. For
// kind 3, "\n%begin{ps}\nonly in print\n%end\n" becomes "\n%begin{ps}\n%end\n".
void FilterOutputBlocks(std::string& text, int kind)
{
    const char* target = kind == 1 ? "ps" : kind == 2 ? "pdf" : kind == 3 ? "html" : "";
    static const std::string begin = "\n%begin{";
    static const std::string end = "\n%end";
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t search = 0;
    while (true) {
        const std::size_t p = text.find(begin, search);
        if (p == std::string::npos)
            break;
        const std::size_t s = p + begin.size();
        std::size_t e = s;
        while (e < text.size() && text[e] != '\0' && !std::isspace(static_cast<unsigned char>(text[e])) &&
               text[e] != '}')
            ++e;
        // A list cut off by white space, a NUL or the end of the text ends the filtering; what
        // follows is kept as it stands.
        if (e >= text.size() || text[e] != '}')
            break;
        std::vector<std::string> kinds;
        bool keep = false;
        std::size_t from = s;
        while (true) {
            std::size_t comma = text.find(',', from);
            if (comma == std::string::npos || comma > e)
                comma = e;
            // Compares whole items between commas, so "{ps,pdf}" is kept for kinds 1 and 2 and
            // dropped for 3.
            keep = keep || text.compare(from, comma - from, target) == 0;
            if (comma == e)
                break;
            from = comma + 1;
        }
        if (!keep) {
            std::size_t lineEnd = text.find_first_of("\r\n", e);
            if (lineEnd == std::string::npos)
                lineEnd = text.size();
            std::size_t body = lineEnd;
            // Steps over one line break: a single CR or LF, or a pair of the two. Two equal
            // characters are two breaks, and the second belongs to the body.
            if (body < text.size()) {
                const char first = text[body++];
                if (body < text.size() && (text[body] == '\r' || text[body] == '\n') && text[body] != first)
                    ++body;
            }
            // A block whose "%end" line follows its "%begin" line directly ends there.
            std::size_t stop;
            // The newline before "%end" is the one just stepped over, so a search from body would
            // miss it and run on to the end of a later block, taking the text between with it.
            if (body < text.size() && text.compare(body, 4, "%end") == 0 && body > 0 && text[body - 1] == '\n')
                stop = body - 1;
            else
                stop = text.find(end, body);
            if (stop == std::string::npos)
                break;
            if (stop + 1 > body) {
                out.append(text, copied, body - copied);
                copied = stop + 1;
            }
            // Nothing of the removed body is searched again.
            search = stop;
            continue;
        }
        // Resumes inside a kept block, so blocks within it are filtered as well.
        search = s;
    }
    if (copied == 0)
        return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

// Takes the first occurrence, up to the end of its line: "%cmdline -split 3" yields "-split 3".
// When the key is missing, value keeps what it had, so callers can preset it.
bool ReadSettingValue(const std::string& text, const std::string& key, std::string& value)
{
    const std::string marker = "%" + key + " ";
    const std::size_t p = text.find(marker);
    if (p == std::string::npos)
        return false;
    const std::size_t s = p + marker.size();
    std::size_t e = text.find_first_of("\r\n", s);
    if (e == std::string::npos)
        e = text.size();
    value = text.substr(s, e - s);
    return true;
}

void ReadSettingList(const std::string& text, const std::string& key, const std::string& prefix,
                     std::vector<std::string>& list)
{
    const std::string marker = "%" + key + " ";
    std::size_t from = 0;
    while (true) {
        const std::size_t p = text.find(marker, from);
        if (p == std::string::npos)
            return;
        const std::size_t s = p + marker.size();
        std::size_t e = text.find_first_of("\r\n", s);
        if (e == std::string::npos)
            e = text.size();
        list.push_back(prefix + text.substr(s, e - s));
        from = s;
    }
}

// Meant to be called for one source after another with the same settings: single values are
// overwritten by later sources, lists grow. documentFolder must be set before the first call,
// since paths are built on it.
void ReadDocumentSettings(const std::string& text, DocumentSettings& settings)
{
    ReadSettingValue(text, "cmdline", settings.cmdline);
    ReadSettingValue(text, "htmldir", settings.htmldir);
    ReadSettingValue(text, "stylesheet", settings.stylesheet);
    ReadSettingValue(text, "encoding", settings.encoding);
    ReadSettingValue(text, "processor", settings.processor);
    ReadSettingValue(text, "language", settings.language);
    ReadSettingValue(text, "footer", settings.footer);

    std::vector<std::string> putfiles;
    ReadSettingList(text, "putfile", "", putfiles);
    std::vector<std::string> accepted;
    for (const std::string& name : putfiles) {
        const std::string path = settings.documentFolder + "/" + name;
        // Wildcard entries are checked match by match; a missing file is
        // reported by the upload.
        const bool wildcard = name.find('*') != std::string::npos;
        // A pattern with '*' need not name an existing file, so it is checked here for its
        // spelling and in ExpandWildcards for where its matches lead.
        if (!IsPlainRelative(name) || (!wildcard && ::access(path.c_str(), F_OK) == 0 && !IsInsideTree(path, settings.documentFolder)))
            settings.refused.push_back(path);
        else
            accepted.push_back(path);
    }
    settings.extraFiles.insert(settings.extraFiles.end(), accepted.begin(), accepted.end());
    ReadSettingList(text, "headcmd", "", settings.headCommands);
    ExpandWildcards(settings.extraFiles, settings.documentFolder, settings.refused);

    // Its pairs go into the uploaded sources, so it is confined like them.
    std::string table;
    if (ReadSettingValue(text, "translationTable", table) && !table.empty()) {
        // An absolute name is kept whole just so that refused shows it as written; IsPlainRelative
        // turns it down below. A relative table that is missing passes and makes
        // LoadTranslationTable throw.
        const std::string path = table[0] == '/' ? table : settings.documentFolder + "/" + table;
        if (!IsPlainRelative(table) ||
            (::access(path.c_str(), F_OK) == 0 && !IsInsideTree(path, settings.documentFolder)))
            settings.refused.push_back(path);
        else
            LoadTranslationTable(settings.translationTable, path);
    }
}

// Entries without '*' keep their order and come first. A pattern that matches nothing disappears
// from the list without a report.
void ExpandWildcards(std::vector<std::string>& list, const std::string& root, std::vector<std::string>& refused)
{
    std::vector<std::string> kept;
    std::vector<std::string> matches;
    for (const std::string& entry : list) {
        if (entry.find('*') == std::string::npos) {
            kept.push_back(entry);
            continue;
        }
        glob_t found{};
        if (::glob(entry.c_str(), 0, nullptr, &found) == 0) {
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                const std::string match = found.gl_pathv[i];
                if (IsInsideTree(match, root))
                    matches.push_back(match);
                else
                    refused.push_back(match);
            }
        }
        ::globfree(&found);
    }
    kept.insert(kept.end(), matches.begin(), matches.end());
    list.swap(kept);
}

// Splits a line at its first blank, so "a b c" maps "a" to "b c"; lines without a blank are
// skipped. The table is not cleared, and a repeated key takes the later value.
void LoadTranslationTable(std::map<std::string, std::string>& table, const std::string& path)
{
    std::string text;
    if (const utils::FileCheck read = utils::ReadRegularFile(path, MaxTranslationTableBytes, text); !read)
        throw std::runtime_error("failed to open file\n" + path + "\n" + read.reason);
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        table[line.substr(0, blank)] = line.substr(blank + 1);
    }
}

// Replaces the longest key at each position and never looks at replaced text again. With "a" to
// "1" and "ab" to "2", "abac" becomes "21c".
void ApplyTranslationTable(std::string& text, const std::map<std::string, std::string>& table)
{
    if (table.empty())
        return;
    // A trie over all keys: at each position the walk finds the longest key
    // that starts there; the walk is bounded by the longest key.
    struct Node {
        std::map<unsigned char, int> next;
        // Null for a node that is merely a prefix of longer keys. Otherwise it points into the
        // caller's table, which must stay unchanged during the call.
        const std::string* value = nullptr;
    };
    std::vector<Node> nodes(1);
    for (const auto& [key, value] : table) {
        if (key.empty())
            continue;
        int n = 0;
        for (unsigned char c : key) {
            auto it = nodes[n].next.find(c);
            if (it == nodes[n].next.end()) {
                // Growing the vector can move all nodes, so links are indices, and nodes[n] is
                // looked up afresh afterwards.
                nodes.emplace_back();
                it = nodes[n].next.emplace(c, static_cast<int>(nodes.size()) - 1).first;
            }
            n = it->second;
        }
        nodes[n].value = &value;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        int n = 0;
        const std::string* best = nullptr;
        std::size_t bestLength = 0;
        for (std::size_t j = i; j < text.size(); ++j) {
            auto it = nodes[n].next.find(static_cast<unsigned char>(text[j]));
            if (it == nodes[n].next.end())
                break;
            n = it->second;
            // Remembers the last complete key but walks on, so a longer key can win and a failed
            // longer walk falls back to the shorter one.
            if (nodes[n].value) {
                best = nodes[n].value;
                bestLength = j + 1 - i;
            }
        }
        if (best) {
            out += *best;
            i += bestLength;
        } else {
            out += text[i++];
        }
    }
    text.swap(out);
}

}  // namespace scribant
