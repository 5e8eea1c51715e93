#pragma once

#include <string>
#include <utility>
#include <vector>

class QFileDialog;
class QImage;
class QString;
class QWidget;

namespace platform {

struct FileDialogRequest;

// Shows utils' message boxes as real boxes owned by the active modal window
// or the main window. Returns nothing; the previous sink is dropped.
void InstallMessageBoxSink();
// Real file dialogs for the file-dialog seam.
void InstallFileDialogs();
// Sets up a file dialog as the seam's real dialogs are for the request: its
// mode, its filters with the one chosen, and the names it leaves out.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// Plain text (format 1) or a registered format on the clipboard; false when
// there is no clipboard or the format is unknown.
bool SetClipboardText(const std::string& text, unsigned int format = 1);
// A private clipboard format by name; the same name gives the same number.
unsigned int RegisterClipboardFormat(const std::string& name);
// The clipboard's text in the format (1 plain text); empty when the format is
// not offered, unknown, or there is no clipboard.
std::string GetClipboardText(unsigned int format = 1);
// Whether the clipboard offers the format.
bool IsClipboardFormatAvailable(unsigned int format);
// Texts in their formats and, when not null, an image, all in one setting of
// the clipboard (each setting replaces everything on it). False, with the
// clipboard unchanged, when there is no clipboard or a format is unknown.
bool SetClipboardContents(const std::vector<std::pair<unsigned int, std::string>>& texts, const QImage* image);

// Removes the first item (an action or a submenu) of a menu or menu bar whose
// text equals the text; false when there is none or the menu is null.
bool RemoveMenuItemByText(QWidget* menu, const std::string& text);

// The text of a control (line edit, button, label, combo box, text editor,
// group box), else the window title; empty for no window.
QString WindowText(const QWidget* window);
// The same as UTF-8.
std::string GetWindowTextUtf8(const QWidget* window);
// Sets what WindowText reads; a drop-down list selects the item of the text.
void SetControlText(QWidget* control, const QString& value);

// Dispatches the waiting events and returns true; with none waiting, runs the
// application's idle work with a rising count and returns false once it asks
// for no more.
bool PumpWaitingMessage();

}  // namespace platform
