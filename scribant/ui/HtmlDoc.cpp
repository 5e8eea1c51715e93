/*
 * Opens and saves a web page either as a local file or through the documentation server, chosen by
 * the form of the path. A server page travels through a temporary file: opening downloads into it
 * and lets the base class read it, saving lets the base class write it and then uploads it.
 * CPageJob holds that file and the wait cursor for one job. Errors on the way are thrown and
 * caught in OpenServerPage and SaveServerPage, which return false and show a message, except for a
 * cancelled download.
 */
#include "scribant/ui/HtmlDoc.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "scribant/core/LocalPages.h"
#include "scribant/core/ServerPages.h"
#include "scribant/core/Settings.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"

namespace scribant {

namespace {

bool AskYesNo(const std::string& question)
{
    return utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion) ==
           utils::MessageResult::Yes;
}

// Put together from the settings at each call, so a changed host or port applies to the next page
// job of a running program.
qor_utils::ServerAddress PageEndpoint()
{
    return qor_utils::ServerAddress(DocumentationHost() + ":" + std::to_string(PageJobPortSetting()));
}

// The wait cursor for one page job; the temporary file goes whatever the
// job's end.
class CPageJob {
public:
    CPageJob() : m_file(utils::CreateTempFile()) { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CPageJob()
    {
        QApplication::restoreOverrideCursor();
        std::error_code ignored;
        if (!m_file.empty())
            std::filesystem::remove(m_file, ignored);
    }
    // A file that could not be created is reported here and not in the constructor. The object
    // exists by then, so its destructor still restores the cursor.
    const std::string& File() const
    {
        if (m_file.empty())
            throw std::runtime_error(std::string("failed to create a temporary file: ") + std::strerror(errno));
        return m_file;
    }

private:
    std::string m_file;
};

// The download runs on a thread of its own; the window stays alive, and a
// progress box that appears when it takes a while lets the user cancel it.
void DownloadWithProgress(const std::string& serverPath, const std::string& file)
{
    const qor_utils::ServerAddress endpoint = PageEndpoint();
    CPageTransfer transfer;
    std::exception_ptr failure;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            DownloadPage(endpoint, serverPath, file, PageJobTimeoutMs, &transfer);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });

    QProgressDialog progress(QString::fromStdString("Downloading " + serverPath), "Cancel", 0, 0);
    progress.setWindowModality(Qt::ApplicationModal);
    // Reaching the maximum must not close or reset the box, as the job may still be finishing
    // after the last byte.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(500);
    QObject::connect(&progress, &QProgressDialog::canceled, [&transfer] { transfer.Cancel(); });
    QTimer update;
    QObject::connect(&update, &QTimer::timeout, [&] {
        if (const uint64_t size = transfer.Size()) {
            progress.setMaximum(1000);
            // Progress counts in thousandths: 5000 of 20000 bytes give 250. While the size is 0
            // the box keeps its range of 0 to 0 and shows a busy bar.
            progress.setValue(static_cast<int>(transfer.Received() * 1000 / size));
        }
    });
    update.start(100);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // If the worker ends between this check and exec, its queued quit is still pending and ends
    // the loop once it runs.
    if (!done)
        loop.exec();
    QApplication::restoreOverrideCursor();
    // The worker uses loop, transfer and failure by reference, so it has to end before failure is
    // read and before they are destroyed.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void ShowFailure(const std::string& address, const std::exception& error)
{
    utils::ShowMessage("failed to open " + address + ": " + error.what(), utils::MessageStyle::IconError);
}

}  // namespace

bool CHtmlDoc::OnOpenDocument(const std::string& path)
{
    if (IsServerPage(path))
        return OpenServerPage(path);
    return OpenLocalPage(path, AskYesNo, [&] { return CCrystalEditDoc::OnOpenDocument(path); });
}

bool CHtmlDoc::OpenServerPage(const std::string& address)
{
    try {
        const std::string serverPath = ServerPathOf(address, DocumentationHost());
        CPageJob job;
        DownloadWithProgress(serverPath, job.File());
        if (!CCrystalEditDoc::OnOpenDocument(job.File()))
            return false;
        // Stored only after a successful load; SetPathName needs it later to restore the title.
        m_serverPath = serverPath;
        SetTitle(serverPath);
        return true;
    } catch (const CPageJobCancelled&) {
        return false;
    } catch (const std::exception& error) {
        ShowFailure(address, error);
        return false;
    }
}

bool CHtmlDoc::OnSaveDocument(const std::string& path)
{
    if (IsServerPage(path))
        return SaveServerPage(path);
    return SaveLocalPage(path, AskYesNo, [&] { return CCrystalEditDoc::OnSaveDocument(path); });
}

bool CHtmlDoc::SaveServerPage(const std::string& address)
{
    try {
        const std::string serverPath = ServerPathOf(address, DocumentationHost());
        CPageJob job;
        if (!CCrystalEditDoc::OnSaveDocument(job.File()))
            throw std::runtime_error(std::string("failed to save file to temp file:\n") + std::strerror(errno));
        UploadPage(PageEndpoint(), serverPath, job.File());
        return true;
    } catch (const std::exception& error) {
        ShowFailure(address, error);
        return false;
    }
}

void CHtmlDoc::SetPathName(const std::string& path)
{
    CCrystalEditDoc::SetPathName(path);
    // Done after the base call, so that this title is the last one set.
    if (IsServerPage(path) && !m_serverPath.empty())
        SetTitle(m_serverPath);
}

bool CHtmlDoc::Save()
{
    return DoFileSave();
}

}  // namespace scribant
