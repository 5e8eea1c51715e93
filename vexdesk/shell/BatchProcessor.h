#pragma once

#include "platform/Dialog.h"
#include "vexdesk/shell/BatchJobs.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexdesk {

class CTreeListCtrl;
class CTreeListItem;

inline constexpr int IDD_BATCH_PROCESSOR = 304;
inline constexpr int IDC_BATCH_TEX = 1228;
inline constexpr int IDC_BATCH_FOLDER = 1138;
inline constexpr int IDC_BATCH_BROWSE = 1037;
inline constexpr int IDC_BATCH_LIST = 1188;
inline constexpr int IDC_BATCH_START = 1250;

// The profile section of the dialog: "type", "start" and "jobs".
inline constexpr const char* kBatchProcessorKey = "Layout\\Dialogs\\BatchProcessor";

// Batch Processing: converts the documentation of every problem and
// submodel text below a folder, a bounded number at a time, and lists what
// it did. Rows keep the walk's order.
class CBatchProcessor : public platform::CDialog {
    Q_OBJECT
public:
    struct Environment {
        // Starts the conversion of the document; done(failure text, empty
        // when it succeeded) runs later on the interface thread, never inside
        // the call.
        std::function<void(int mode, const std::string& path, std::function<void(const std::string&)> done)> convert;
        // Documents handled so far of all; (0, 0) when the run ends.
        std::function<void(std::size_t handled, std::size_t total)> progress;
        // Conversions at once.
        int limit = 1;
    };

    CBatchProcessor(Environment environment, QWidget* parent = nullptr);
    ~CBatchProcessor() override;

    int mode = 0;
    std::string folder;

    bool IsRunning() const;
    CTreeListCtrl* List() const { return m_list; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnButton(int id) override;
    // Enter starts or stops, as the default button does.
    void OnOK() override;
    // Closing stops the run; conversions already started end on their own.
    void OnCancel() override;

private:
    void OnStartStop();
    void OnBrowseFolder();
    void SetRow(std::size_t index, const std::string& action);
    void OnRunEnded();

    Environment m_env;
    CTreeListCtrl* m_list = nullptr;
    std::vector<SBatchJob> m_jobs;
    std::vector<CTreeListItem*> m_rows;
    std::unique_ptr<CBatchRun> m_run;
    // Completions of an earlier run, or of one whose dialog closed, are
    // dropped.
    int m_generation = 0;
    std::size_t m_failures = 0;
    std::string m_firstFailure;
};

// The batch command's dialog: the mode from the profile, the start folder
// given or else the profile's (the data folder by default); both stored back
// afterwards. The conversions at once come from the profile's "jobs".
void RunBatchProcessor(QWidget* parent, CBatchProcessor::Environment environment, const std::string& startFolder);

}  // namespace vexdesk
