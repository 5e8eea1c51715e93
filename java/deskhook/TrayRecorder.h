#pragma once

#include <string>

#include "java/deskhook/TrayBackend.h"

namespace deskhook {

// Appends each request to a file as one line and accepts it; a line that
// cannot be written refuses the request. The lines read
//   add <id> icon=<index> tip="<text>"
//   icon <id> icon=<index>
//   tip <id> tip="<text>"
//   balloon <id> title="<text>" text="<text>"
//   delete <id>
// with \\, \", \n and \r escaped in the texts.
class TrayRecorder final : public TrayBackend {
public:
    explicit TrayRecorder(std::string file) : m_file(std::move(file)) {}

    int Add(int id, const TrayIconRef& icon, const std::string& tooltip) override;
    int SetIcon(int id, const TrayIconRef& icon) override;
    int SetTooltip(int id, const std::string& tooltip) override;
    int ShowBalloon(int id, const std::string& title, const std::string& text) override;
    int Delete(int id) override;

private:
    int Record(const std::string& line);

    std::string m_file;
};

}  // namespace deskhook
