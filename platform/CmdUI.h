#pragma once

#include <optional>
#include <string>

namespace platform {

// What an update handler says about one command: enabled, check state and an
// optional new text. The caller applies it to the command's action.
class CmdUI {
public:
    explicit CmdUI(int id) noexcept : m_id(id) {}

    int Id() const noexcept { return m_id; }

    void Enable(bool on = true) noexcept { m_enabled = on; }
    // 0 clear, 1 checked, 2 indeterminate.
    void SetCheck(int state = 1) noexcept { m_check = state; }
    void SetText(std::string text) { m_text = std::move(text); }

    bool IsEnabled() const noexcept { return m_enabled; }
    std::optional<int> Check() const noexcept { return m_check; }
    const std::optional<std::string>& Text() const noexcept { return m_text; }

private:
    int m_id;
    bool m_enabled = false;
    std::optional<int> m_check;
    std::optional<std::string> m_text;
};

}  // namespace platform
