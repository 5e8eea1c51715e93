/*
 * Starts a build for a view and hands the job to whoever runs it. RequestBuild guards the
 * document's flag, saves, and calls BuildOutput, which fills an OutputJob and runs it on a worker
 * or, without notify, in place.
 */
#include "scribant/publish/BuildRequest.h"

#include <thread>

#include "scribant/publish/BuildJob.h"
#include "scribant/publish/HtmlPostprocess.h"

namespace scribant {

void StartDetachedWorker(std::function<void()> body) { std::thread(std::move(body)).detach(); }

bool BuildOutput(bool local, bool notify, int kind, std::string documentPath,
                 std::unique_ptr<IDocumentationHost> host, const std::vector<std::string>* extraFiles,
                 const WorkerStart& start)
{
    // Reads the setting before host is moved into the job; after that the local pointer is null.
    EnsurePostprocessTable(host->GetSetting(SettingProgramFolder) + "/template");
    auto job = std::make_unique<OutputJob>();
    job->notify = notify;
    job->kind = kind;
    job->documentPath = std::move(documentPath);
    if (extraFiles)
        job->settings.extraFiles = *extraFiles;
    job->host = std::move(host);
    const auto run = [local](std::unique_ptr<OutputJob> owned) {
        if (local)
            RunLocalLatex(std::move(owned));
        else
            RunDocumentationJob(std::move(owned));
    };
    if (!notify) {
        run(std::move(job));
        return true;
    }
    // The worker takes the job over once it runs; until start returns it
    // stays here, so a start that fails leaves it to be reported and freed.
    OutputJob* handed = job.get();
    // The body carries a raw pointer because std::function needs a copyable callable and a
    // unique_ptr is not one.
    try {
        start([handed, run] { run(std::unique_ptr<OutputJob>(handed)); });
    } catch (const std::exception& error) {
        job->host->ShowError(FillText(TextSystemError, std::string("cannot start the build: ") + error.what()));
        return false;
    }
    // Gives up the pointer without touching the job, which the worker may already have freed.
    job.release();
    return true;
}

bool RequestBuild(int& building, int kind, const std::function<std::string()>& documentPath, bool local,
                  const std::function<bool()>& saveAll,
                  const std::function<std::unique_ptr<IDocumentationHost>()>& newHost, const WorkerStart& start)
{
    if (building)
        return false;
    if (!saveAll())
        return false;
    // Set before the start, since a short build can reach DocFinished before BuildOutput returns.
    building = 1;
    if (!BuildOutput(local, true, kind, documentPath(), newHost(), nullptr, start)) {
        building = 0;
        return false;
    }
    return true;
}

}  // namespace scribant
