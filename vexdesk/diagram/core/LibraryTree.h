#pragma once

// The symbol-library folders offered by the Place Part window: each folder
// scanned into a tree of its subfolders and library files, ordered and
// named by the "index" files found there. No toolkit: the window merges the
// result into its tree control.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vexdesk {

// A folder or a library file of the tree.
struct LibraryTreeNode {
    std::string path;
    std::string displayName;
    // In display order; a library file has none.
    std::vector<std::unique_ptr<LibraryTreeNode>> children;
};

// One line of an "index" file: the entry it names and, after the first blank,
// its display name (empty when the line gives none).
struct LibraryIndexLine {
    std::string entry;
    std::string displayName;
};
// Lines trimmed of blanks, tabs, CR and LF at both ends; empty lines are left
// out.
std::vector<LibraryIndexLine> ParseLibraryIndex(std::string_view text);

// Folders deeper than this below a scanned top folder are not looked into.
inline constexpr int MaxLibraryFolderDepth = 64;
// The file extension of symbol libraries, matched ignoring case.
inline constexpr const char* LibraryFileExtension = "lbr";

// Builds the trees of one refresh: library display names met earlier in the
// same build (ignoring case) are shown in brackets.
class CLibraryTreeBuilder {
public:
    // The folder with its subfolders and library files; null when its subtree
    // holds no library file. Links to folders are not followed, and only
    // regular files (or links to them) count as libraries: a link pointing
    // upwards or a pipe named like a library must not hang the scan.
    std::unique_ptr<LibraryTreeNode> ScanFolder(const std::string& folder, const std::string& displayName);

private:
    std::unique_ptr<LibraryTreeNode> Scan(const std::string& folder, const std::string& displayName, int depth);
    std::unordered_set<std::string> m_namesSeen;
};

// The root's children: the diagram's folder (empty for none) first, then each
// model folder in order, a folder met before skipped; each top node is named
// by its folder path.
std::unique_ptr<LibraryTreeNode> BuildLibraryTree(const std::string& diagramFolder,
                                                  const std::vector<std::string>& modelFolders);

// The library name a tree path stands for: the file name without folder and
// extension.
std::string LibraryNameOfPath(const std::string& path);

}  // namespace vexdesk
