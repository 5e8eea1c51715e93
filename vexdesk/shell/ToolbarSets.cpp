/*
 * Holds the commands, pictures and button order of the frame's tool bars as static tables and
 * turns them into the specs the platform layer takes. A bar layout lists bare command ids;
 * building a spec looks each id up in the button table, so glyph, colour and icon are kept in one
 * place. Separately, a view kind is mapped to a set number and the set to the id of the bar to
 * show. The ids in the layouts and those in the bar constants are written out twice and have to
 * agree.
 */
#include "vexdesk/shell/ToolbarSets.h"

#include <cstdint>

namespace vexdesk {

namespace {

// One command's look, shared by the bars that list its id. The caption doubles as prompt and tip
// text, so changing it changes both.
struct Button {
    int id;
    const char* caption;
    const char* glyph;
    std::uint32_t colour;
    // Table rows with four values fall back to this empty string, so the pointer is not null for
    // them.
    const char* theme = "";  // freedesktop icon name, "" for the glyph alone
};

// Every bar command once, so a command shows the same picture on every bar.
const Button kButtons[] = {
    {57600, "New", "N", 0x2E7D32, "document-new"},
    {57601, "Open", "O", 0x1565C0, "document-open"},
    {57603, "Save", "S", 0x1565C0, "document-save"},
    {57607, "Print", "Pr", 0x455A64, "document-print"},
    {57635, "Cut", "X", 0x6D4C41, "edit-cut"},
    {57634, "Copy", "C", 0x6D4C41, "edit-copy"},
    {57637, "Paste", "V", 0x6D4C41, "edit-paste"},
    {57643, "Undo", "U", 0x8E24AA, "edit-undo"},
    {57644, "Redo", "R", 0x8E24AA, "edit-redo"},
    {6211, "List of Problems", "P", 0x6A1B9A},
    {6212, "List of Submodels", "S", 0x00838F},
    {6208, "Open Result File", "o", 0x283593},
    {6210, "Plot Result File", "pl", 0x283593},
    {6206, "Open Diagram File", "dg", 0x283593},
    {6071, "Load Layout", "L", 0x37474F, "view-restore"},
    {6052, "Show List of Errors", "E!", 0xC62828, "dialog-warning"},
    {57636, "Find", "F", 0x00695C, "edit-find"},
    {57640, "Repeat", "F+", 0x00695C, "go-down"},
    {57641, "Replace", "Rp", 0x00695C, "edit-find-replace"},
    {6156, "Execute Analysis", "▶", 0x2E7D32, "media-playback-start"},
    {6157, "Execute Analysis and Plot", "▶p", 0x2E7D32},
    {6022, "Convert Document to PDF", "pd", 0xBF360C},
    {6020, "Convert Document to HTML", "ht", 0xBF360C},
    {6026, "View Document in PDF", "vp", 0xD84315},
    {6025, "View Document in HTML", "vh", 0xD84315},
    {6023, "Publish Document in PostScript", "ps", 0xBF360C},
    {6105, "Bold", "B", 0x424242},
    {6112, "Italics", "I", 0x424242},
    {6108, "Enumerate", "1.", 0x424242},
    {6113, "Itemize", "•", 0x424242},
    {6114, "Next Item", "•+", 0x424242},
    {6111, "Inline Math", "$", 0x424242},
    {6107, "Displayed Math", "$$", 0x424242},
    {6109, "Equation", "=", 0x424242},
    {6118, "Table", "T", 0x424242},
    {6027, "View Document in PostScript", "vs", 0xD84315},
    {6207, "Open Problem Text", "pb", 0x283593},
    {6051, "Show Previous Error", "E<", 0xC62828, "go-previous"},
    {6046, "Show Next Error", "E>", 0xC62828, "go-next"},
    {6209, "View Semisymbolic Results", "ss", 0x283593},
    {6012, "Multiple Y", "mY", 0x0277BD},
    {6007, "Common Y", "cY", 0x0277BD},
    {6015, "Zero Y Offset", "0Y", 0x0277BD},
    {6011, "Logarithmic X", "lg", 0x0277BD},
    {6147, "Show Grid", "#", 0x0277BD},
    {6009, "Discrete X", "dX", 0x0277BD},
    {6153, "Select Variables", "v", 0x0277BD},
    {6154, "Add Text", "A", 0x0277BD},
    {6010, "Full View", "[]", 0x0277BD, "zoom-fit-best"},
    {6151, "Toggle Cursor Mode", "+", 0x0277BD},
    {6146, "Toggle Trace Mode", "~", 0x0277BD},
    {6152, "Select Curve", "c", 0x0277BD},
    {6150, "Show Point Marks", "·", 0x0277BD},
    {6148, "Plot Mark Occurrence", "m", 0x0277BD},
    {6039, "Select", "↖", 0x558B2F},
    {6138, "Place Symbol", "Sy", 0x558B2F},
    {6130, "Place Link", "─", 0x558B2F},
    {6135, "Place Link Junction", "•", 0x558B2F},
    {6145, "Place Multilink Entry", "M", 0x558B2F},
    {6137, "Place Node Label", "nl", 0x558B2F},
    {6131, "Place Pole Label", "pl", 0x558B2F},
    {6144, "Place Text Note", "Tx", 0x558B2F},
    {6142, "Place Rectangle", "▭", 0x558B2F},
    {6213, "Zoom In", "+", 0x546E7A, "zoom-in"},
    {6214, "Zoom Out", "-", 0x546E7A, "zoom-out"},
    {6037, "New Symbol", "nS", 0xAD1457},
    {6034, "Duplicate Symbol", "dS", 0xAD1457},
    {6141, "Place Polyline", "/\\", 0xAD1457},
    {6140, "Place Polygon", "△", 0xAD1457},
    {6133, "Place Filled Polygon", "▲", 0xAD1457},
    {6134, "Place Filled Rectangle", "▬", 0xAD1457},
    {6129, "Place Circle", "○", 0xAD1457},
    {6132, "Place Filled Circle", "●", 0xAD1457},
    {6128, "Place Arc", "◠", 0xAD1457},
    {6143, "Text", "T", 0xAD1457},
    {6139, "Place Pin", "pi", 0xAD1457},
};

// A bar as written in the table, before its ids are resolved. The id has to equal the matching
// constant in namespace bar, because ShownBarOfSet answers with that constant.
struct BarLayout {
    int id;
    const char* caption;
    std::vector<int> commands;  // 0 separates
};

// The order of the rows is the order in which the bars are created, and it differs from the set
// numbers: the LaTeX bar is fourth here but belongs to set 2. Do not index this table by set.
const std::vector<BarLayout>& Layouts()
{
    static const std::vector<BarLayout> layouts = {
        {221, "Basic", {57600, 57601, 0, 6211, 6212}},
        {211, "Text Editor", {57600, 57601, 57603, 57607, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 6211, 6212, 0, 6208, 6210, 6206, 6071, 0, 6052, 0, 57636, 57640, 57641, 0, 6156, 6157, 0, 6022, 6020, 0, 6026, 6025}},
        {227, "Textual Results/Log Files", {57600, 57601, 57607, 0, 57634, 0, 57636, 57640, 0, 6211, 6212, 0, 6207, 6210, 6206, 0, 6051, 6046, 0, 6209}},
        {216, "LaTeX", {57600, 57601, 57603, 57607, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 6211, 6212, 0, 6023, 6022, 6020, 0, 6105, 6112, 6108, 6113, 6114, 6111, 6107, 6109, 6118, 0, 6027, 6026, 6025}},
        {223, "Plotting", {57600, 57601, 57607, 0, 57634, 0, 6211, 6212, 0, 6207, 6208, 6206, 0, 6012, 6007, 6015, 6011, 6147, 6009, 0, 6153, 0, 6154, 0, 6010, 0, 6151, 6146, 0, 6152, 0, 6150, 0, 6148}},
        {210, "Diagram", {57600, 57601, 57603, 57607, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 6211, 6212, 0, 6207, 6208, 6210, 6071, 0, 6039, 6138, 6130, 6135, 6145, 6137, 6131, 6144, 6142, 0, 6213, 6214, 0, 6156, 6157, 0, 6026, 6025}},
        {233, "Symbol Library", {57600, 57601, 57603, 57607, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 6211, 6212, 0, 6037, 6034, 0, 6039, 6141, 6140, 6133, 6142, 6134, 6129, 6132, 6128, 6143, 6139, 0, 6213, 6214}},
    };
    return layouts;
}

// Linear search, where the first row with the id wins, so a second row for the same id would have
// no effect here. An id without a row, which includes the separator 0, gives null.
const Button* FindButton(int id)
{
    for (const Button& button : kButtons)
        if (button.id == id)
            return &button;
    return nullptr;
}

}  // namespace

int ToolbarSetOfViewKind(int viewKind)
{
    // Kinds outside 1 to 7, negative ones included, share set 0 and so end up with the Basic bar.
    return viewKind >= 1 && viewKind <= 7 ? viewKind : 0;
}

int ShownBarOfSet(int set)
{
    // Sets 0 and 7 share the Basic bar. ActiveViewSet (8) and EverySet (9) name no single bar and
    // fall to the default, so a caller has to resolve them before asking here.
    switch (set) {
    case 0:
    case 7: return bar::Basic;
    case 1: return bar::TextEditor;
    case 2: return bar::Latex;
    case 3: return bar::Results;
    case 4: return bar::Plotting;
    case 5: return bar::Diagram;
    case 6: return bar::SymbolLibrary;
    default: return 0;
    }
}

const std::vector<platform::ToolBarSpec>& ToolBarTable()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const std::vector<platform::ToolBarSpec> table = [] {
        std::vector<platform::ToolBarSpec> specs;
        for (const BarLayout& layout : Layouts()) {
            platform::ToolBarSpec spec{layout.id, layout.caption, {}};
            for (int id : layout.commands) {
                const Button* button = FindButton(id);
                // A default ToolButton stands for a separator. The Basic row 57600, 57601, 0,
                // 6211, 6212 thus becomes five entries with the third one default. Because the
                // test is on the lookup and not on 0, a command id added to a layout without a row
                // in kButtons also turns into a separator, with no error; add the button row
                // first.
                spec.buttons.push_back(button ? platform::ToolButton{id, button->glyph, button->colour, button->theme}
                                              : platform::ToolButton{});
            }
            specs.push_back(std::move(spec));
        }
        return specs;
    }();
    return table;
}

const std::vector<platform::CommandString>& ToolBarStrings()
{
    static const std::vector<platform::CommandString> strings = [] {
        std::vector<platform::CommandString> list;
        // The text has two parts split by a line break, the status prompt and then the tool tip,
        // and both are the caption: 6105 gives "Bold", a line break, "Bold". The list follows the
        // button table and not the bars, so a command that stands on several bars is listed once.
        for (const Button& button : kButtons)
            list.push_back({button.id, std::string(button.caption) + "\n" + button.caption});
        return list;
    }();
    return strings;
}

std::vector<platform::MenuItem> FileOpenMenu()
{
    using platform::Item;
    // The ampersand marks the letter that picks the item from the keyboard. Layout uses its y
    // because Library already has the L, so a new item needs a letter not yet taken.
    return {Item("&Problem", 6073), Item("&Submodel", 6074), Item("&Diagram", 6076), Item("&Results", 6078),
            Item("&Plot", 6079),    Item("&Library", 6077),  Item("La&yout", 6080)};
}

}  // namespace vexdesk
