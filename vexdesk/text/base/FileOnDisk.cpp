/*
 * Tells whether a file differs from the version a document last read or wrote, first by a stamp
 * from stat, which is cheap, then by a digest, which reads the whole file. Remember sets the
 * reference for both and drops earlier answers. Check, meant for watching, compares stamps only,
 * while Changed goes on to the bytes when the stamps agree. The two functions at the end put the
 * matching questions to the user.
 */
#include "vexdesk/text/base/FileOnDisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

namespace vexdesk {

CFileOnDisk::Stamp CFileOnDisk::Read(const std::string& path)
{
    struct stat status {};
    // A file that is missing gives the default stamp, whose time of -1 the callers take as "no
    // file".
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return {};
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
    return {static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<std::int64_t>(status.st_size), static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino)};
}

bool FileDigest(const std::string& path, std::uint64_t& digest)
{
    // Never waits on a pipe or a device: only a regular file is read.
    const utils::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    // The type is tested on the open descriptor, so it belongs to the very file read below, even
    // if the path is renamed meanwhile.
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    std::uint64_t hash = 14695981039346656037ull;
    std::vector<unsigned char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
        // A read interrupted by a signal is repeated; after other errors digest is left as it was.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            hash = (hash ^ chunk[static_cast<std::size_t>(i)]) * 1099511628211ull;
    }
    digest = hash;
    return true;
}

void CFileOnDisk::Remember(const std::string& path)
{
    m_known = Read(path);
    // Without a digest the file is compared by its stamp alone.
    m_hasDigest = m_known.time >= 0 && FileDigest(path, m_digest);
    m_declined = {};
    m_outdated = false;
}

bool CFileOnDisk::StampChanged(const std::string& path) const
{
    const Stamp now = Read(path);
    // Both stamps must be real: a file that is gone, or was never remembered, does not count as
    // changed.
    return now.time >= 0 && m_known.time >= 0 && now != m_known;
}

bool CFileOnDisk::Changed(const std::string& path) const
{
    if (StampChanged(path) || (m_outdated && Read(path).time >= 0))
        return true;
    // Reached only when the stamp gave no answer, since this reads the whole file.
    std::uint64_t digest = 0;
    return m_hasDigest && Read(path).time >= 0 && FileDigest(path, digest) && digest != m_digest;
}

bool CFileOnDisk::ChangedUnasked(const std::string& path) const
{
    return StampChanged(path) && Read(path) != m_declined;
}

void CFileOnDisk::Decline(const std::string& path)
{
    m_declined = Read(path);
}

void CFileOnDisk::Check(const std::string& path, bool edited, bool undoEdits, const std::function<bool()>& reload)
{
    // reload runs only after a Yes. On No or a failed reload the present stamp is declined, while
    // m_known stays as it was, so Changed still reports the difference before a save.
    if (ChangedUnasked(path) && (!AskReloadChangedFile(path, edited, undoEdits) || !reload()))
        Decline(path);
}

bool AskReloadChangedFile(const std::string& path, bool edited, bool undoEdits)
{
    std::string text = "File '{}' has been modified outside Morvex Shell. Do you want to reload it?";
    if (edited)
        text += undoEdits ? " Your unsaved changes are replaced; Undo brings them back."
                          : " Your unsaved changes are lost, and so is Undo.";
    utils::FormatPlaceholder(text, utils::GetBaseName(path, true));
    const unsigned int style = utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion |
                               (edited ? utils::MessageStyle::DefaultButton2 : 0u);
    return utils::ShowMessage(text, style) == utils::MessageResult::Yes;
}

bool AskReplaceChangedFile(const std::string& path)
{
    std::string text = "File '{}' has been modified outside Morvex Shell since it was read here.\n\nYes replaces "
                       "it with this window's version, and the other changes are lost. No leaves the file as it "
                       "is and saves nothing.";
    utils::FormatPlaceholder(text, utils::GetBaseName(path, true));
    return utils::ShowMessage(text, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion |
                                        utils::MessageStyle::DefaultButton2) == utils::MessageResult::Yes;
}

}  // namespace vexdesk
