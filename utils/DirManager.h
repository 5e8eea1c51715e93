#pragma once

#include <list>
#include <stdexcept>
#include <string>

namespace utils {

// Lists one folder's entries through a filter. Listings are sorted in byte
// order, so every walk visits entries in a fixed order. The walker never
// follows a symbolic link: a link to a folder counts as a file.
class DirManager {
public:
    class e : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    class AbstractApply {
    public:
        explicit AbstractApply(std::list<std::string>& result) : m_result(&result) {}
        virtual ~AbstractApply() = default;

        // Whether the entry at the full path belongs in the list.
        virtual bool Apply(const std::string& path) = 0;
        // Appends the bare name when Apply(folder + "/" + name) accepts it.
        void Process(const std::string& folder, const std::string& name);

    protected:
        std::list<std::string>* m_result;
    };

    // Accepts real folders (not links to them).
    class DirectoryApply : public AbstractApply {
    public:
        using AbstractApply::AbstractApply;
        bool Apply(const std::string& path) override;
    };

    // Accepts everything else, links included.
    class FileApply : public AbstractApply {
    public:
        using AbstractApply::AbstractApply;
        bool Apply(const std::string& path) override;
    };

    // Hands every entry of the folder to the filter, in the order the system
    // lists them. When the folder cannot be read: throws e with
    // "failed to scan directory " + folder + "\n" + the system's text when
    // throwOnError is set, else lists nothing.
    static void Scan(const std::string& folder, AbstractApply& filter, bool skipDots, bool throwOnError);
    // Empty the list, then fill it with bare names, sorted; "." and ".." never
    // appear.
    static void ListDirectories(std::list<std::string>& result, const std::string& folder, bool throwOnError);
    static void ListFiles(std::list<std::string>& result, const std::string& folder, bool throwOnError);
};

// The folder (the given one or one below it) that holds an entry of that
// name, searched depth-first in sorted order; empty when there is none.
std::string FindFileInTree(const std::string& folder, const std::string& name);

// The path of a file of that relative name in the folder or, depth first in
// sorted order, in one of its sub-folders; folder links are not followed.
// Each part of the name matches its exact spelling first, else the first entry
// in sorted order that differs from it only in case. An empty folder is the
// current one and "\\" separates folders as "/" does. Empty when there is none.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name);

// Deletes the files and sub-folders of the tree, going on after a failure, and
// the folder itself when removeSelf is set (only when all else went). A link
// is removed, never what it points at; a link given as the folder is removed
// with removeSelf and otherwise left (false). True when everything asked for
// went.
bool DeleteFolderTree(const std::string& folder, bool removeSelf);

}  // namespace utils
