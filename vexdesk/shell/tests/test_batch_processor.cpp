// The Batch Processing dialog off screen, over a folder of documents and a
// fake conversion that ends later on the interface thread.

#include "ShellTestSupport.h"
#include "utils/SettingsStore.h"
#include "utils/tests/TempFolderTest.h"
#include "vexdesk/shell/BatchProcessor.h"
#include "vexdesk/shell/JavaTools.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

class BatchProcessorTest : public TempFolderTest {
protected:
    // The dialog stores its values; tests running side by side must not
    // share a settings file.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfig = old;
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        TempFolderTest::TearDown();
    }

    void Touch(const std::string& relative)
    {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        std::ofstream(Path(relative)) << "x";
    }

    static std::vector<std::string> Rows(CBatchProcessor& dialog)
    {
        std::vector<std::string> rows;
        for (CTreeListItem* row = dialog.List()->GetRootItem()->firstChild; row; row = row->next)
            rows.push_back(row->GetColumnText(0) + (row->GetColumnText(1).empty() ? "" : " " + row->GetColumnText(1)));
        return rows;
    }

    static QAbstractButton* Start(CBatchProcessor& dialog)
    {
        return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_BATCH_START));
    }

    // Runs the dialog; script runs once it shows, and it closes when the
    // "Done" row appears.
    void Run(CBatchProcessor& dialog, const std::function<void()>& script)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            const std::vector<std::string> rows = Rows(dialog);
            if (!rows.empty() && rows.back() == "Done")
                dialog.EndDialog(platform::IDCANCEL);
        });
        QTimer::singleShot(0, &dialog, [&] {
            script();
            poll.start(5);
        });
        dialog.DoModal();
    }

    std::optional<std::string> m_oldConfig;
};

TEST_F(BatchProcessorTest, RowsFollowTheWalkAtMostTheLimitRunAndFailuresAreToldOnce)
{
    for (const char* file : {"top.prb", "sub/inner.mod", "sub/bad.prb", "notes.tex", "run.o"})
        Touch(file);
    int running = 0;
    int most = 0;
    std::vector<std::string> converted;
    CBatchProcessor::Environment environment;
    environment.limit = 2;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    environment.progress = [&](std::size_t handled, std::size_t total) { progress.emplace_back(handled, total); };
    environment.convert = [&](int mode, const std::string& path, std::function<void(const std::string&)> done) {
        EXPECT_EQ(mode, 2);
        converted.push_back(fs::path(path).filename().string());
        most = std::max(most, ++running);
        const bool bad = path.ends_with("bad.prb");
        QTimer::singleShot(20, [&running, done, bad] {
            --running;
            done(bad ? "converter failed" : "");
        });
    };
    CBatchProcessor dialog(environment);
    dialog.mode = 2;
    dialog.folder = dir;
    test::RecordedBoxes boxes;
    Run(dialog, [&] { Start(dialog)->click(); });

    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"bad failed", "inner done", "top done", "Done"}));
    EXPECT_EQ(converted, (std::vector<std::string>{"bad.prb", "inner.mod", "top.prb"}));
    EXPECT_EQ(most, 2);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "1 document could not be converted. The first failure:\nconverter failed");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(progress[progress.size() - 2], (std::pair<std::size_t, std::size_t>{3, 3}));
    EXPECT_EQ(Start(dialog)->text().toStdString(), "Start");
    EXPECT_EQ(utils::ReadRegistryString(kBatchProcessorKey, "start", ""), dir);
    EXPECT_EQ(utils::ReadRegistryDword(kBatchProcessorKey, "type", 9), 2u);
}

// Stop lets the conversions under way end, starts nothing more, and the
// button comes back once the run is over.
TEST_F(BatchProcessorTest, StopLetsRunningConversionsEnd)
{
    for (const char* file : {"a.prb", "b.prb", "c.prb", "d.prb"})
        Touch(file);
    std::vector<std::function<void()>> pending;
    CBatchProcessor::Environment environment;
    environment.limit = 1;
    environment.convert = [&](int, const std::string&, std::function<void(const std::string&)> done) {
        pending.push_back([done] { done(""); });
    };
    CBatchProcessor dialog(environment);
    dialog.folder = dir;
    bool disabledWhileStopping = false;
    Run(dialog, [&] {
        Start(dialog)->click();
        EXPECT_EQ(Start(dialog)->text().toStdString(), "Stop");
        Start(dialog)->click();
        disabledWhileStopping = !Start(dialog)->isEnabled();
        ASSERT_EQ(pending.size(), 1u);
        pending[0]();
    });
    EXPECT_TRUE(disabledWhileStopping);
    EXPECT_EQ(pending.size(), 1u);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"a done", "Done"}));
    EXPECT_TRUE(Start(dialog)->isEnabled());
}

// The real conversion chain over a converter that starts and then fails:
// an exit status or a crash marks the row "failed" and counts in the run's
// one box, as a converter that could not start does.
TEST_F(BatchProcessorTest, ConvertersThatStartAndFailAreFailures)
{
    for (const char* file : {"docs/bad.prb", "docs/crash.mod", "docs/good.prb"})
        Touch(file);
    const fs::path program = Path("program");
    fs::create_directories(program / "jars");
    std::ofstream(program / "jars" / ConverterArchive) << "jar";
    const std::string java = Path("java");
    std::ofstream(java) << "#!/bin/sh\n"
                           "for a in \"$@\"; do last=\"$a\"; done\n"
                           "case \"$last\" in\n"
                           "  *bad.prb) exit 3;;\n"
                           "  *crash.mod) kill -SEGV $$;;\n"
                           "esac\n"
                           "exit 0\n";
    fs::permissions(java, fs::perms::owner_all);
    fs::create_directories(Path("errors"));
    CJavaTools tools({program.string(), [&] { return java; }, [this] { return Path("errors"); },
                      [](const std::string& errorFile) { TakeJavaErrorText(errorFile); }});
    CDocumentConversions::Environment chain;
    chain.tools = &tools;
    chain.post = [](std::function<void()> call) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
    };
    CDocumentConversions conversions(chain);

    CBatchProcessor::Environment environment;
    environment.limit = 1;
    environment.convert = [&](int mode, const std::string& path, std::function<void(const std::string&)> done) {
        conversions.Start(mode, path, std::move(done));
    };
    CBatchProcessor dialog(environment);
    dialog.folder = Path("docs");
    test::RecordedBoxes boxes;
    Run(dialog, [&] { Start(dialog)->click(); });

    EXPECT_EQ(Rows(dialog),
              (std::vector<std::string>{"bad failed", "crash failed", "good done", "Done"}));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "2 documents could not be converted. The first failure:\n" +
                                  JavaToolFailureText("Java tool 'kbtCmdl.jar' failed with exit status 3."));
}

}  // namespace
}  // namespace vexdesk
