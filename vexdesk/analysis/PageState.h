#pragma once

#include <map>
#include <string>
#include <vector>

// What a page's logic sets on its controls, kept apart from the widgets so
// that the handlers run, and are tested, without a display. The page widget
// applies the state with its signals blocked and feeds the user's changes
// back.

namespace vexdesk {

struct ControlState {
    bool checked = false;
    bool enabled = true;
};

// A drop-down list: its items and the selected one.
struct ComboState {
    std::vector<std::string> items;
    int selection = -1;
    bool enabled = true;

    // The selected item's text; empty without a selection.
    std::string Text() const;
    void Clear();
    int Add(const std::string& item);
    // The first item that begins with prefix (ignoring case) becomes the
    // selection; without one the selection stays. Answers the item or -1.
    int SelectPrefix(const std::string& prefix);
};

class CPageControls {
public:
    bool IsChecked(int id) const;
    bool IsEnabled(int id) const;
    void Check(int id, bool checked) { m_controls[id].checked = checked; }
    void Enable(int id, bool enabled) { m_controls[id].enabled = enabled; }
    void Enable(std::initializer_list<int> ids, bool enabled);
    // Checks one radio of a group and clears the others.
    void CheckRadio(int first, int last, int id);
    // The index in the group of the checked radio; -1 when none is.
    int CheckedRadio(int first, int last) const;

    ComboState& Combo(int id) { return m_combos[id]; }
    const ComboState& Combo(int id) const;

    const std::map<int, ControlState>& Controls() const { return m_controls; }
    const std::map<int, ComboState>& Combos() const { return m_combos; }

private:
    std::map<int, ControlState> m_controls;
    std::map<int, ComboState> m_combos;
};

// "First words": the text before its first blank, or the whole text.
std::string FirstWord(const std::string& text);

}  // namespace vexdesk
