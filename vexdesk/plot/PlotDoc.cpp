#include "vexdesk/plot/PlotDoc.h"

#include "platform/UiCall.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotTableReader.h"
#include "vexdesk/plot/core/PlotVariables.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/text/TextServices.h"

#include <QObject>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

namespace vexdesk {

namespace {

void RegisterPlotDocStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {LoadingPlotText, "Loading plot:"},
        {PlotModifiedOutsideText, "File '{}' has been modified outside Morvex Shell. Do you want to reload it?"},
    };
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

// Without O_NONBLOCK a FIFO would block the open until a writer came.
bool CanOpen(const std::string& path)
{
    return utils::FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)).Get() >= 0;
}

// A plot of this same listing shown with a plot follows the reload to the
// new plot of its index (none past the end); plots of other listings move
// over unchanged.
void CarryImported(CPlots& oldPlots, CPlots& newPlots, const std::string& path)
{
    const std::size_t common = std::min(oldPlots.size(), newPlots.size());
    for (std::size_t i = 0; i < common; ++i) {
        auto& from = oldPlots[i]->imported;
        auto& to = newPlots[i]->imported;
        for (auto& entry : from) {
            if (entry && entry->path == path) {
                const bool found = entry->index >= 0 && static_cast<std::size_t>(entry->index) < newPlots.size();
                to.push_back(found ? std::make_unique<ImportedPlotRef>(false, path, entry->index,
                                                                       newPlots[static_cast<std::size_t>(entry->index)])
                                   : nullptr);
            } else {
                to.push_back(std::move(entry));
            }
        }
    }
}

struct LoadResult {
    PlotsPtr plots;
    bool cancelled = false;
};

}  // namespace

CPlotDoc::CPlotDoc() : m_receiver(std::make_unique<QObject>())
{
    RegisterPlotDocStrings();
}

CPlotDoc::~CPlotDoc()
{
    StopLoading();
}

void CPlotDoc::SetTitle(const std::string& title)
{
    CPlotDocBase::SetTitle("Plot: " + title);
}

bool CPlotDoc::OnOpenDocument(const std::string& path)
{
    if (!CanOpen(path)) {
        utils::ShowMessage("Failed to open document:\n" + path);
        return false;
    }
    StartLoading(path);
    return true;
}

void CPlotDoc::DeleteContents()
{
    StopLoading();
    CPlotDocBase::DeleteContents();
}

void CPlotDoc::StartLoading(const std::string& path)
{
    StopLoading();
    m_loadPath = path;
    m_fileTime = utils::GetFileModificationTime(path);
    m_cancel = false;
    IPlotServices* services = &GetPlotServices();
    m_progressKey = services->BeginProgress(utils::LoadStringResource(LoadingPlotText), &m_cancel);
    const std::uint64_t load = m_load = ++m_lastLoad;
    ResetViews();
    // The thread touches only its own values, the cancel flag and the
    // receiver, all of which the document keeps until it has joined it.
    m_loader = std::thread([this, path, load, services, key = m_progressKey] {
        auto result = std::make_shared<LoadResult>();
        result->plots = LoadPlotsFromFile(path, &m_cancel, [services, key](int percent) {
            services->SetProgressPos(key, percent);
        });
        result->cancelled = m_cancel.load();
        // Runs only while the receiver, and so the document, lives.
        platform::PostToUi(m_receiver.get(), [this, load, result] {
            OnPlotsLoaded(load, std::move(result->plots), result->cancelled);
        });
    });
}

void CPlotDoc::StopLoading()
{
    if (!m_loader.joinable())
        return;
    m_cancel = true;
    m_loader.join();
    m_load = 0;
    EndProgress();
}

bool CPlotDoc::Reload()
{
    StartLoading(GetPathName());
    return true;
}

void CPlotDoc::OnPlotsLoaded(std::uint64_t load, PlotsPtr plots, bool cancelled)
{
    if (load == 0 || load != m_load)
        return;
    m_load = 0;
    if (m_loader.joinable())
        m_loader.join();
    EndProgress();
    // The old plots stay; the views only stop showing a load.
    if (cancelled) {
        ResetViews();
        return;
    }
    if (plots && plots->empty())
        plots.reset();
    PlotsPtr old = TakePlots();
    if (plots && old) {
        const std::size_t common = std::min(old->size(), plots->size());
        std::vector<std::vector<unsigned>> before;
        for (std::size_t i = 0; i < common; ++i)
            before.push_back(GroupSizes(*(*old)[i]));
        CarryImported(*old, *plots, m_loadPath);
        // The windows' choices name variables by their place among all the
        // groups; groups that grew or shrank would move them onto others.
        for (platform::CViewBase* view : GetViews())
            if (auto* plotView = dynamic_cast<CPlotViewBase*>(view))
                plotView->KeepChoicesThroughReload(before, *plots);
    }
    old.reset();
    SetPlots(std::move(plots));
    if (!GetPlots()) {
        if (platform::CViewBase* view = GetTextServices().ShowDocument(doctemplate::ResultText, m_loadPath))
            if (auto* result = dynamic_cast<CResultDoc*>(view->GetDocument()))
                result->ResetCurrentAnalysis();
    }
    UpdateAllViews(nullptr, plothint::PlotsLoaded);
}

void CPlotDoc::CheckFileTime()
{
    const utils::FileTime onDisk = utils::GetFileModificationTime(GetPathName());
    if (onDisk == -1 || onDisk <= m_fileTime)
        return;
    std::string question = utils::LoadStringResource(PlotModifiedOutsideText);
    utils::FormatPlaceholder(question, utils::GetBaseName(GetPathName(), true));
    if (utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion) ==
        utils::MessageResult::Yes)
        Reload();
    else
        // Not before the file's own time: a file server's clock ahead of
        // ours would bring the question back at every check.
        m_fileTime = std::max(static_cast<utils::FileTime>(std::time(nullptr)), onDisk);
}

void CPlotDoc::HoldFileCheck()
{
    m_fileTime = static_cast<utils::FileTime>(std::time(nullptr)) + PlotFileCheckHold;
}

void CPlotDoc::EndProgress()
{
    if (m_progressKey != -1)
        GetPlotServices().EndProgress(m_progressKey);
    m_progressKey = -1;
}

}  // namespace vexdesk
