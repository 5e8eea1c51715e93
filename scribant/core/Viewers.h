#pragma once

#include <string>

// Viewer programs for the outputs and pages: the one set in the settings,
// else the desktop's default for the file type.

namespace scribant {

// "psviewer", "pdfviewer" or "htmlviewer" for "ps", "pdf" or "html" in any
// letter case; empty for any other extension.
std::string ViewerSettingKey(const std::string& extension);

// The MIME type of "ps", "pdf" or "html" (any case); empty otherwise.
std::string MimeTypeOfExtension(const std::string& extension);

// The program that opens files of the extension: xdg-open when the
// desktop names an application for its MIME type (xdg-mime query default),
// empty when it names none or either tool is missing.
std::string FindDefaultApplication(const std::string& extension);

// Starts {viewer, file} without waiting; the viewer is the configured one,
// else FindDefaultApplication's. Empty on success, else the message to show.
std::string RunViewer(const std::string& configuredViewer, const std::string& extension, const std::string& file);

}  // namespace scribant
