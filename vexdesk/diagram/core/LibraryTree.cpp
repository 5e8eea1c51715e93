/*
 * Turns folders on disk into a tree of symbol libraries. BuildLibraryTree trims the folder list,
 * skips repeats and hands each folder to one builder, which lists and sorts it, lets its index
 * file reorder and rename entries, and goes down into subfolders. Branches without a library are
 * dropped on the way back up. The builder remembers the library names shown so far, so the order
 * of scanning decides which of two equal names gets brackets.
 */
#include "vexdesk/diagram/core/LibraryTree.h"

#include "utils/StringUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

namespace vexdesk {

namespace fs = std::filesystem;

namespace {

// An index file larger than this is a mistake, not a list of entries.
constexpr std::uintmax_t kLibraryIndexMaxBytes = 1u << 20;

// A subfolder when folder is set, otherwise a library file. The name keeps its extension, which
// index lines must give too.
struct LibraryFolderEntry {
    std::string name;
    bool folder = false;
};

bool LibraryTreeHasExtension(const std::string& name)
{
    const std::string extension = LibraryFileExtension;
    // The length test comes first, as the index would wrap on a short name. It also asks for
    // something before the dot: .lbr alone is no library, a.LBR is.
    return name.size() > extension.size() + 1 && name[name.size() - extension.size() - 1] == '.' &&
           utils::EqualsNoCase(name.substr(name.size() - extension.size()), extension);
}

// Subfolders (not links to them) and library files that are regular files or
// links to such.
std::vector<LibraryFolderEntry> ListLibraryFolder(const std::string& folder, bool withSubfolders)
{
    std::vector<LibraryFolderEntry> entries;
    std::error_code error;
    // A folder that cannot be opened gives no entries, and a failure midway ends the loop with
    // those found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        // The status of the entry itself, not of its target, so a link to a folder is not taken
        // for a folder. The check of target below drops it even when it is named like a library.
        const fs::file_status own = it->symlink_status(ignored);
        std::string name = it->path().filename().string();
        if (fs::is_directory(own)) {
            if (withSubfolders)
                entries.push_back({std::move(name), true});
            continue;
        }
        if (!LibraryTreeHasExtension(name))
            continue;
        const fs::file_status target = fs::is_symlink(own) ? it->status(ignored) : own;
        if (fs::is_regular_file(target))
            entries.push_back({std::move(name), false});
    }
    return entries;
}

std::string ReadLibraryIndexFile(const std::string& path)
{
    std::error_code error;
    // Checked before opening, as opening a pipe could block. A missing or oversized file reads as
    // empty text, which Scan treats as no index.
    if (!fs::is_regular_file(path, error))
        return {};
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kLibraryIndexMaxBytes)
        return {};
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string JoinLibraryPath(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::vector<LibraryIndexLine> ParseLibraryIndex(std::string_view text)
{
    std::vector<LibraryIndexLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = utils::Trim(std::string(text.substr(start, end - start)), " \t\r\n");
        start = end + 1;
        if (line.empty())
            continue;
        // Only the first blank splits: power.lbr Power parts gives the entry power.lbr and the
        // name Power parts.
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            lines.push_back({line, {}});
        else
            lines.push_back({line.substr(0, blank), line.substr(blank + 1)});
    }
    return lines;
}

std::unique_ptr<LibraryTreeNode> CLibraryTreeBuilder::ScanFolder(const std::string& folder,
                                                                 const std::string& displayName)
{
    return Scan(folder, displayName, 0);
}

std::unique_ptr<LibraryTreeNode> CLibraryTreeBuilder::Scan(const std::string& folder, const std::string& displayName,
                                                           int depth)
{
    // At the depth limit subfolders are not listed, but the folder still shows its own libraries.
    std::vector<LibraryFolderEntry> entries = ListLibraryFolder(folder, depth < MaxLibraryFolderDepth);
    if (entries.empty())
        return nullptr;
    // Exact order first, so that names equal but for case keep one order on
    // every run.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return utils::LessNoCase(a.name, b.name); });

    // The entries the index names come first, in its order; the others keep
    // their sorted order after them.
    std::unordered_map<std::string, std::string> displayNames;
    const std::vector<LibraryIndexLine> index = ParseLibraryIndex(ReadLibraryIndexFile(JoinLibraryPath(folder, "index")));
    if (!index.empty()) {
        std::unordered_map<std::string, std::size_t> positions;
        for (std::size_t i = 0; i < entries.size(); ++i)
            positions.emplace(entries[i].name, i);
        std::vector<bool> named(entries.size(), false);
        std::vector<LibraryFolderEntry> ordered;
        ordered.reserve(entries.size());
        // With a, b, c on disk and an index of c, x, a the order becomes c, a, b. An entry named
        // twice keeps the place of its first line but takes the last display name given.
        for (const LibraryIndexLine& line : index) {
            if (!line.displayName.empty())
                displayNames[utils::ToLower(line.entry)] = line.displayName;
            const auto found = positions.find(line.entry);
            if (found != positions.end() && !named[found->second]) {
                named[found->second] = true;
                ordered.push_back(entries[found->second]);
            }
        }
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!named[i])
                ordered.push_back(std::move(entries[i]));
        entries = std::move(ordered);
    }

    auto node = std::make_unique<LibraryTreeNode>();
    node->path = folder;
    node->displayName = displayName;
    for (const LibraryFolderEntry& entry : entries) {
        const std::string path = JoinLibraryPath(folder, entry.name);
        const auto named = displayNames.find(utils::ToLower(entry.name));
        std::string shown = named != displayNames.end() ? named->second : entry.name;
        if (entry.folder) {
            // Scanned at its place in the order, so its libraries claim their names before the
            // entries that follow.
            if (std::unique_ptr<LibraryTreeNode> child = Scan(path, shown, depth + 1))
                node->children.push_back(std::move(child));
            continue;
        }
        // Without another name from the index the extension and its dot go: power.lbr is shown as
        // power.
        if (shown == entry.name)
            shown = entry.name.substr(0, entry.name.size() - std::string(LibraryFileExtension).size() - 1);
        // The plain name is stored, not the bracketed one, so a third power also shows as [power].
        // The path still tells them apart.
        if (!m_namesSeen.insert(utils::ToLower(shown)).second)
            shown = "[" + shown + "]";
        auto library = std::make_unique<LibraryTreeNode>();
        library->path = path;
        library->displayName = std::move(shown);
        node->children.push_back(std::move(library));
    }
    // Reached when the entries were all folders without libraries; the parent then leaves this one
    // out too.
    if (node->children.empty())
        return nullptr;
    return node;
}

std::unique_ptr<LibraryTreeNode> BuildLibraryTree(const std::string& diagramFolder,
                                                  const std::vector<std::string>& modelFolders)
{
    auto root = std::make_unique<LibraryTreeNode>();
    // One builder serves all folders, so a name repeated in another folder is bracketed as well.
    CLibraryTreeBuilder builder;
    std::vector<std::string> visited;
    std::vector<std::string> folders;
    folders.reserve(modelFolders.size() + 1);
    folders.push_back(diagramFolder);
    folders.insert(folders.end(), modelFolders.begin(), modelFolders.end());
    for (std::string folder : folders) {
        // "/a/b/" and "/a/b" are one folder.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // Paths are compared as text after the trim. A diagram folder that is also a model folder
        // shows once, at the top.
        if (folder.empty() || std::find(visited.begin(), visited.end(), folder) != visited.end())
            continue;
        visited.push_back(folder);
        if (std::unique_ptr<LibraryTreeNode> node = builder.ScanFolder(folder, folder))
            root->children.push_back(std::move(node));
    }
    return root;
}

std::string LibraryNameOfPath(const std::string& path)
{
    // Works from the path, so display names from an index and brackets have no effect.
    return utils::GetBaseName(path, false);
}

}  // namespace vexdesk
