#pragma once

#include "platform/Application.h"
#include "platform/Seams.h"
#include "utils/MessageSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vexdesk::test {

// The whole file; empty when it cannot be read.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The one application object of the widget tests, made by the suite's main.
inline platform::CApplication& EnsureApplication()
{
    return *platform::CApplication::Instance();
}

// A fresh folder that is also the settings store's home while it lives.
class TempFolder {
public:
    TempFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("vexdesk-shell-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++)))
    {
        std::filesystem::create_directories(m_path);
        const char* home = std::getenv("XDG_CONFIG_HOME");
        m_savedHome = home ? home : "";
        m_hadHome = home != nullptr;
        setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
    }
    ~TempFolder()
    {
        if (m_hadHome)
            setenv("XDG_CONFIG_HOME", m_savedHome.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    const std::filesystem::path& Path() const noexcept { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    static inline int s_count = 0;
    std::filesystem::path m_path;
    std::string m_savedHome;
    bool m_hadHome = false;
};

// Records message boxes and gives each the answer (OK unless told).
class RecordedBoxes {
public:
    explicit RecordedBoxes(int answer = utils::MessageResult::Ok)
    {
        utils::SetMessageSink([this, answer](const std::string& text, unsigned int, unsigned int) {
            texts.push_back(text);
            return answer;
        });
    }
    ~RecordedBoxes() { utils::SetMessageSink({}); }
    std::vector<std::string> texts;
};

// Answers file dialogs with a path (and a filter index) and records them.
class ScriptedFileDialog {
public:
    explicit ScriptedFileDialog(std::string answer, int filter = 0) : m_answer(std::move(answer)), m_filter(filter)
    {
        m_previous = platform::SetFileDialogSeam([this](const platform::FileDialogRequest& request) {
            requests.push_back(request);
            if (m_filter && request.selectedFilter)
                *request.selectedFilter = m_filter;
            return m_answer;
        });
    }
    ~ScriptedFileDialog() { platform::SetFileDialogSeam(m_previous); }
    std::vector<platform::FileDialogRequest> requests;

private:
    std::string m_answer;
    int m_filter;
    platform::FileDialogSeam m_previous;
};

}  // namespace vexdesk::test
