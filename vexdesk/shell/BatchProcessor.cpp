/*
 * Runs a dialog that converts the documents below a chosen folder and shows one row per document.
 * Start reads the controls, collects the jobs and hands them to a CBatchRun, whose callbacks come
 * back here to start conversions, update rows and report progress. Completions arrive later, so
 * they carry the generation number of their run and are dropped when it no longer matches. The
 * same button stops a run, which then ends when its active conversions have reported. Mode and
 * folder are kept in the settings between uses.
 */
#include "vexdesk/shell/BatchProcessor.h"

#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/ui/DialogHelpers.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vexdesk {

namespace {

constexpr int kModes = 4;

platform::DialogTemplate BatchTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate t{IDD_BATCH_PROCESSOR, "Batch Processing", {}};
    t.useCoordinates = true;
    t.width = 300;
    t.height = 230;
    // The four radio buttons have consecutive ids in mode order, so IDC_BATCH_TEX + 3 is mode 3,
    // HTML. DoDataExchange relies on this.
    t.items = {
        {-1, ControlKind::GroupBox, "Convert", 7, 7, 228, 36},
        {IDC_BATCH_TEX, ControlKind::RadioButton, "&Tex documents", 14, 17, 100, 10, true},
        {IDC_BATCH_TEX + 1, ControlKind::RadioButton, "&Postscript documents", 124, 17, 105, 10},
        {IDC_BATCH_TEX + 2, ControlKind::RadioButton, "P&DF documents", 14, 29, 100, 10},
        {IDC_BATCH_TEX + 3, ControlKind::RadioButton, "&HTML documents", 124, 29, 105, 10},
        {-1, ControlKind::Label, "&Folder", 7, 50, 60, 8, true},
        {IDC_BATCH_FOLDER, ControlKind::Edit, "", 7, 60, 208, 13},
        {IDC_BATCH_BROWSE, ControlKind::Button, "...", 218, 60, 17, 13},
        {IDC_BATCH_LIST, ControlKind::Placeholder, "", 7, 80, 228, 143},
        {IDC_BATCH_START, ControlKind::DefaultButton, "Start", 243, 7, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 243, 24, 50, 14},
    };
    return t;
}

}  // namespace

CBatchProcessor::CBatchProcessor(Environment environment, QWidget* parent)
    : platform::CDialog(BatchTemplate(), parent), m_env(std::move(environment))
{
}

// The base classes are destroyed after this body, so the guarded pointer may still be set here;
// the changed generation already turns late completions away.
CBatchProcessor::~CBatchProcessor() { ++m_generation; }

bool CBatchProcessor::IsRunning() const { return m_run && m_run->IsRunning(); }

bool CBatchProcessor::OnInitDialog()
{
    m_list = new CTreeListCtrl(this);
    // The placeholder gives the list its place, so it is looked up before ReplaceControl puts the
    // list under the same id.
    m_list->CreateFromPlaceholder(GetDlgItem(IDC_BATCH_LIST), TLS_HEADER, "Layout\\HeaderTabs\\BatchProcessor");
    ReplaceControl(IDC_BATCH_LIST, m_list);
    m_list->AddColumnRelative("File", 0.6);
    m_list->AddColumnRelative("Action", 0);
    return platform::CDialog::OnInitDialog();
}

void CBatchProcessor::DoDataExchange(platform::CDataExchange& dx)
{
    // Maps one integer to four buttons: when loading, the button whose index equals mode is
    // checked; when saving, the checked one sets mode. With none checked, mode keeps its value.
    for (int index = 0; index < kModes; ++index) {
        bool on = mode == index;
        platform::DDX_Check(dx, IDC_BATCH_TEX + index, on);
        if (dx.IsSaving() && on)
            mode = index;
    }
    platform::DDX_Text(dx, IDC_BATCH_FOLDER, folder);
}

void CBatchProcessor::OnButton(int id)
{
    if (id == IDC_BATCH_START)
        OnStartStop();
    else if (id == IDC_BATCH_BROWSE)
        OnBrowseFolder();
    else
        platform::CDialog::OnButton(id);
}

void CBatchProcessor::OnOK() { OnStartStop(); }

void CBatchProcessor::OnCancel()
{
    if (m_run)
        m_run->Stop();
    // Raised after Stop, because Stop may end the run at once and queue OnRunEnded under the old
    // number. That call is then dropped, so a closed dialog shows no failure box.
    ++m_generation;
    platform::CDialog::OnCancel();
}

void CBatchProcessor::OnBrowseFolder()
{
    // The typed folder is where browsing starts, and stays with the mode.
    UpdateData(true);
    CFolderDialog dialog(folder, 0, this);
    if (dialog.DoModal() != platform::IDOK)
        return;
    folder = dialog.GetFolderPath();
    UpdateData(false);
}

void CBatchProcessor::OnStartStop()
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_BATCH_START));
    if (IsRunning()) {
        // The run ends once the conversions under way have ended.
        if (button)
            button->setEnabled(false);
        m_run->Stop();
        return;
    }
    // Nothing has been reset yet, so a failed exchange leaves the previous list and results as
    // they were.
    if (!UpdateData(true))
        return;
    utils::WriteRegistryDword(kBatchProcessorKey, "type", static_cast<std::uint32_t>(mode));
    utils::WriteRegistryString(kBatchProcessorKey, "start", folder);
    m_list->DeleteAllItems();
    // The old row pointers refer to items just deleted from the list, so they are dropped together
    // with them.
    m_rows.clear();
    m_jobs = CollectBatchJobs(folder, mode);
    m_failures = 0;
    m_firstFailure.clear();
    // A null entry means that the document has no row yet; SetRow creates it on the first action.
    m_rows.assign(m_jobs.size(), nullptr);
    if (button)
        button->setText("Stop");

    // Callbacks made below keep this number by value. A later start, closing or destruction raises
    // the member, and the comparison then fails.
    const int generation = ++m_generation;
    QPointer<CBatchProcessor> self(this);
    CBatchRun::Environment environment;
    environment.start = [self, generation](std::size_t index, const SBatchJob& job) {
        self->m_env.convert(job.mode, job.path, [self, generation, index](const std::string& failure) {
            if (!self || self->m_generation != generation || !self->m_run)
                return;
            // The increment yields the old count, so the text is stored for the first failure and
            // later ones are just counted.
            if (!failure.empty() && self->m_failures++ == 0)
                self->m_firstFailure = failure;
            self->m_run->Finished(index, failure.empty());
        });
    };
    environment.row = [self](std::size_t index, const std::string& action) { self->SetRow(index, action); };
    environment.progress = [self](std::size_t handled, std::size_t total) {
        if (self->m_env.progress)
            self->m_env.progress(handled, total);
    };
    // The run may end inside Begin (nothing to do); the dialog finishes it
    // after the run's own call has returned.
    environment.ended = [self, generation] {
        QTimer::singleShot(0, self, [self, generation] {
            if (self && self->m_generation == generation)
                self->OnRunEnded();
        });
    };
    // The run gets its own copy of the jobs, while m_jobs stays here for the file names in SetRow.
    // m_run is set before Begin, since completions reach the run through it.
    m_run = std::make_unique<CBatchRun>(std::move(environment), m_jobs, m_env.limit);
    m_run->Begin();
}

void CBatchProcessor::SetRow(std::size_t index, const std::string& action)
{
    if (index >= m_rows.size())
        return;
    // Fill reports "processing" in index order, also for skipped jobs, so appending on the first
    // action keeps the rows in job order. Later actions change just the second column.
    if (!m_rows[index]) {
        m_rows[index] = m_list->AppendItem(
            TreeListNewItem(utils::GetBaseName(m_jobs[index].path), action.c_str()));
    } else {
        m_rows[index]->SetColumnText(1, action);
        m_list->RedrawItem(m_rows[index]);
    }
    m_list->EnsureVisible(m_rows[index]);
}

void CBatchProcessor::OnRunEnded()
{
    // Reached after a normal end and after a stop alike. The button is restored before the
    // message, so the dialog is ready for another run when the box closes.
    if (m_env.progress)
        m_env.progress(0, 0);
    CTreeListItem* done = m_list->AppendItem(TreeListNewHeading("Done"));
    m_list->EnsureVisible(done);
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_BATCH_START))) {
        button->setText("Start");
        button->setEnabled(true);
    }
    // One box for the run, not one per document.
    if (m_failures > 0)
        utils::ShowMessage(std::to_string(m_failures) + (m_failures == 1 ? " document" : " documents") +
                           " could not be converted. The first failure:\n" + m_firstFailure);
}

void RunBatchProcessor(QWidget* parent, CBatchProcessor::Environment environment, const std::string& startFolder)
{
    // A missing or zero value selects the default, as does one too large for int, which turns
    // negative in the cast. A stored 200 is cut to 64. The limit must be set before the
    // environment is moved into the dialog.
    const int stored = static_cast<int>(utils::ReadRegistryDword(kBatchProcessorKey, "jobs", 0));
    if (stored < 1)
        environment.limit = DefaultBatchJobs();
    else
        environment.limit = std::min(stored, 64);
    CBatchProcessor dialog(std::move(environment), parent);
    // The stored value may be out of range: 9 becomes 3, so one of the four buttons is checked.
    dialog.mode = std::clamp(static_cast<int>(utils::ReadRegistryDword(kBatchProcessorKey, "type", 0)), 0, kModes - 1);
    dialog.folder =
        startFolder.empty() ? utils::ReadRegistryString(kBatchProcessorKey, "start", GetDataDir()) : startFolder;
    dialog.DoModal();
    // Written on closing as well as at the start of a run, so the dialog's final values are kept
    // even if no run was started.
    utils::WriteRegistryDword(kBatchProcessorKey, "type", static_cast<std::uint32_t>(dialog.mode));
    utils::WriteRegistryString(kBatchProcessorKey, "start", dialog.folder);
}

}  // namespace vexdesk
