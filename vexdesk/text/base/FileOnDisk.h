#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vexdesk {

// What a document knows of its file as it last read or wrote it, to tell
// when another program changed it: the modification time, the size and the
// file's identity (a save by rename makes a new one), since a change within
// one tick of the file system's clock keeps the time; and a digest of its
// bytes, since writers that restore the time (cp -p, rsync -t, archive
// tools) keep all the rest.
class CFileOnDisk {
public:
    // The file as it is now is the document's version.
    void Remember(const std::string& path);
    // The file differs from the document's version (not when it is gone):
    // by its stamp, or else by its bytes. For the question before a save.
    bool Changed(const std::string& path) const;
    // Its stamp differs, and not to the version the user already declined
    // to read: the cheap check of a file watched all the time.
    bool ChangedUnasked(const std::string& path) const;
    // The user keeps the window's version of the file as it is now: the
    // check asks again only for a later change, a save still asks.
    void Decline(const std::string& path);
    // The window holds a version older than the file (an automatic copy
    // taken over a later change): every save asks before replacing the
    // file, until the window reads or writes it again.
    void Outdate() { m_outdated = true; }
    // When the file changed unasked: the question of AskReloadChangedFile,
    // and on Yes the reading again, which remembers the file when it works.
    // A version declined, or one that could not be read, is not asked for
    // again.
    void Check(const std::string& path, bool edited, bool undoEdits, const std::function<bool()>& reload);

private:
    struct Stamp {
        std::int64_t time = -1;
        std::int64_t size = -1;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp Read(const std::string& path);
    bool StampChanged(const std::string& path) const;

    Stamp m_known;
    bool m_hasDigest = false;
    std::uint64_t m_digest = 0;
    Stamp m_declined;
    bool m_outdated = false;
};

// FNV-1a of the bytes of the regular file at path; false when it cannot be
// read. Tells a file rewritten with its old size and time.
bool FileDigest(const std::string& path, std::uint64_t& digest);

// The question when the file changed outside: true to read it again. With
// edits, No is the default and the question tells what Yes does to them
// (undoEdits: whether Undo brings them back).
bool AskReloadChangedFile(const std::string& path, bool edited, bool undoEdits);
// The question before a save replaces a file another program changed since
// the window read it: true to replace it. No is the default.
bool AskReplaceChangedFile(const std::string& path);

}  // namespace vexdesk
