/*
 * Writes tray requests as text lines instead of showing them. Each method builds its line and
 * leaves the file to one helper, whose 1 or 0 is the answer to the request. Texts are quoted and
 * escaped, so a line break inside one cannot split a request over two lines.
 */
#include "java/deskhook/TrayRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include "utils/StringUtils.h"


namespace deskhook {

int TrayRecorder::Record(const std::string& line)
{
    // Opened anew for each line, so a file removed in between is created again.
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    const std::string text = line + "\n";
    // One write, so lines of several threads never interleave.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The close comes first in the condition, so the descriptor is released even after a short
    // write.
    return ::close(fd) == 0 && written ? 1 : 0;
}

int TrayRecorder::Add(int id, const TrayIconRef& icon, const std::string& tooltip)
{
    return Record("add " + std::to_string(id) + " icon=" + std::to_string(icon.index) +
                  " tip=" + utils::QuoteEscaped(tooltip));
}

int TrayRecorder::SetIcon(int id, const TrayIconRef& icon)
{
    return Record("icon " + std::to_string(id) + " icon=" + std::to_string(icon.index));
}

int TrayRecorder::SetTooltip(int id, const std::string& tooltip)
{
    return Record("tip " + std::to_string(id) + " tip=" + utils::QuoteEscaped(tooltip));
}

int TrayRecorder::ShowBalloon(int id, const std::string& title, const std::string& text)
{
    return Record("balloon " + std::to_string(id) + " title=" + utils::QuoteEscaped(title) +
                  " text=" + utils::QuoteEscaped(text));
}

int TrayRecorder::Delete(int id)
{
    return Record("delete " + std::to_string(id));
}

}  // namespace deskhook
