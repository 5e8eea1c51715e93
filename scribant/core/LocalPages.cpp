/*
 * Runs a caller's open or save on a local page, asking first when the page is read-only. After a
 * "Yes" the operation goes through Writable, which lifts the read-only mark around it; a writable
 * page goes straight to the operation.
 */
#include "scribant/core/LocalPages.h"

#include "utils/FileUtils.h"

namespace scribant {

namespace {

// The write bit comes back whatever the operation did, so a failed one
// leaves no read-only page writable.
bool Writable(const std::string& path, const std::function<bool()>& operation)
{
    // Callers come here only after finding the file read-only, so setting the mark unconditionally
    // afterwards restores what was there.
    utils::SetFileReadOnly(path, false);
    bool result = false;
    try {
        result = operation();
    } catch (...) {
        utils::SetFileReadOnly(path, true);
        throw;
    }
    utils::SetFileReadOnly(path, true);
    return result;
}

}  // namespace

bool OpenLocalPage(const std::string& path, const std::function<bool(const std::string&)>& ask,
                   const std::function<bool()>& open)
{
    if (!utils::IsFileReadOnly(path))
        return open();
    if (ask("File " + path + "\n is read only, edit anyway?"))
        return Writable(path, open);
    return open();
}

bool SaveLocalPage(const std::string& path, const std::function<bool(const std::string&)>& ask,
                   const std::function<bool()>& save)
{
    if (!utils::IsFileReadOnly(path))
        return save();
    if (!ask("File " + path + "\nis read only, save anyway?"))
        return false;
    return Writable(path, save);
}

}  // namespace scribant
