/*
 * Holds the font and style settings of each output kind and works out what the value lists show
 * for the selected elements. SetRecord, SetCurrentTab and SetSelection end in Merge, which
 * rebuilds the group states from the current tab's record; SetValue goes the other way and writes
 * into the packed entries of the selected elements. Tab and element numbers are brought into range
 * on entry, since later code uses them as indexes without a check.
 */
#include "vexdesk/shell/StylePageModel.h"

#include "platform/gdc/GDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "platform/gdc/styles/PlotStyles.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vexdesk {

int ParseFontSize(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    // Capped at INT_MAX + 1 in each round, so the next multiplication stays far inside long long.
    // The extra 1 lets a negative number reach INT_MIN, while a positive one is cut to INT_MAX
    // below. The text "-12pt" gives -12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

int StyleGroupValueCount(StyleGroup group)
{
    switch (group) {
    case StyleGroup::Colour: return gdc::ColourCount;
    case StyleGroup::Width: return gdc::PenWidthSteps;
    case StyleGroup::Mark: return gdc::PointMarkShapes;
    }
    return 0;
}

CStylePageModel::CStylePageModel(Kind kind) : m_kind(kind)
{
    // Each record has an entry for every element from the start, so Merge can index them before
    // any SetRecord.
    for (StyleRecord& record : m_records)
        record.entries.assign(static_cast<std::size_t>(ElementCount()), 0);
}

int CStylePageModel::ElementCount() const noexcept
{
    return m_kind == Kind::Plot ? gdc::PlotElementCount : gdc::DiagramElementCount;
}

std::string CStylePageModel::ElementText(int element) const
{
    return m_kind == Kind::Plot ? gdc::PlotElementText(element) : gdc::DiagramElementText(element);
}

bool CStylePageModel::ElementHas(int element, StyleGroup group) const
{
    if (element < 0 || element >= ElementCount())
        return false;
    if (m_kind == Kind::Diagram)
        return group != StyleGroup::Mark;
    switch (group) {
    case StyleGroup::Colour: return gdc::PlotElementHasColour(element);
    case StyleGroup::Width: return gdc::PlotElementHasWidth(element);
    case StyleGroup::Mark: return gdc::PlotElementHasMark(element);
    }
    return false;
}

void CStylePageModel::SetRecord(int kind, StyleRecord record)
{
    if (kind < 0 || kind >= gdc::OutputKindCount)
        return;
    record.entries.resize(static_cast<std::size_t>(ElementCount()), 0);
    m_records[static_cast<std::size_t>(kind)] = std::move(record);
    Merge();
}

void CStylePageModel::SetCurrentTab(int tab)
{
    m_tab = std::clamp(tab, 0, gdc::OutputKindCount - 1);
    Merge();
}

void CStylePageModel::SetSelection(const std::vector<int>& elements)
{
    m_selection.clear();
    for (int element : elements)
        if (element >= 0 && element < ElementCount())
            m_selection.push_back(element);
    // std::unique removes only neighbouring duplicates, so the sort comes first: 5, 2, 5 becomes
    // 2, 5.
    std::sort(m_selection.begin(), m_selection.end());
    m_selection.erase(std::unique(m_selection.begin(), m_selection.end()), m_selection.end());
    Merge();
}

namespace {

int FieldOf(StyleGroup group, int entry)
{
    switch (group) {
    case StyleGroup::Colour: return gdc::EntryColour(entry);
    case StyleGroup::Width: return gdc::EntryWidth(entry);
    case StyleGroup::Mark: return gdc::EntryMark(entry);
    }
    return -1;
}

}  // namespace

void CStylePageModel::Merge()
{
    const std::vector<int>& entries = CurrentRecord().entries;
    for (int g = 0; g < StyleGroupCount; ++g) {
        const auto group = static_cast<StyleGroup>(g);
        StyleGroupState state;
        state.enabled = !m_selection.empty() && (g != static_cast<int>(StyleGroup::Mark) || HasMarks());
        // Kept apart from the value because -1 already means mixed: for 3, 7, 7 the value goes 3,
        // -1, -1, where a test for -1 alone would take the last 7 as a first value.
        bool first = true;
        for (int element : m_selection) {
            if (!ElementHas(element, group)) {
                // One element without the field disables the group, but the others still decide
                // the value, so a disabled group can carry one.
                state.enabled = false;
                continue;
            }
            const int value = FieldOf(group, entries[static_cast<std::size_t>(element)]);
            if (first)
                state.value = value;
            else if (state.value != value)
                state.value = -1;
            first = false;
        }
        // A list shows only values it has.
        if (state.value >= StyleGroupValueCount(group))
            state.value = -1;
        m_groups[static_cast<std::size_t>(g)] = state;
    }
}

void CStylePageModel::SetValue(StyleGroup group, int value)
{
    if (!Group(group).enabled || value < 0 || value >= StyleGroupValueCount(group))
        return;
    std::vector<int>& entries = CurrentRecord().entries;
    // An enabled group means that each selected element has the field, so ElementHas is not asked
    // again.
    for (int element : m_selection) {
        int& entry = entries[static_cast<std::size_t>(element)];
        switch (group) {
        case StyleGroup::Colour: entry = gdc::WithEntryColour(entry, value); break;
        case StyleGroup::Width: entry = gdc::WithEntryWidth(entry, value); break;
        case StyleGroup::Mark: entry = gdc::WithEntryMark(entry, value); break;
        }
        // Diagram entries hold a colour and a width only.
        if (m_kind == Kind::Diagram)
            entry &= 0xFFFF;
    }
    // The selected elements were just given this one value, so the group is set directly without a
    // Merge.
    m_groups[static_cast<std::size_t>(group)].value = value;
}

void CStylePageModel::SetFace(std::string face)
{
    CurrentRecord().face = std::move(face);
}

void CStylePageModel::SetSizeText(std::string_view text)
{
    // Text without digits stores 0 here, and a minus sign is kept.
    CurrentRecord().size = ParseFontSize(text);
}

}  // namespace vexdesk
