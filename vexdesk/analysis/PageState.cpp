/*
 * Holds checks, enabled states and drop-down lists by control id, without widgets. Const lookups
 * leave the maps unchanged, while setters and the non-const Combo create an entry on first use.
 */
#include "vexdesk/analysis/PageState.h"

#include "utils/StringUtils.h"

namespace vexdesk {

std::string ComboState::Text() const
{
    return selection >= 0 && selection < static_cast<int>(items.size()) ? items[selection] : std::string();
}

void ComboState::Clear()
{
    items.clear();
    selection = -1;
}

int ComboState::Add(const std::string& item)
{
    items.push_back(item);
    return static_cast<int>(items.size()) - 1;
}

int ComboState::SelectPrefix(const std::string& prefix)
{
    // An empty prefix matches the first item, if there is one.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].size() >= prefix.size() && utils::EqualsNoCase(items[i].substr(0, prefix.size()), prefix)) {
            selection = static_cast<int>(i);
            return selection;
        }
    return -1;
}

bool CPageControls::IsChecked(int id) const
{
    auto found = m_controls.find(id);
    return found != m_controls.end() && found->second.checked;
}

bool CPageControls::IsEnabled(int id) const
{
    auto found = m_controls.find(id);
    // An id never set counts as enabled, as in ControlState's defaults.
    return found == m_controls.end() || found->second.enabled;
}

void CPageControls::Enable(std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        Enable(id, enabled);
}

void CPageControls::CheckRadio(int first, int last, int id)
{
    // The group's ids must be consecutive. After CheckRadio(10, 12, 11), CheckedRadio(10, 12)
    // answers 1; an id outside the range clears the whole group.
    for (int radio = first; radio <= last; ++radio)
        Check(radio, radio == id);
}

int CPageControls::CheckedRadio(int first, int last) const
{
    for (int radio = first; radio <= last; ++radio)
        if (IsChecked(radio))
            return radio - first;
    return -1;
}

const ComboState& CPageControls::Combo(int id) const
{
    // Static because the method returns a reference, which must outlive the call.
    static const ComboState empty;
    auto found = m_combos.find(id);
    return found == m_combos.end() ? empty : found->second;
}

std::string FirstWord(const std::string& text)
{
    // Text that begins with a blank gives an empty word.
    const std::size_t blank = text.find(' ');
    return blank == std::string::npos ? text : text.substr(0, blank);
}

}  // namespace vexdesk
