#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/FileWatchingDocument.h"
#include "utils/FileUtils.h"
#include "vexdesk/plot/PlotDocBase.h"

class QObject;

namespace vexdesk {

inline constexpr unsigned LoadingPlotText = 3091;
inline constexpr unsigned PlotModifiedOutsideText = 3255;
// A solver run holds the check for outside changes this long.
inline constexpr utils::FileTime PlotFileCheckHold = 86400;

// The plots of a result listing, read by a loader thread while the window is
// already shown. A listing without tables opens as result text instead.
//
// At most one loader runs. Its result reaches the interface thread as a
// queued call tagged with the load's number; the result of a load that was
// stopped meanwhile is dropped. Stopping sets the cancel flag, which the
// reader tests at every line, and joins the thread.
class CPlotDoc : public CPlotDocBase, public platform::IFileWatchingDocument {
public:
    CPlotDoc();
    ~CPlotDoc() override;

    // "Plot: " and the title.
    void SetTitle(const std::string& title) override;
    // Checks that the listing can be opened, then starts loading it; the
    // document shows before its plots are there.
    bool OnOpenDocument(const std::string& path) override;
    // Closing stops a running load.
    void DeleteContents() override;

    bool IsLoading() const override { return m_loader.joinable(); }
    void StartLoading(const std::string& path);
    void StopLoading();
    // Loads the document's listing again; the old plots stay until the new
    // ones arrive. Always true.
    bool Reload();
    // On the interface thread: the plots of load number `load` (null when the
    // listing held no table), or nothing when the load was cancelled.
    void OnPlotsLoaded(std::uint64_t load, PlotsPtr plots, bool cancelled);

    // Offers to reload when the listing is newer than when it was loaded (or
    // than the user's last No).
    virtual void CheckFileTime();
    // A solver run is writing the listing: no question until it reloads.
    void HoldFileCheck();
    utils::FileTime GetFileTime() const noexcept { return m_fileTime; }

    void CheckFileOnDisk() override { CheckFileTime(); }
    void OnFileChanged(const std::string&) override {}

private:
    void EndProgress();

    utils::FileTime m_fileTime = -1;
    std::string m_loadPath;
    std::thread m_loader;
    std::atomic<bool> m_cancel{false};
    // The running load's number, 0 when none runs.
    std::uint64_t m_load = 0;
    std::uint64_t m_lastLoad = 0;
    int m_progressKey = -1;
    // Receives the loaders' results on the interface thread; with the
    // document gone, Qt drops a result still on its way.
    std::unique_ptr<QObject> m_receiver;
};

}  // namespace vexdesk
