/*
 * Turns diagrams into text files of one object per line and back, for the current form and an
 * older one. A line is split at blanks into fields, the first field picks the reader, and the
 * object built is handed to the diagram's Insert; WriteText goes the other way through
 * WriteObject. Symbols for parts come from an ILibrarySymbols, whose file-backed version loads and
 * caches libraries by path. LoadFile reads and checks the whole text before it clears the diagram,
 * so a refused file changes nothing. The field order is shared by WriteObject, CreateDiagramObject
 * and DiaIsWholeLine, which have to change together.
 */
#include "diagram/DiagramFile.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "diagram/Diagram.h"
#include "platform/gdc/GDC.h"
#include "utils/Convert.h"
#include "utils/DirManager.h"
#include "utils/DocumentSave.h"
#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"

namespace diagram {

namespace {

// Object points are snapped to this grid when read, while tag offsets computed for the old form
// use the finer one below.
constexpr int DiaPointGrid = 100;
constexpr int DiaTagGrid = 20;

Point DiaSnappedPoint(const std::vector<std::string>& fields, std::size_t i)
{
    return SnapToGrid({ParseCoordinate(fields, i), ParseCoordinate(fields, i + 1)}, DiaPointGrid);
}

// A missing field counts as 0, so callers may ask for optional fields without testing the field
// count first.
int DiaInt(const std::vector<std::string>& fields, std::size_t i)
{
    return i < fields.size() ? utils::StringToInt(fields[i]) : 0;
}

// A symbol name with a blank or none at all is quoted, so that it stays one field.
void DiaWriteName(std::string& out, const std::string& name)
{
    if (name.empty() || name.find(' ') != std::string::npos)
        AppendQuoted(out, name);
    else
        out += name;
}

// The symbol from the libraries, else from the locator; one reference for the caller.
CDSymbol* DiaFindSymbol(const std::string& library, const std::string& symbol, const std::string& path,
                        ILibrarySymbols& libraries, SymbolLocator* locator)
{
    // The search starts from the folder the diagram file is in. The locator is asked only when the
    // libraries have no such symbol, and a null locator means there is no second try.
    const std::string folder = utils::GetFolder(path);
    CDSymbol* found = libraries.FindLibrarySymbol(library, symbol, folder);
    if (!found && locator)
        found = locator->Locate(library, symbol, folder);
    return found;
}

// Uses up the caller's reference: the part is built first and the reference given back afterwards,
// so the caller must not release the symbol again. The symbol must not be null, since Release is
// called on it untested.
std::unique_ptr<CDPart> DiaMakePart(CDSymbol* symbol, const std::string& path)
{
    auto part = std::make_unique<CDPart>(symbol, path);
    symbol->Release();
    return part;
}

// Needs at least 6 fields, which CreateDiagramObject checks before calling; fields 1, 2 and, in
// the mirror variant, 6 are indexed directly.
std::unique_ptr<CDSelectable> DiaReadPart(const std::vector<std::string>& fields, const std::string& path,
                                          ILibrarySymbols& libraries, SymbolLocator* locator)
{
    // The suffix is dropped only for the lookup. A placeholder gets the library field as it stands
    // in the line, so that it is written back in the same form.
    const std::string library = utils::RemoveSuffix(fields[1], ".lbr");
    CDSymbol* symbol = DiaFindSymbol(library, fields[2], path, libraries, locator);
    const std::size_t n = fields.size();
    // The field count alone tells the two variants apart. A part line has 6 fields plus 4 for each
    // tag, giving 6, 10 or 14; a separate mirror field makes that 7, 11 or 15.
    const bool mirrorField = n == 7 || n == 11 || n == 15;
    // A symbol found nowhere leaves a placeholder with the line's tags: the
    // part is kept and written back as it was.
    if (!symbol) {
        const std::size_t tagStart = mirrorField ? 7 : 6;
        // Counts the complete groups of 4 tag fields. With 10 fields and no mirror field, tagStart
        // is 6 and 10 >= 6 + 4 gives one tag; 14 fields give two, and 6 give none.
        const int tags = n >= tagStart + 8 ? 2 : n >= tagStart + 4 ? 1 : 0;
        symbol = CDSymbol::MakePlaceholder(fields[1], fields[2], tags);
    }
    auto part = DiaMakePart(symbol, path);
    part->SetPosition(DiaSnappedPoint(fields, 3));
    if (mirrorField) {
        // An older variant with a separate mirror field.
        part->SetOrientation(DiaInt(fields, 5), fields[6] == "1");
        part->GetNameTag().Read(fields, 7);
        part->GetValueTag().Read(fields, 11);
    } else {
        // WriteObject adds 4 to the orientation of a mirrored part, so one number holds both: 6
        // stands for orientation 2, mirrored.
        const int m = DiaInt(fields, 5);
        part->SetOrientation(m, (m & 4) != 0);
        part->GetNameTag().Read(fields, 6);
        part->GetValueTag().Read(fields, 10);
    }
    // Hidden after both tags were read, so that nothing in the line's tag fields can show them
    // again.
    if (part->IsReference()) {
        part->GetNameTag().SetVisible(false);
        part->GetValueTag().SetVisible(false);
    }
    return part;
}

std::unique_ptr<CDConnector> DiaReadConnector(const std::vector<std::string>& fields)
{
    // The keyword and two x, y pairs. The old form's "line" entries have the same layout and come
    // through here too.
    if (fields.size() != 5)
        return nullptr;
    auto connector = std::make_unique<CDConnector>();
    connector->SetPoints(DiaSnappedPoint(fields, 1), DiaSnappedPoint(fields, 3));
    return connector;
}

// Element types of the old part lines, row by row, and their libraries.
struct DiaOldLibrary {
    const char* library;
    // Each list ends with a null pointer, which is what tells the search where to stop. With seven
    // slots a row can hold six names at most, and "electric" is already full.
    const char* types[7];
};

const DiaOldLibrary DiaOldLibraries[] = {
    {"electric", {"G_ELE", "R_ELE", "L_ELE", "C_ELE", "ELE_OA", "REF_ELE", nullptr}},
    {"translatory", {"G_TRA", "L_TRA", "C_TRA", "REF_TRA", nullptr}},
    {"rotary", {"G_ROT", "L_ROT", "C_ROT", "REF_ROT", nullptr}},
    {"fluid", {"G_FLU", "L_FLU", "C_FLU", "REF_FLU", nullptr}},
    {"thermal", {"G_THE", "C_THE", "REF_THE", nullptr}},
    {"magnetic", {"G_MAG", "C_MAG", "REF_MAG", nullptr}},
    {"generic", {"C_GEN", "G_GEN", "L_GEN", nullptr}},
    {"energy transfer", {"TRA_TRA", "TRA_GYR", nullptr}},
    {"energy storing", {"ACC_TRA", "ACC_GYR", nullptr}},
    {"multi_domain", {"J_SOURCE", "E_SOURCE", "ACR_MET", "THR_MET", nullptr}},
    {"block_basic", {"BS", "BD", "BI", "BT", "BO", nullptr}},
};

// Null for a type that is in no row; DiaReadOldPart then drops the line.
const char* DiaOldLibraryOf(const std::string& type)
{
    for (const DiaOldLibrary& row : DiaOldLibraries)
        if (utils::FindInList(type, row.types) >= 0)
            return row.library;
    return nullptr;
}

// The unit step of a quarter-turn orientation (0 up, 1 right, 2 down, 3 left).
Point DiaDirection(int orientation)
{
    // The y axis points down, so up is -1. The mask below keeps the index within 0 to 3 for any
    // int: -1 gives 3, which is left.
    static const Point steps[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    return steps[orientation & 3];
}

// Takes lines of exactly 8 fields: two keywords, the position, an orientation code, the text's
// position and the text itself.
std::unique_ptr<CDSelectable> DiaReadOldLabel(const std::vector<std::string>& fields, gdc::CGDC& measure)
{
    if (fields.size() != 8)
        return nullptr;
    const int code = DiaInt(fields, 4);
    // Only the quarter-turn counts, so the shift is taken modulo 4: a code
    // near the int limit does not overflow.
    const unsigned shift = code == 4 || code == 6 || code == 9 || code == 11 || code > 11 ? 2u : 0u;
    const int orientation = static_cast<int>((static_cast<unsigned>(code) + shift) & 3u);
    const Point direction = DiaDirection(orientation);
    // Back by twice the stub length from the old position.
    const std::int64_t px = std::int64_t{ParseCoordinate(fields, 2)} - 200 * direction.x;
    const std::int64_t py = std::int64_t{ParseCoordinate(fields, 3)} - 200 * direction.y;
    // The text's place is made relative to the moved label, measured before the label is snapped
    // to the grid.
    const std::int64_t tx = ParseCoordinate(fields, 5) - px;
    const std::int64_t ty = ParseCoordinate(fields, 6) - py;
    const Point position = SnapToGrid({ClampCoordinate(px), ClampCoordinate(py)}, DiaPointGrid);
    auto label = std::make_unique<CDNodeLabel>(false, position, orientation);
    CDTag& tag = label->GetNameTag();
    tag.SetText(fields[7]);
    const Size size = tag.GetTextSize(measure);
    // The old text position is taken as the middle of the text, so half its measured size is
    // subtracted: tx = 200 with a width of 80 gives an offset of 160. The text has to be set
    // before it is measured.
    tag.SetOffset(SnapToGrid({ClampCoordinate(tx - size.cx / 2), ClampCoordinate(ty - size.cy / 2)}, DiaTagGrid));
    return label;
}

// Reads two layouts. A "system" line has the element type in field 1 and its position from field
// 2; "public" and "private" lines name library and symbol in fields 1 and 2 and have the position
// from field 3. From there on k is the index of x and the rest is read relative to it. The caller
// ensures at least 2 fields.
std::unique_ptr<CDSelectable> DiaReadOldPart(const std::vector<std::string>& fields, const std::string& path,
                                             ILibrarySymbols& libraries, gdc::CGDC& measure)
{
    const std::string folder = utils::GetFolder(path);
    CDSymbol* symbol = nullptr;
    std::size_t k = 0;
    if (fields[0] == "system") {
        // The element type follows 8 characters of prefix.
        if (fields[1].size() < 8)
            return nullptr;
        const std::string type = fields[1].substr(8);
        const char* library = DiaOldLibraryOf(type);
        if (!library)
            return nullptr;
        k = 2;
        // Fields k, k + 1 and k + 2 are x, y and the orientation code; without all three there is
        // no part. Tag fields after them are optional.
        if (fields.size() <= k + 2)
            return nullptr;
        symbol = libraries.FindLibrarySymbol(library, type, folder);
    } else {
        k = 3;
        if (fields.size() <= k + 2)
            return nullptr;
        symbol = libraries.FindLibrarySymbol(fields[1], fields[2], folder);
    }
    // Unlike the current form, no placeholder is made here: a part whose symbol is not found is
    // left out of the diagram.
    if (!symbol)
        return nullptr;
    auto part = DiaMakePart(symbol, path);
    const Point position = DiaSnappedPoint(fields, k);
    part->SetPosition(position);
    const int m = DiaInt(fields, k + 2);
    // Codes 0 to 3 are plain quarter-turns and 4 to 11 are mirrored. A mirrored even code is
    // turned by half, and any code from 8 on by another half. So 4 gives (4 - 2) & 3 = 2, 5 gives
    // 1, and 8 first gives 2 and then 0; 12 is not mirrored and gives 0, then 2.
    int orientation = m & 3;
    const bool mirrored = m >= 4 && m < 12;
    if (mirrored && m % 2 == 0)
        orientation = (m - 2) & 3;
    if (m >= 8)
        orientation = (orientation - 2) & 3;
    part->SetOrientation(orientation, mirrored);

    CDTag& name = part->GetNameTag();
    CDTag& value = part->GetValueTag();
    // Starts from the offset the new part's name tag already has, which stays the base when the
    // line gives no text position.
    std::int64_t ox = name.GetOffset().x;
    std::int64_t oy = name.GetOffset().y;
    if (fields.size() > k + 4) {
        // The old form stores the text's position in diagram coordinates; a tag's offset is
        // relative to the part.
        ox = std::int64_t{ParseCoordinate(fields, k + 3)} - position.x;
        oy = std::int64_t{ParseCoordinate(fields, k + 4)} - position.y;
    }
    if (fields.size() > k + 5) {
        name.SetText(fields[k + 5]);
        std::string text;
        // The value is everything after the name. A value holding blanks was split into several
        // fields, so they are joined again: "a" and "b" become "a b".
        for (std::size_t i = k + 6; i < fields.size(); ++i) {
            if (i > k + 6)
                text += ' ';
            text += fields[i];
        }
        value.SetText(std::move(text));
    }
    const Size nameSize = name.GetTextSize(measure);
    const Size valueSize = value.GetTextSize(measure);
    // Half the wider of the two texts: widths of 120 and 80 give 60. The offset then moves left by
    // that much and up by the name's height. When both widths are below 2 this is 0 and the offset
    // is left alone.
    const int v = std::max(nameSize.cx, valueSize.cx) / 2;
    if (v != 0) {
        ox -= v;
        oy -= nameSize.cy;
    }
    const Point offset = SnapToGrid({ClampCoordinate(ox), ClampCoordinate(oy)}, DiaTagGrid);
    name.SetOffset(offset);
    // The value goes 100 units below the name, at the same x, so the two tags keep their distance
    // after snapping.
    value.SetOffset({offset.x, ShiftCoordinate(offset.y, 100)});
    return part;
}

// Lines of the text without their LF, every CR dropped.
class DiaLineReader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit DiaLineReader(std::string_view text) : m_text(text) {}
    // Returns false at the end of the text. A last line without LF is still delivered, and a final
    // LF is not followed by an extra empty line. The caller's string is reused for each line.
    bool Next(std::string& line)
    {
        if (m_position >= m_text.size())
            return false;
        std::size_t end = m_text.find('\n', m_position);
        if (end == std::string_view::npos)
            end = m_text.size();
        line.clear();
        for (std::size_t i = m_position; i < end; ++i)
            if (m_text[i] != '\r')
                line += m_text[i];
        // After a last line without LF this is one past the size, which is why Next tests with >=
        // and Percent takes the smaller of the two.
        m_position = end + 1;
        return true;
    }
    // The share of the text read, 0 to 100.
    int Percent() const
    {
        // An empty text counts as fully read, which also keeps the division from being by zero.
        return m_text.empty() ? 100 : static_cast<int>(std::min(m_position, m_text.size()) * 100 / m_text.size());
    }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

bool DiaIsKeyword(const std::string& word)
{
    static const char* const keywords[] = {"title",  "model", "part", "connector", "vectorentry",
                                           "label", "port",  "text", "rectangle", nullptr};
    return utils::FindInList(word, keywords) >= 0;
}

// Keywords of symbol-library lines that no diagram line has: a library
// names its first symbol before anything a diagram reader would take (its
// "text" lines read as notes).
bool DiaIsLibraryKeyword(const std::string& word)
{
    static const char* const keywords[] = {"symbol", "component", "shortcut", "type", "morvex", "desc",
                                           "dimension", "border", "hotspot", "pin", nullptr};
    return utils::FindInList(word, keywords) >= 0;
}

// Whether a line has as many fields as the writer gives its kind: a last
// line without its line end that has not was cut short.
bool DiaIsWholeLine(const std::string& line, const std::vector<std::string>& fields)
{
    // An odd number of quotes means that a quoted field was still open where the text stopped.
    if (std::count(line.begin(), line.end(), '"') % 2 != 0)
        return false;
    const std::size_t n = fields.size();
    const std::string& keyword = fields[0];
    if (keyword == "title")
        return n == 2;
    if (keyword == "model")
        return n == 1;
    // 6 fields with 4 more for each tag, and the same counts plus one for the variant with a
    // mirror field, as DiaReadPart takes them.
    if (keyword == "part")
        return n == 6 || n == 7 || n == 10 || n == 11 || n == 14 || n == 15;
    if (keyword == "connector" || keyword == "rectangle")
        return n == (keyword == "connector" ? 5u : 6u);
    if (keyword == "vectorentry")
        return n == 9;
    if (keyword == "label" || keyword == "port")
        return n == 8;
    if (keyword == "text")
        return n == 4;
    // No kind of line: the reader would drop it.
    return false;
}

// A file of some other kind, or one cut short, is refused before anything
// of the diagram changes. Only the lines up to the first diagram line and the
// last line are split: a large file is not read twice.
void DiaCheckFile(std::string_view text, const std::string& path)
{
    // A NUL byte never belongs in a diagram's text, so binary files are refused here before any
    // line is split.
    if (text.find('\0') != std::string_view::npos)
        throw std::runtime_error(path + ": not a diagram file");
    DiaLineReader lines(text);
    std::string line;
    std::vector<std::string> fields;
    bool known = false;
    // Lines with an unknown first word are passed over, and the first diagram keyword ends the
    // search. A library keyword met before that refuses the file.
    while (!known && lines.Next(line)) {
        fields.clear();
        utils::SplitString(fields, line, ' ');
        if (!fields.empty() && DiaIsLibraryKeyword(fields[0]))
            throw std::runtime_error(path + ": not a diagram file");
        known = !fields.empty() && DiaIsKeyword(fields[0]);
    }
    // An empty file, or one of blanks and line ends only, passes and loads as an empty diagram.
    // Anything else needs at least one diagram keyword.
    if (!known && text.find_first_not_of(" \r\n") != std::string_view::npos)
        throw std::runtime_error(path + ": not a diagram file");
    if (text.empty() || text.ends_with('\n'))
        return;
    const std::size_t newline = text.rfind('\n');
    const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
    line.clear();
    // The last line is taken straight from the end of the text, so its CRs are dropped here as
    // DiaLineReader would do.
    for (const char c : text.substr(start))
        if (c != '\r')
            line += c;
    fields.clear();
    utils::SplitString(fields, line, ' ');
    if (fields.empty())
        return;
    // Lines are counted from 1: with two LFs before it, the last line is number 3.
    const std::string number = std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
    // Both outcomes refuse the file; the field count only decides which message the user gets.
    if (!DiaIsWholeLine(line, fields))
        throw std::runtime_error(path + ": the file ends early at line " + number);
    // Every save ends its last line: one cut inside its last number has its
    // fields and still lost the rest of the file.
    throw std::runtime_error(path + ": the file may be cut short: its last line, " + number +
                             ", has no line end, which every saved diagram has");
}

// Failures, including a file larger than MaxFileBytes, become exceptions with the check's message.
// Both loaders call this before Clear, so the diagram is still whole when it throws.
std::string DiaReadWholeFile(const std::string& path)
{
    std::string text;
    const utils::FileCheck check = utils::ReadRegularFile(path, MaxFileBytes, text);
    if (!check)
        throw std::runtime_error(check.message);
    return text;
}

}  // namespace

// Symbols from files

CFileLibrarySymbols::CFileLibrarySymbols(std::vector<std::string> modelFolders)
    : m_modelFolders(std::move(modelFolders))
{
}

// Only m_byPath is walked: m_byName can hold the same library under several folders or names, and
// would give it up more than once.
CFileLibrarySymbols::~CFileLibrarySymbols()
{
    // A symbol still held by a part outlives its library.
    for (auto& [path, library] : m_byPath)
        library->SafeDelete();
}

// Looks in two caches: by folder and name to save the search on disk, then by path so that two
// names leading to one file share its library. The result stays owned by this object.
CDLibrary* CFileLibrarySymbols::FindLibrary(const std::string& library, const std::string& folder)
{
    const auto key = std::make_pair(folder, utils::ToLower(library));
    const auto known = m_byName.find(key);
    if (known != m_byName.end())
        return known->second;
    const std::string file = library + "." + utils::FileExtensions::SymbolLibrary;
    // The diagram's own folder wins; the model folders are tried in order only while nothing was
    // found.
    std::string path = utils::FindFileIgnoringCase(folder, file);
    for (int i = 0; path.empty() && i < GetModelDirCount(); ++i)
        path = utils::FindFileIgnoringCase(GetModelDir(i), file);
    CDLibrary* loaded = nullptr;
    if (!path.empty()) {
        // The entry is created as null when the path is new, and the reference lets the loaded
        // library be stored in place.
        CDLibrary*& byPath = m_byPath[path];
        if (!byPath)
            byPath = new CDLibrary(library, path);
        loaded = byPath;
    }
    // A failed search is remembered as null as well, so a library file added later is not noticed
    // by this object for that folder and name.
    m_byName.emplace(key, loaded);
    return loaded;
}

CDSymbol* CFileLibrarySymbols::FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                                 const std::string& folder)
{
    CDLibrary* found = FindLibrary(library, folder);
    CDSymbol* result = found ? found->FindSymbol(symbol) : nullptr;
    // The library keeps its own hold on the symbol; this extra reference is the one DiaMakePart
    // gives back.
    if (result)
        result->AddRef();
    return result;
}

// Line readers

std::unique_ptr<CDSelectable> CreateDiagramObject(const std::vector<std::string>& fields, const std::string& path,
                                                  ILibrarySymbols& libraries, SymbolLocator* locator)
{
    if (fields.empty())
        return nullptr;
    const std::string& keyword = fields[0];
    const std::size_t n = fields.size();
    if ((keyword == "label" || keyword == "port") && n >= 4) {
        auto label = std::make_unique<CDNodeLabel>(keyword == "port", DiaSnappedPoint(fields, 1), DiaInt(fields, 3) & 3);
        // Set before the tag is read, because a line of 4 fields is accepted and has no tag fields
        // at all.
        label->GetNameTag().SetOffset({0, 0});
        label->GetNameTag().Read(fields, 4);
        return label;
    }
    if (keyword == "part" && n >= 6)
        return DiaReadPart(fields, path, libraries, locator);
    if (keyword == "connector")
        return DiaReadConnector(fields);
    if (keyword == "vectorentry" && n == 9) {
        auto entry = std::make_unique<CDBusEntry>();
        entry->SetPoints(DiaSnappedPoint(fields, 1), DiaSnappedPoint(fields, 3));
        entry->GetNameTag().Read(fields, 5);
        return entry;
    }
    if (keyword == "text" && n >= 4) {
        auto note = std::make_unique<CDTextNote>(fields[3]);
        note->GetTextTag().SetText(fields[3]);
        // A note's point is kept as the offset of its text tag.
        note->GetTextTag().SetOffset(DiaSnappedPoint(fields, 1));
        return note;
    }
    if (keyword == "rectangle" && n >= 6) {
        // The corners are taken as they are, without the snapping that points get.
        const Rect r{ParseCoordinate(fields, 1), ParseCoordinate(fields, 2), ParseCoordinate(fields, 3),
                     ParseCoordinate(fields, 4)};
        // Any word other than "dashed" makes a solid rectangle.
        return std::make_unique<CDRectangle>(r, fields[5] != "dashed");
    }
    return nullptr;
}

std::unique_ptr<CDSelectable> CreateOldDiagramObject(const std::vector<std::string>& fields,
                                                     const std::string& path, ILibrarySymbols& libraries,
                                                     gdc::CGDC& measure)
{
    if (fields.size() < 2)
        return nullptr;
    const std::string& keyword = fields[0];
    // Must come before the general "system" case: there "element_node" would lose 8 characters as
    // a prefix, leaving the type "node", which no library has, and the label would be dropped.
    if (keyword == "system" && fields[1] == "element_node")
        return DiaReadOldLabel(fields, measure);
    if (keyword == "system" || keyword == "public" || keyword == "private")
        return DiaReadOldPart(fields, path, libraries, measure);
    if (keyword == "line")
        return DiaReadConnector(fields);
    return nullptr;
}

// The diagram's file

void CDDiagram::SetTitle(std::string title) { m_title = WithoutDoubleQuotes(std::move(title)); }

void CDDiagram::WriteObject(std::string& out, const CDSelectable& object)
{
    // The kind selects the cast, so it has to agree with the object's real class; a mismatch
    // throws std::bad_cast from the reference cast.
    switch (object.GetKind()) {
    case KindPart: {
        const auto& part = dynamic_cast<const CDPart&>(object);
        out += "part ";
        AppendQuoted(out, part.GetSymbol().GetLibraryName());
        out += ' ';
        DiaWriteName(out, part.GetSymbol().GetName());
        out += ' ';
        AppendPoint(out, part.GetPosition());
        out += ' ';
        AppendInt(out, part.GetOrientation() + (part.IsMirrored() ? 4 : 0));
        // Tags have no names in the line: the reader finds the name tag from field 6 and the value
        // tag from field 10.
        if (part.HasType()) {
            out += ' ';
            part.GetNameTag().Write(out);
        }
        if (part.HasValue()) {
            out += ' ';
            part.GetValueTag().Write(out);
        }
        break;
    }
    case KindConnector: {
        const auto& connector = dynamic_cast<const CDConnector&>(object);
        out += "connector ";
        AppendPoint(out, connector.GetPoint(0));
        out += ' ';
        AppendPoint(out, connector.GetPoint(1));
        break;
    }
    case KindBusEntry: {
        const auto& entry = dynamic_cast<const CDBusEntry&>(object);
        out += "vectorentry ";
        AppendPoint(out, entry.GetPoint(0));
        out += ' ';
        AppendPoint(out, entry.GetPoint(1));
        out += ' ';
        entry.GetNameTag().Write(out);
        break;
    }
    case KindLabel: {
        const auto& label = dynamic_cast<const CDNodeLabel&>(object);
        out += (label.IsPort() ? "port " : "label ");
        AppendPoint(out, label.GetPosition());
        out += ' ';
        AppendInt(out, label.GetOrientation());
        out += ' ';
        label.GetNameTag().Write(out);
        break;
    }
    case KindTextNote: {
        const auto& note = dynamic_cast<const CDTextNote&>(object);
        out += "text ";
        AppendPoint(out, note.GetPosition());
        out += ' ';
        // Quoted so that a note with blanks comes back as the single field 3.
        AppendQuoted(out, note.GetTextTag().GetText());
        break;
    }
    case KindRectangle: {
        const auto& rectangle = dynamic_cast<const CDRectangle&>(object);
        out += "rectangle ";
        AppendRect(out, rectangle.GetRect());
        out += (rectangle.IsSolid() ? " solid" : " dashed");
        break;
    }
    default:
        // Returns instead of breaking, so a kind that has no line form does not leave an empty
        // line behind.
        return;
    }
    out += '\n';
}

std::string MissingSymbolsMessage(const CDDiagram& diagram, const CFolderSymbolLocator* asked)
{
    constexpr std::size_t named = 5;
    std::size_t count = 0;
    std::vector<std::string> lines;
    for (const CDPart& part : diagram.GetParts()) {
        const CDSymbol& symbol = part.GetSymbol();
        if (!symbol.IsPlaceholder() || (asked && asked->WasAsked(symbol.GetName())))
            continue;
        // The count goes on after the list is full, so that the rest can be told as a number: with
        // 8 missing symbols, 5 are listed and the count is 8.
        if (++count <= named)
            lines.push_back(part.GetName() + ": symbol " + symbol.GetName() + " of library " +
                            utils::RemoveSuffix(symbol.GetLibraryName(), ".lbr"));
    }
    if (count == 0)
        return {};
    const std::string list = utils::NamedLinesAndMore(lines, count);
    if (count == 1)
        return "The symbol of 1 part is missing. The part is kept as a crossed-out box and written back "
               "unchanged when the diagram is saved, but cannot be simulated until a library holding its symbol is "
               "chosen:" +
               list;
    return "The symbols of " + std::to_string(count) +
           " parts are missing. They are kept as crossed-out boxes and written back unchanged when the diagram "
           "is saved, but cannot be simulated until a library holding their symbols is chosen:" +
           list;
}

void ReportMissingSymbols(const CDDiagram& diagram, IMissingSymbolChooser& chooser, const CFolderSymbolLocator* asked)
{
    const std::string message = MissingSymbolsMessage(diagram, asked);
    if (!message.empty())
        chooser.ReportNotFound(message);
}

std::string DiagramHeaderText(const std::string& title, bool submodel)
{
    // The title is quoted even when it has no blank, so the line keeps the two fields that Read
    // and DiaIsWholeLine ask for.
    std::string text = "title \"" + WithoutDoubleQuotes(title) + "\"\n";
    if (submodel)
        text += "model\n";
    return text;
}

void CDDiagram::Write(std::ostream& out) const { out << WriteText(); }

// The string comes in by value and goes out as the result, so a caller can move in an old buffer;
// whatever text it held is dropped.
std::string CDDiagram::WriteText(std::string room) const
{
    room.clear();
    // Else about a line of 80 bytes an object: the text grows without copies.
    if (room.capacity() == 0)
        room.reserve(80 * (m_parts.size() + m_connectors.size() + m_busEntries.size() + m_labels.size() +
                           m_textNotes.size() + m_rectangles.size() + 1));
    room += DiagramHeaderText(m_title, m_submodel);
    // Objects are grouped by kind, so a saved and reloaded diagram keeps the order within each
    // list but not the order in which different kinds were added.
    for (const CDPart& part : m_parts)
        WriteObject(room, part);
    for (const CDConnector& connector : m_connectors)
        WriteObject(room, connector);
    for (const CDBusEntry& entry : m_busEntries)
        WriteObject(room, entry);
    for (const CDNodeLabel& label : m_labels)
        WriteObject(room, label);
    for (const CDTextNote& note : m_textNotes)
        WriteObject(room, note);
    for (const CDRectangle& rectangle : m_rectangles)
        WriteObject(room, rectangle);
    return room;
}

void CDDiagram::WriteFile(const std::string& path) const { WriteFile(path, WriteText()); }

void CDDiagram::WriteFile(const std::string& path, const std::string& text)
{
    // The readers refuse a larger file: the drawing would not open again.
    if (text.size() > MaxFileBytes)
        throw std::runtime_error(path + ": cannot be written: " + DiagramTooLargeText(text.size()));
    // A result other than zero is an error number, turned into text for the message.
    if (const int code = utils::SaveDocumentFile(path, text))
        throw std::runtime_error(path + ": cannot be written: " + std::strerror(code));
}

std::string DiagramTooLargeText(std::uint64_t bytes)
{
    return "the diagram would take " + utils::FormatByteCount(bytes) + ", more than the " +
           utils::FormatByteCount(MaxFileBytes) + " that can be read";
}

void CDDiagram::Clear()
{
    // Erase removes the element it is given, so taking the front one each time needs no iterator
    // that could become invalid.
    while (!m_parts.empty())
        m_parts.Erase(&m_parts.front());
    while (!m_connectors.empty())
        m_connectors.Erase(&m_connectors.front());
    while (!m_busEntries.empty())
        m_busEntries.Erase(&m_busEntries.front());
    while (!m_labels.empty())
        m_labels.Erase(&m_labels.front());
    while (!m_textNotes.empty())
        m_textNotes.Erase(&m_textNotes.front());
    while (!m_rectangles.empty())
        m_rectangles.Erase(&m_rectangles.front());
    while (!m_nodes.empty())
        m_nodes.Erase(&m_nodes.front());
    m_nodeIndex.Clear();
    m_markers.clear();
    // Needed because Read only ever sets this flag: without the reset, a file with no "model" line
    // would inherit it from the previous diagram. The title is the same, as a file may lack its
    // line.
    m_submodel = false;
    m_title.clear();
}

std::string CDDiagram::LoadFile(const std::string& path, ILibrarySymbols& libraries, SymbolLocator* locator,
                                const ReadProgress& progress)
{
    std::string text = DiaReadWholeFile(path);
    // Has to stay before Clear, so that a refused file leaves the present diagram as it was. A
    // cancelled read is different: it throws after Clear, with the objects read so far already
    // inserted.
    DiaCheckFile(text, path);
    Clear();
    Read(text, path, libraries, locator, nullptr, nullptr, progress);
    return text;
}

// Adds to what the diagram holds and does not clear it. A non-null offset shifts each new object,
// and a non-null selection collects them. A title or "model" line in the text changes the
// diagram's own.
void CDDiagram::Read(std::string_view text, const std::string& path, ILibrarySymbols& libraries,
                     SymbolLocator* locator, const Point* offset, Selection* selection, const ReadProgress& progress)
{
    DiaLineReader lines(text);
    std::string line;
    std::vector<std::string> fields;
    unsigned count = 0;
    while (lines.Next(line)) {
        // The callback runs once every 4096 lines, and returning false from it stops the read with
        // read_cancelled. Without a callback nothing is counted.
        if (progress && (++count & 0xFFF) == 0 && !progress(lines.Percent()))
            throw read_cancelled();
        fields.clear();
        utils::SplitString(fields, line, ' ');
        if (fields.empty())
            continue;
        if (fields[0] == "title" && fields.size() == 2) {
            SetTitle(fields[1]);
            continue;
        }
        if (fields[0] == "model") {
            m_submodel = true;
            continue;
        }
        std::unique_ptr<CDSelectable> object = CreateDiagramObject(fields, path, libraries, locator);
        if (!object)
            continue;
        // Moved before it is inserted, so the diagram meets the object at its final place.
        if (offset)
            object->MoveBy(*offset);
        // The selection needs the pointer that Insert returns: the local object is destroyed at
        // the end of this pass.
        CDSelectable* stored = Insert(*object);
        if (selection)
            selection->insert(stored);
    }
}

void CDDiagram::LoadOldFormat(const std::string& path, ILibrarySymbols& libraries, gdc::CGDC& measure)
{
    // Read before Clear, so a file that cannot be read leaves the diagram untouched.
    const std::string text = DiaReadWholeFile(path);
    Clear();
    ReadOldFormat(*this, text, path, libraries, measure);
}

void ReadOldFormat(CDDiagram& diagram, std::string_view text, const std::string& path, ILibrarySymbols& libraries,
                   gdc::CGDC& measure)
{
    DiaLineReader lines(text);
    std::string line;
    std::vector<std::string> fields;
    while (lines.Next(line)) {
        fields.clear();
        utils::SplitString(fields, line, ' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "text")
            break;
        // Lines that give no object, such as unknown keywords or parts without a symbol, are
        // dropped without a message.
        if (std::unique_ptr<CDSelectable> object = CreateOldDiagramObject(fields, path, libraries, measure))
            diagram.Insert(*object);
    }
}

}  // namespace diagram
