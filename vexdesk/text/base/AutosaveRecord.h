#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexdesk {

// The automatic copies the program wrote, kept in a file of its own
// ($XDG_DATA_HOME/QOR/autosave/copies) so that any later start knows them:
// a file at a copy's name that is not recorded, or that changed since the
// program wrote it (by its size, time or bytes), is somebody else's and is
// never offered, written over or deleted; nor is a recorded path that is not
// at a name the program gives its copies. Every change holds a lock, so
// programs running side by side keep one record; the lock is waited for a
// second or two at most.
namespace autosaverecord {

// How a use of the record went.
enum class Access {
    Done,
    Busy,    // another program held the lock all the time waited
    Failed,  // the record or its lock could not be read or written
};

// Size and modification time (ns) of the regular file at path, not through a
// link; -1 each when there is none. What the record keeps of a copy.
std::pair<std::int64_t, std::int64_t> Stamp(const std::string& path);

// The program's own folder of copies, made with mode 0700 when missing;
// empty when it cannot be had.
std::string Folder();

// The copy at copy, just written for the document at document, as it is now.
bool Add(const std::string& copy, const std::string& document, Access* access = nullptr);
// Forgets the copy (deleted, or no longer the program's).
void Remove(const std::string& copy);
// The document's recorded copies that are still as written, newest first;
// none when the record is busy (access tells).
std::vector<std::string> Find(const std::string& document, Access* access = nullptr);
// Whether the file at copy is a copy of the document the program wrote and
// nobody changed since.
bool Holds(const std::string& copy, const std::string& document);

}  // namespace autosaverecord
}  // namespace vexdesk
