#include "vexdesk/text/base/FileOnDisk.h"

#include <sys/stat.h>

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

namespace vexdesk {

CFileOnDisk::Stamp CFileOnDisk::Read(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return {};
    return {static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<std::int64_t>(status.st_size), static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino)};
}

void CFileOnDisk::Remember(const std::string& path)
{
    m_known = Read(path);
    m_declined = {};
}

bool CFileOnDisk::Changed(const std::string& path) const
{
    const Stamp now = Read(path);
    return now.time >= 0 && m_known.time >= 0 && now != m_known;
}

bool CFileOnDisk::ChangedUnasked(const std::string& path) const
{
    return Changed(path) && Read(path) != m_declined;
}

void CFileOnDisk::Decline(const std::string& path)
{
    m_declined = Read(path);
}

void CFileOnDisk::Check(const std::string& path, bool edited, bool undoEdits, const std::function<bool()>& reload)
{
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
