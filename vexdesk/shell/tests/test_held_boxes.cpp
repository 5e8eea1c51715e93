// While files open, their boxes are held back and told together; a worker's
// boxes pass meanwhile, and a worker that kept a copy of the holding sink may
// call it after the opening has ended. Run under ThreadSanitizer too
// (scripts/tsan.sh).

#include "utils/MessageSink.h"
#include "vexdesk/shell/ShellTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every box that reached the recording sink, from any thread.
struct Recorded {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> texts;

    // Waits until a box of the text has come.
    void WaitFor(const std::string& text)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return std::find(texts.begin(), texts.end(), text) != texts.end(); });
    }
    std::size_t CountOf(const std::string& text)
    {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
};

// A sink that records into what it holds.
utils::MessageSink RecordingSink(std::shared_ptr<Recorded> recorded)
{
    return [recorded](const std::string& text, unsigned int, unsigned int) {
        {
            std::lock_guard lock(recorded->mutex);
            recorded->texts.push_back(text);
        }
        recorded->changed.notify_all();
        return utils::MessageResult::Ok;
    };
}

TEST(HeldBoxes, AWorkersBoxesPassWhileFilesOpenAndItsCopyOfTheSinkOutlivesTheOpening)
{
    auto recorded = std::make_shared<Recorded>();
    const utils::MessageSink before = utils::SetMessageSink(RecordingSink(recorded));
    // A worker shows boxes all along the opening.
    std::atomic<bool> stop{false};
    std::thread worker([&stop] {
        while (!stop)
            utils::ShowMessage("from the worker");
    });
    utils::MessageSink copied;
    vexdesk::OpenDocumentFiles({"/a.prb", "/b.prb"}, [&](const std::string& path) -> platform::CDocument* {
        // A box of the worker passes while this one's is held.
        recorded->WaitFor("from the worker");
        utils::ShowMessage(path + "\nheld");
        if (path == "/b.prb") {
            // What a worker copies out of the slot to call it.
            copied = utils::SetMessageSink({});
            utils::SetMessageSink(copied);
        }
        throw std::runtime_error(path + ": cannot be read");
    });
    stop = true;
    worker.join();
    // The opening's boxes came together at its end.
    EXPECT_EQ(recorded->CountOf("2 files could not be opened:\n/a.prb: cannot be read\n/b.prb: cannot be read"), 1u);
    EXPECT_EQ(recorded->CountOf("/a.prb\nheld"), 0u);

    // The holding sink's copy keeps the sink it passes boxes to, also once
    // that is no longer installed; called from a worker after the opening
    // has ended, it passes the box on as it would have then.
    utils::SetMessageSink(before);
    ASSERT_TRUE(copied);
    EXPECT_EQ(recorded.use_count(), 2);
    std::thread late([&copied] { copied("late", utils::MessageStyle::Ok, 0); });
    late.join();
    EXPECT_EQ(recorded->CountOf("late"), 1u);
}

}  // namespace
