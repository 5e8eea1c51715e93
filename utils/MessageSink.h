#pragma once

#include <exception>
#include <functional>
#include <string>

// Message boxes. utils has no user interface of its own: every box goes to a
// replaceable sink, standard error by default; the GUI programs install one
// that shows a real box.

namespace utils {

// Box styles, with the platform's values so that a GUI sink can pass them on.
namespace MessageStyle {
inline constexpr unsigned int Ok = 0x0;
inline constexpr unsigned int OkCancel = 0x1;
inline constexpr unsigned int AbortRetryIgnore = 0x2;
inline constexpr unsigned int YesNoCancel = 0x3;
inline constexpr unsigned int YesNo = 0x4;
inline constexpr unsigned int RetryCancel = 0x5;
inline constexpr unsigned int ButtonsMask = 0xF;
inline constexpr unsigned int IconError = 0x10;
inline constexpr unsigned int IconQuestion = 0x20;
inline constexpr unsigned int IconWarning = 0x30;
inline constexpr unsigned int IconInformation = 0x40;
inline constexpr unsigned int DefaultButton2 = 0x100;
inline constexpr unsigned int DefaultButton3 = 0x200;
inline constexpr unsigned int DefaultButtonMask = 0xF00;
}  // namespace MessageStyle

// The button that closed a box.
namespace MessageResult {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace MessageResult

// Shows one modal box and returns the button pressed.
using MessageSink = std::function<int(const std::string& text, unsigned int style, unsigned int helpId)>;

// Installs a sink for the whole process and returns the previous one; an
// empty sink restores the default.
MessageSink SetMessageSink(MessageSink sink);

// Installs the sink that make builds around the current one (empty for the
// default), in one step: no box can reach the new sink before it knows the
// one it passes boxes on to. make must not show a box. Returns the
// previous sink.
MessageSink WrapMessageSink(const std::function<MessageSink(const MessageSink& previous)>& make);

// The default sink: writes the text and a line break to standard error and
// answers the style's default button.
int WriteMessageToStandardError(const std::string& text, unsigned int style, unsigned int helpId);

// Width 0 leaves the text as it is, 1 stands for 50, any other width wraps
// the text at that many columns.
int ShowMessage(const std::string& text, unsigned int style = MessageStyle::Ok, int width = 0);
int ShowMessageById(unsigned int id, unsigned int style = MessageStyle::Ok, unsigned int helpId = 0);
int ShowExceptionMessage(const std::exception& error);
// The text's first "{}" receives the exception's message.
int ShowExceptionMessageById(unsigned int id, const std::exception& error);
int ShowExceptionMessageText(const std::string& text, const std::exception& error);
// The text's first "{}" receives the system's text of errno, which is read
// before anything else.
int ShowLastErrorById(unsigned int id);
int ShowLastError(const std::string& text);
int ShowLastError(const char* text);

}  // namespace utils
