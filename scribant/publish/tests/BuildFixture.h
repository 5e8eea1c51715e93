/*
 * Gives the build tests a document folder, a program folder and a host that records its callbacks.
 * A test fills the settings of the shared record and starts a build with a new host over that
 * record. The host answers setting lookups from the record and appends what the build reports.
 * Afterwards the test reads statuses, errors, logs and opened results from the record. Since a
 * build may run on a worker thread, the record carries its own mutex and a condition variable that
 * wakes a waiting test.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "scribant/publish/BuildJob.h"
#include "scribant/publish/BuildRequest.h"

// What a build told its host; shared with the test because the build owns
// and deletes the host.
struct HostRecord {
    // Guards the fields below while a worker may still call the host. Tests read them without the
    // lock once the build has ended.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::string> settings;
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, bool>> logs;
    std::vector<std::pair<int, std::string>> opened;
    // Counts DocFinished calls over the life of the record and is not reset between builds.
    int finished = 0;
    // Cleared by DocFinished, as the view does.
    int* building = nullptr;

    // Returns true once the total reaches count, or false after 60 seconds. The count is a total,
    // not the number still to come: after a second build, wait for 2. The predicate is tested
    // before sleeping, so a build that ended before this call is not missed.
    bool WaitFinished(int count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return finished >= count; });
    }
};

// Holds its own share of the record, so the record outlives the host that a build deletes.
class FakeHost : public scribant::IDocumentationHost {
public:
    explicit FakeHost(std::shared_ptr<HostRecord> record) : m_record(std::move(record)) {}

    // A setting the test did not store reads as an empty string.
    std::string GetSetting(int id) override
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        const auto found = m_record->settings.find(id);
        return found == m_record->settings.end() ? std::string() : found->second;
    }
    void OpenResult(int kind, const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        m_record->opened.emplace_back(kind, path);
    }
    void ShowLog(const std::string& path, bool hasErrors) override
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        m_record->logs.emplace_back(path, hasErrors);
    }
    void SetStatus(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        m_record->statuses.push_back(text);
    }
    void ShowError(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        m_record->errors.push_back(text);
    }
    void DocFinished() override
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        // The flag is cleared before the counter rises, both under the lock, so a test that
        // returns from WaitFinished sees it as 0.
        if (m_record->building)
            *m_record->building = 0;
        ++m_record->finished;
        m_record->changed.notify_all();
    }

private:
    std::shared_ptr<HostRecord> m_record;
};

// A document folder "doc" and a program folder "program" whose template
// holds copies of our own tables.
class BuildTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        doc = root + "/doc";
        program = root + "/program";
        std::filesystem::create_directories(doc);
        std::filesystem::create_directories(program + "/template");
        // Copies let a test remove or add template files without touching the source tree.
        for (const char* name : {"postprocess.txt", "preprocess.txt", "ccmds.tex"})
            std::filesystem::copy_file(std::string(SCRIBANT_TEMPLATE_DIR) + "/" + name,
                                       program + "/template/" + name);
        record = std::make_shared<HostRecord>();
        record->settings[scribant::SettingProgramFolder] = program;
        // Keeps the opened list empty unless a test switches the notice on.
        record->settings[scribant::SettingResultNotice] = "0";
        record->settings[scribant::SettingLatex2HtmlOptions] = "-split 0";
    }

    // Makes a new host for each build, since the build takes ownership, while the results of
    // successive builds gather in the same record.
    std::unique_ptr<FakeHost> Host() { return std::make_unique<FakeHost>(record); }

    // A build run here, to its end.
    void Build(bool local, int kind, const std::string& path, const std::vector<std::string>* extra = nullptr)
    {
        // Returns when the build is over, so the record can be read straight away, without
        // WaitFinished.
        scribant::BuildOutput(local, false, kind, path, Host(), extra);
    }

    // Gives the latest error, or an empty string if there is none. An error from an earlier build
    // stays in the record, so tests that build in a loop clear the list before each round.
    std::string ErrorText()
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        return record->errors.empty() ? std::string() : record->errors.back();
    }

    // A file that cannot be opened reads as an empty string, so a test that cares about absence
    // must check for the file itself.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string doc, program;
    std::shared_ptr<HostRecord> record;
};
