#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Replaceable services between the application's logic and the desktop, so
// that logic runs in tests and under the test hook without real dialogs.
// Message boxes go through utils' message sink (utils/MessageSink.h).

namespace platform {

// File dialogs. The filter lists "Description (*.ext)|*.ext" pairs joined by
// "|". The answer is the chosen path, empty when cancelled.
struct FileDialogRequest {
    bool open = true;
    std::string title;
    std::string filter;
    std::string initialPath;
    // The filter shown first, counted from 1; 0 for the first.
    int filterIndex = 0;
    // When set, receives the filter the user left selected (from 1) on OK.
    int* selectedFilter = nullptr;
    // When set (open only), several files may be chosen: all of them go
    // here, and the answer is the first.
    std::vector<std::string>* selectedFiles = nullptr;
    // Wildcards of file names the dialog lists under no filter (copies the
    // program writes beside the documents, which are no documents to open).
    std::vector<std::string> hiddenNames{};
};
using FileDialogSeam = std::function<std::string(const FileDialogRequest&)>;
// Returns the previous seam; an empty seam answers every request with "".
FileDialogSeam SetFileDialogSeam(FileDialogSeam seam);
std::string AskFileName(const FileDialogRequest& request);

// A message box with a scrollable details text below the message. Button
// mode 0 shows OK, 1 Yes and No, any other Yes, OK and No. The answer is
// the button's result (utils::MessageResult), Cancel when the box is closed
// otherwise.
struct MessageDetailsRequest {
    std::string caption;
    std::string message;
    std::string details;
    int buttonMode = 0;
};
using MessageDetailsSeam = std::function<int(const MessageDetailsRequest&)>;
// Returns the previous seam; an empty seam passes the message and the
// details to utils' message sink as one box.
MessageDetailsSeam SetMessageDetailsSeam(MessageDetailsSeam seam);
int AskMessageDetails(const MessageDetailsRequest& request);
// The message-box style of a button mode: Ok, YesNo, or YesNoCancel for
// the three buttons.
unsigned int MessageDetailsStyle(int buttonMode);

// Help: a topic of the user's guide, or the pop-up text of one control.
struct HelpRequest {
    enum class Kind { Topic, ControlPopup };
    HelpRequest(Kind kind_ = Kind::Topic, unsigned int id_ = 0, std::string file_ = {}, unsigned int controlId_ = 0)
        : kind(kind_), id(id_), file(std::move(file_)), controlId(controlId_)
    {
    }
    Kind kind;
    unsigned int id;
    // The help file's name without folder and extension; empty for the
    // user's guide. Topic 0 is the file's start page.
    std::string file;
    // For a pop-up: the control it is about.
    unsigned int controlId;
};
using HelpSeam = std::function<void(const HelpRequest&)>;
HelpSeam SetHelpSeam(HelpSeam seam);
void ShowHelp(const HelpRequest& request);

// Timers and the clock. Periodic callbacks run on the user-interface thread;
// tests install a manual ticker and advance it by hand.
class ITicker {
public:
    virtual ~ITicker() = default;
    virtual std::int64_t NowMs() const = 0;
    // Returns a timer id above 0.
    virtual int Start(int periodMs, std::function<void()> callback) = 0;
    virtual void Stop(int timerId) = 0;
};

// A ticker whose time only moves when told: Advance runs every callback that
// falls due, in time order.
class CManualTicker : public ITicker {
public:
    std::int64_t NowMs() const override { return m_now; }
    int Start(int periodMs, std::function<void()> callback) override;
    void Stop(int timerId) override;
    void Advance(std::int64_t ms);
    std::size_t ActiveTimers() const;

private:
    struct Timer {
        int id;
        int period;
        std::int64_t due;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::int64_t m_now = 0;
    int m_nextId = 1;
    std::vector<Timer> m_timers;
};

// The process's ticker; null until the application installs one.
ITicker* GetTicker();
// Returns the previous ticker; the caller keeps ownership of both.
ITicker* SetTicker(ITicker* ticker);

}  // namespace platform
