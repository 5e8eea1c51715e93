/*
 * Routes messages through one process-wide sink held in a mutex-guarded slot. The public Show
 * functions prepare the text, by loading a resource, wrapping, or filling in an error's text, and
 * end in Show, which calls the installed sink or, with none, writes to standard error and answers
 * the style's default button. SetMessageSink and WrapMessageSink replace the sink and hand back
 * the old one, so a caller can restore it.
 */
#include "utils/MessageSink.h"

#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/WrapText.h"

#include <cerrno>
#include <iostream>
#include <iterator>
#include <mutex>
#include <utility>

namespace utils {

namespace {

struct SinkSlot {
    std::mutex mutex;
    MessageSink sink;
};

SinkSlot& Slot()
{
    // Built on first use, so calls made during other files' static initialisation find it ready.
    static SinkSlot slot;
    return slot;
}

// The sink is copied out under the lock and called outside it, so a sink may
// show a box that itself reports a message.
int Show(const std::string& text, unsigned int style, unsigned int helpId)
{
    MessageSink sink;
    {
        SinkSlot& slot = Slot();
        std::lock_guard lock(slot.mutex);
        sink = slot.sink;
    }
    return sink ? sink(text, style, helpId) : WriteMessageToStandardError(text, style, helpId);
}

// Rows by button set; a default button past the last one stands for the last.
int ButtonOf(unsigned int buttons, int index)
{
    static const int results[][3] = {
        {MessageResult::Ok, MessageResult::Ok, MessageResult::Ok},
        {MessageResult::Ok, MessageResult::Cancel, MessageResult::Cancel},
        {MessageResult::Abort, MessageResult::Retry, MessageResult::Ignore},
        {MessageResult::Yes, MessageResult::No, MessageResult::Cancel},
        {MessageResult::Yes, MessageResult::No, MessageResult::No},
        {MessageResult::Retry, MessageResult::Cancel, MessageResult::Cancel},
    };
    // The four mask bits allow 0 to 15, but only 0 to 5 have rows; the rest answer Ok.
    if (buttons >= std::size(results))
        return MessageResult::Ok;
    return results[buttons][index];
}

std::string WithExceptionText(std::string text, const std::exception& error)
{
    FormatPlaceholder(text, std::string(error.what()));
    return text;
}

}  // namespace

MessageSink SetMessageSink(MessageSink sink)
{
    SinkSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.sink, std::move(sink));
}

MessageSink WrapMessageSink(const std::function<MessageSink(const MessageSink& previous)>& make)
{
    SinkSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    // make runs with the lock held, and a box shown from it would lock the same mutex again on
    // this thread. If make throws, the old sink stays, as the exchange is not reached.
    MessageSink wrapped = make(slot.sink);
    return std::exchange(slot.sink, std::move(wrapped));
}

int WriteMessageToStandardError(const std::string& text, unsigned int style, unsigned int /*helpId*/)
{
    std::cerr << text << '\n' << std::flush;
    int index = 0;
    // Icon bits do not matter here. YesNo with DefaultButton2 is 0x104: index 1 in row 4, so the
    // answer is No.
    switch (style & MessageStyle::DefaultButtonMask) {
    case MessageStyle::DefaultButton2:
        index = 1;
        break;
    case MessageStyle::DefaultButton3:
        index = 2;
        break;
    default:
        break;
    }
    return ButtonOf(style & MessageStyle::ButtonsMask, index);
}

int ShowMessage(const std::string& text, unsigned int style, int width)
{
    if (width == 0)
        return Show(text, style, 0);
    return Show(WrapText(text, width == 1 ? 50 : width), style, 0);
}

int ShowMessageById(unsigned int id, unsigned int style, unsigned int helpId)
{
    return Show(LoadStringResource(id), style, helpId);
}

int ShowExceptionMessage(const std::exception& error)
{
    return Show(error.what(), MessageStyle::Ok, 0);
}

int ShowExceptionMessageById(unsigned int id, const std::exception& error)
{
    return Show(WithExceptionText(LoadStringResource(id), error), MessageStyle::Ok, 0);
}

int ShowExceptionMessageText(const std::string& text, const std::exception& error)
{
    return Show(WithExceptionText(text, error), MessageStyle::Ok, 0);
}

int ShowLastErrorById(unsigned int id)
{
    // Saved first, since loading the string may change errno.
    const int code = errno;
    std::string text = LoadStringResource(id);
    FormatPlaceholder(text, GetSystemErrorText(code));
    return Show(text, MessageStyle::Ok, 0);
}

int ShowLastError(const std::string& text)
{
    const int code = errno;
    std::string message = text;
    FormatPlaceholder(message, GetSystemErrorText(code));
    return Show(message, MessageStyle::Ok, 0);
}

int ShowLastError(const char* text)
{
    const int code = errno;
    // A std::string must not be built from a null pointer, so null becomes empty text.
    std::string message = text ? text : "";
    FormatPlaceholder(message, GetSystemErrorText(code));
    return Show(message, MessageStyle::Ok, 0);
}

}  // namespace utils
