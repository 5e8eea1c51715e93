#pragma once

#include "platform/gdc/styles/StyleEntry.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The Plot and Diagram pages of the options without widgets: the four style
// records, the current output tab, the selected elements merged into the
// colour, width and mark groups, and the writes of the picked values.

namespace vexdesk {

// One output kind's copy while the options are open.
struct StyleRecord {
    std::string face;
    int size = 0;
    std::vector<int> entries;
    friend bool operator==(const StyleRecord&, const StyleRecord&) = default;
};

enum class StyleGroup { Colour, Width, Mark };
inline constexpr int StyleGroupCount = 3;

// A group is enabled when its field applies to every selected element; its
// value is the one all selected elements share, else -1 (mixed or none).
struct StyleGroupState {
    bool enabled = false;
    int value = -1;
    friend bool operator==(const StyleGroupState&, const StyleGroupState&) = default;
};

// The C library's integer conversion of a typed size: leading blanks, a
// sign, the digits up to the first other character; no digits give 0. Long
// digit strings saturate instead of overflowing.
int ParseFontSize(std::string_view text);

class CStylePageModel {
public:
    enum class Kind { Plot, Diagram };

    explicit CStylePageModel(Kind kind);

    Kind GetKind() const noexcept { return m_kind; }
    bool HasMarks() const noexcept { return m_kind == Kind::Plot; }
    int ElementCount() const noexcept;
    std::string ElementText(int element) const;
    // Whether the page sets the group's field of the element.
    bool ElementHas(int element, StyleGroup group) const;

    // The record of an output kind; its entries are cut or padded with 0 to
    // the page's element count.
    void SetRecord(int kind, StyleRecord record);
    const std::array<StyleRecord, gdc::OutputKindCount>& Records() const noexcept { return m_records; }
    const StyleRecord& Current() const noexcept { return m_records[static_cast<std::size_t>(m_tab)]; }

    int CurrentTab() const noexcept { return m_tab; }
    // Another output kind (0..3, others taken as the nearest); the selection
    // is merged again over its record.
    void SetCurrentTab(int tab);
    // The width labels and previews of the Print and PostScript tabs are
    // those of paper.
    bool WidthsForPrinting() const noexcept { return m_tab == gdc::OutputPrint || m_tab == gdc::OutputExport; }

    // The selected elements in any order; those out of range are dropped.
    void SetSelection(const std::vector<int>& elements);
    const std::vector<int>& Selection() const noexcept { return m_selection; }
    const StyleGroupState& Group(StyleGroup group) const noexcept { return m_groups[static_cast<int>(group)]; }

    // A picked value goes into the field of every selected element of the
    // current record; nothing happens while the group is disabled or for a
    // value outside the list.
    void SetValue(StyleGroup group, int value);

    void SetFace(std::string face);
    void SetSizeText(std::string_view text);

private:
    void Merge();
    StyleRecord& CurrentRecord() noexcept { return m_records[static_cast<std::size_t>(m_tab)]; }

    Kind m_kind;
    std::array<StyleRecord, gdc::OutputKindCount> m_records;
    int m_tab = 0;
    std::vector<int> m_selection;
    std::array<StyleGroupState, StyleGroupCount> m_groups;
};

// The number of items of a group's value list: 16 colours, 14 widths, 5 marks.
int StyleGroupValueCount(StyleGroup group);

}  // namespace vexdesk
