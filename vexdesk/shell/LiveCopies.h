#pragma once

#include <string>
#include <vector>

// The automatic copies each running vexdesk answers for, so that no other one
// offers or deletes them while it runs. An instance that has written copies
// holds a lock of its own in the hand-over folder and lists its copies in a
// file beside it. The system lets go of the lock when the process ends in any
// way, a crash too: from then on its copies are offered to whoever opens
// their files.

namespace platform {
class CDocManager;
}

namespace vexdesk {

class CLiveCopies {
public:
    // Keeps its lock and list in folder; nothing is kept with an empty one.
    explicit CLiveCopies(std::string folder);
    // The list and the lock go: what is still listed was saved or discarded,
    // or stays for a later start as a crash would leave it.
    ~CLiveCopies();
    CLiveCopies(const CLiveCopies&) = delete;
    CLiveCopies& operator=(const CLiveCopies&) = delete;

    // Replaces the list of this instance's copies; false when it cannot be
    // kept (no folder, the lock or the list cannot be written).
    bool Publish(const std::vector<std::string>& copies);
    // Whether another running instance lists any of the copies. Lists of
    // instances that have ended are removed on the way.
    bool AnyListedElsewhere(const std::vector<std::string>& copies) const;

private:
    std::string m_folder;
    int m_lockFd = -1;
    std::string m_published;
};

// The running instance's list, for the opening of documents; none: every
// copy counts as nobody's.
void SetLiveCopies(CLiveCopies* copies);
CLiveCopies* GetLiveCopies();

// Lists the copies the open documents answer for as this instance's.
void PublishOwnCopies(const platform::CDocManager& documents);
// Whether a copy recorded for the file at path is listed by another running
// instance: it is that instance's, not to be offered or deleted here.
bool CopiesLiveElsewhere(const std::string& path);

}  // namespace vexdesk
