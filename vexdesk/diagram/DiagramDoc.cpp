#include "vexdesk/diagram/DiagramDoc.h"

#include "diagram/DiagramFile.h"
#include "diagram/SymbolLocator.h"
#include "platform/editkit/TextFileIO.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/DiagramRecovery.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/text/base/DocumentBackup.h"

#include <QImage>
#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vexdesk {

namespace {

const utils::StringTableEntry kDiagramDocStrings[] = {
    {IDS_REPLACE_DIAGRAM_FILE, "{}\nThis file already exists.\nShould it replace the existing file?"},
};

bool g_symbolReplaced = false;
diagram::ILibrarySymbols* g_diagramSymbols = nullptr;
diagram::IMissingSymbolChooser* g_missingSymbolChooser = nullptr;
diagram::ReadProgress g_diagramReadProgress;

std::int64_t DiagramClockNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Without a program's choice: libraries from files beside the diagram.
diagram::ILibrarySymbols& FileDiagramSymbols()
{
    static diagram::CFileLibrarySymbols symbols;
    return symbols;
}

// Without a program's dialog a missing symbol stays missing.
class CSkippingChooser : public diagram::IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string&, const std::string&, const std::vector<std::string>&,
                       std::string&) override
    {
        return false;
    }
};

// Calls the visitor with every object of the diagram in list order.
template <class Visit>
void ForEachDiagramObject(diagram::CDDiagram& diagram, Visit visit)
{
    for (auto& object : diagram.GetLabels())
        visit(object);
    for (auto& object : diagram.GetConnectors())
        visit(object);
    for (auto& object : diagram.GetBusEntries())
        visit(object);
    for (auto& object : diagram.GetParts())
        visit(object);
    for (auto& object : diagram.GetTextNotes())
        visit(object);
    for (auto& object : diagram.GetRectangles())
        visit(object);
}

template <class Visit>
void ForEachDiagramTag(diagram::CDDiagram& diagram, Visit visit)
{
    const auto tagsOf = [&visit](diagram::IDTaggable& object) {
        if (diagram::CDTag* first = object.GetFirstTag())
            visit(*first);
        if (diagram::CDTag* second = object.GetSecondTag())
            visit(*second);
    };
    for (auto& object : diagram.GetLabels())
        tagsOf(object);
    for (auto& object : diagram.GetBusEntries())
        tagsOf(object);
    for (auto& object : diagram.GetParts())
        tagsOf(object);
    for (auto& object : diagram.GetTextNotes())
        tagsOf(object);
}

// The symbols a packed snapshot's parts used: held by address while packed,
// found by library and symbol name when the snapshot is rebuilt.
class CHeldSymbols : public diagram::ILibrarySymbols {
public:
    ~CHeldSymbols() override
    {
        for (diagram::CDSymbol* symbol : m_held)
            symbol->Release();
    }
    void Hold(diagram::CDSymbol& symbol)
    {
        if (m_held.insert(&symbol).second)
            symbol.AddRef();
    }
    diagram::CDSymbol* FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                         const std::string&) override
    {
        if (m_byName.empty())
            for (diagram::CDSymbol* held : m_held)
                m_byName.try_emplace(Key(held->GetLibraryName(), held->GetName()), held);
        const auto it = m_byName.find(Key(library, symbol));
        if (it == m_byName.end())
            return nullptr;
        it->second->AddRef();
        return it->second;
    }
    int GetModelDirCount() const override { return 0; }
    std::string GetModelDir(int) const override { return {}; }

private:
    static std::string Key(const std::string& library, const std::string& symbol)
    {
        return utils::ToLower(library) + '\n' + utils::ToLower(symbol);
    }
    std::unordered_set<diagram::CDSymbol*> m_held;
    std::unordered_map<std::string, diagram::CDSymbol*> m_byName;
};

std::string DiagramSaveFailure(const std::string& path, const std::string& reason)
{
    std::string message = reason;
    // The writer's reasons name the file; the path goes first when not.
    if (message.find(path) == std::string::npos)
        message = path + "\n" + message;
    return message;
}

}  // namespace

void RegisterDiagramDocStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kDiagramDocStrings); });
}

bool WasSymbolReplaced()
{
    return g_symbolReplaced;
}

void SetSymbolReplaced(bool replaced)
{
    g_symbolReplaced = replaced;
}

diagram::ILibrarySymbols& GetDiagramSymbols()
{
    return g_diagramSymbols ? *g_diagramSymbols : FileDiagramSymbols();
}

diagram::ILibrarySymbols* SetDiagramSymbols(diagram::ILibrarySymbols* symbols)
{
    diagram::ILibrarySymbols* previous = g_diagramSymbols;
    g_diagramSymbols = symbols;
    return previous;
}

diagram::IMissingSymbolChooser& GetMissingSymbolChooser()
{
    static CSkippingChooser skipping;
    return g_missingSymbolChooser ? *g_missingSymbolChooser : skipping;
}

diagram::IMissingSymbolChooser* SetMissingSymbolChooser(diagram::IMissingSymbolChooser* chooser)
{
    diagram::IMissingSymbolChooser* previous = g_missingSymbolChooser;
    g_missingSymbolChooser = chooser;
    return previous;
}

diagram::ReadProgress SetDiagramReadProgress(diagram::ReadProgress progress)
{
    return std::exchange(g_diagramReadProgress, std::move(progress));
}

diagram::ReadProgress DiagramOpeningProgress(int from, int to)
{
    if (!g_diagramReadProgress)
        return {};
    return [from, to](int percent) { return g_diagramReadProgress(from + (to - from) * percent / 100); };
}

namespace {

// The members of the set in the order the walk meets them.
template <class T, class Set, class Walk>
std::vector<T*> OrderedMembers(const Set& set, Walk walk)
{
    std::vector<T*> ordered;
    ordered.reserve(set.size());
    if (!set.empty())
        walk([&](T& member) {
            if (set.count(&member))
                ordered.push_back(&member);
        });
    return ordered;
}

}  // namespace

std::vector<diagram::CDSelectable*> OrderedSelection(diagram::CDDiagram& diagram, const diagram::Selection& selection)
{
    return OrderedMembers<diagram::CDSelectable>(selection,
                                                 [&diagram](auto visit) { ForEachDiagramObject(diagram, visit); });
}

std::vector<diagram::CDTag*> OrderedTags(diagram::CDDiagram& diagram, const diagram::TagSelection& tags)
{
    return OrderedMembers<diagram::CDTag>(tags, [&diagram](auto visit) { ForEachDiagramTag(diagram, visit); });
}

CDiagramState::CDiagramState() : m_diagram(std::make_unique<diagram::CDDiagram>()) {}

CDiagramState::~CDiagramState() = default;

bool CDiagramState::IsSubmodel() const
{
    return m_packed ? m_submodel : m_diagram->IsSubmodel();
}

diagram::CDDiagram& CDiagramState::Diagram(const std::string& path)
{
    if (m_packed)
        Unpack(path);
    return *m_diagram;
}

namespace {

// Frees every object of the diagram but keeps its address: a view or a drag
// that remembers the diagram of a state must not find it again in another
// state rebuilt at the same place.
void EmptyDiagramInPlace(std::unique_ptr<diagram::CDDiagram>& diagram)
{
    diagram::CDDiagram* storage = diagram.get();
    std::destroy_at(storage);
    try {
        std::construct_at(storage);
    } catch (...) {
        // Nothing lives there now: the storage goes without a destructor.
        (void)diagram.release();
        std::allocator<diagram::CDDiagram>().deallocate(storage, 1);
        throw;
    }
}

}  // namespace

void CDiagramState::Pack(std::string room, CDiagramState* heir)
{
    if (m_packed)
        return;
    // Written into the room of a text about as long and kept there: a copy
    // to give back the rest would take memory the process never touched,
    // which costs more than the writing.
    m_text = m_diagram->WriteText(std::move(room));
    auto held = std::make_unique<CHeldSymbols>();
    const diagram::CDSymbol* last = nullptr;
    for (diagram::CDPart& part : m_diagram->GetParts())
        if (&part.GetSymbol() != last) {
            last = &part.GetSymbol();
            held->Hold(part.GetSymbol());
        }
    m_symbols = std::move(held);
    m_submodel = m_diagram->IsSubmodel();
    m_markers = m_diagram->GetMarkers();
    m_selectedIndexes.clear();
    m_selectedTagIndexes.clear();
    m_hasCurrentNode = currentNode != nullptr;
    if (currentNode)
        m_currentNodePosition = currentNode->GetPosition();
    std::size_t index = 0;
    if (!selection.empty())
        ForEachDiagramObject(*m_diagram, [&](diagram::CDSelectable& object) {
            if (selection.count(&object))
                m_selectedIndexes.push_back(index);
            ++index;
        });
    index = 0;
    if (!tags.empty())
        ForEachDiagramTag(*m_diagram, [&](diagram::CDTag& tag) {
            if (tags.count(&tag))
                m_selectedTagIndexes.push_back(index);
            ++index;
        });
    m_packed = true;
    if (heir) {
        // The heir's empty diagram stays here as this state's, so each
        // diagram keeps one address for the life of its state.
        std::swap(m_diagram, heir->m_diagram);
        heir->selection = std::move(selection);
        heir->tags = std::move(tags);
        heir->currentNode = currentNode;
    }
    selection.clear();
    tags.clear();
    currentNode = nullptr;
    if (!heir)
        EmptyDiagramInPlace(m_diagram);
}

namespace {

// The next line of the text from position at on, its line end included.
std::string_view DiagramDocLineAt(std::string_view text, std::size_t at)
{
    const std::size_t end = text.find('\n', at);
    return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at + 1);
}

// Texts compare a block at a time: the bytes before the first difference are
// most of a text.
constexpr std::size_t kDiagramDocCompareBlock = 256;

std::size_t DiagramDocCommonHead(std::string_view a, std::string_view b, std::size_t limit)
{
    std::size_t at = 0;
    while (at + kDiagramDocCompareBlock <= limit &&
           std::memcmp(a.data() + at, b.data() + at, kDiagramDocCompareBlock) == 0)
        at += kDiagramDocCompareBlock;
    while (at < limit && a[at] == b[at])
        ++at;
    return at;
}

std::size_t DiagramDocCommonTail(std::string_view a, std::string_view b, std::size_t limit)
{
    std::size_t length = 0;
    while (length + kDiagramDocCompareBlock <= limit &&
           std::memcmp(a.data() + a.size() - length - kDiagramDocCompareBlock,
                       b.data() + b.size() - length - kDiagramDocCompareBlock, kDiagramDocCompareBlock) == 0)
        length += kDiagramDocCompareBlock;
    while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length])
        ++length;
    return length;
}

std::size_t DiagramDocLineStart(std::string_view text, std::size_t at)
{
    while (at > 0 && text[at - 1] != '\n')
        --at;
    return at;
}

std::size_t DiagramDocLineCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += DiagramDocLineAt(text, at).size())
        ++count;
    return count;
}

}  // namespace

std::string CDiagramState::KeepAsDifference(std::string_view newer)
{
    if (!m_packed || m_difference)
        return {};
    const std::string_view older = m_text;
    // The common head and tail, cut back to whole lines.
    const std::size_t shorter = std::min(older.size(), newer.size());
    const std::size_t head = DiagramDocLineStart(older, DiagramDocCommonHead(older, newer, shorter));
    std::size_t tail = DiagramDocCommonTail(older, newer, shorter - head);
    while (tail > 0 && older[older.size() - tail - 1] != '\n')
        --tail;
    const std::string_view olderMiddle = older.substr(head, older.size() - head - tail);
    const std::string_view newerMiddle = newer.substr(head, newer.size() - head - tail);
    // Objects changed in place keep the line count: the lines that differ
    // are kept, runs of them as one change. Else the middle is one change.
    std::vector<Change> changes;
    if (DiagramDocLineCount(olderMiddle) == DiagramDocLineCount(newerMiddle)) {
        std::size_t o = 0;
        std::size_t n = 0;
        while (o < olderMiddle.size()) {
            const std::string_view olderLine = DiagramDocLineAt(olderMiddle, o);
            const std::string_view newerLine = DiagramDocLineAt(newerMiddle, n);
            if (olderLine != newerLine) {
                if (!changes.empty() && changes.back().at + changes.back().length == head + n &&
                    changes.back().from + changes.back().size == head + o) {
                    changes.back().length += newerLine.size();
                    changes.back().size += olderLine.size();
                } else {
                    changes.push_back({head + n, newerLine.size(), head + o, olderLine.size()});
                }
            }
            o += olderLine.size();
            n += newerLine.size();
        }
    } else if (!olderMiddle.empty() || !newerMiddle.empty()) {
        changes.push_back({head, newerMiddle.size(), head, olderMiddle.size()});
    }
    std::string bytes;
    std::size_t total = 0;
    for (const Change& change : changes)
        total += change.size;
    bytes.reserve(total);
    for (Change& change : changes) {
        const std::size_t from = bytes.size();
        bytes.append(older.substr(change.from, change.size));
        change.from = from;
    }
    m_changes = std::move(changes);
    m_newerSize = newer.size();
    m_difference = true;
    std::string full = std::move(m_text);
    m_text = std::move(bytes);
    return full;
}

void CDiagramState::RestoreFromDifference(std::string_view newer, std::string room)
{
    if (!m_difference)
        return;
    if (newer.size() != m_newerSize)
        throw std::logic_error("an undo snapshot's text was restored from another text than its own");
    std::size_t total = newer.size();
    for (const Change& change : m_changes)
        total = total - change.length + change.size;
    room.clear();
    room.reserve(total);
    std::size_t at = 0;
    for (const Change& change : m_changes) {
        room.append(newer.substr(at, change.at - at));
        room.append(m_text, change.from, change.size);
        at = change.at + change.length;
    }
    room.append(newer.substr(at));
    m_text = std::move(room);
    m_changes.clear();
    m_changes.shrink_to_fit();
    m_difference = false;
}

std::string CDiagramState::Unpack(const std::string& path)
{
    if (!m_packed)
        return {};
    if (m_difference)
        throw std::logic_error("an undo snapshot kept as a difference is rebuilt through its history");
    if (!m_diagram)
        m_diagram = std::make_unique<diagram::CDDiagram>();
    diagram::CDDiagram& diagram = *m_diagram;
    try {
        diagram.Read(m_text, path, *m_symbols, nullptr);
    } catch (...) {
        EmptyDiagramInPlace(m_diagram);
        throw;
    }
    // Node names and link records come from the objects; the markers of the
    // rest of the connectivity pass come back as they were.
    diagram.NameNodes();
    const std::vector<diagram::DiagramMarker>& named = diagram.GetMarkers();
    std::size_t keep = m_markers.size();
    if (named.size() <= keep &&
        std::equal(named.begin(), named.end(), m_markers.end() - static_cast<std::ptrdiff_t>(named.size()),
                   [](const diagram::DiagramMarker& a, const diagram::DiagramMarker& b) {
                       return a.rect == b.rect && a.message == b.message;
                   }))
        keep -= named.size();
    for (std::size_t i = 0; i < keep; ++i)
        diagram.AddMarker(m_markers[i].rect, std::move(m_markers[i].message));
    m_markers.clear();
    m_markers.shrink_to_fit();
    std::size_t index = 0;
    std::size_t nextSelected = 0;
    ForEachDiagramObject(diagram, [&](diagram::CDSelectable& object) {
        if (nextSelected < m_selectedIndexes.size() && m_selectedIndexes[nextSelected] == index) {
            selection.insert(&object);
            ++nextSelected;
        }
        ++index;
    });
    index = 0;
    nextSelected = 0;
    ForEachDiagramTag(diagram, [&](diagram::CDTag& tag) {
        if (nextSelected < m_selectedTagIndexes.size() && m_selectedTagIndexes[nextSelected] == index) {
            tags.insert(&tag);
            ++nextSelected;
        }
        ++index;
    });
    // Nodes are made anew in the order the objects meet them; the current
    // one is found again by its position.
    if (m_hasCurrentNode)
        currentNode = diagram.FindNodeExact(m_currentNodePosition);
    m_packed = false;
    m_symbols.reset();
    std::string storage = std::move(m_text);
    m_text.clear();
    return storage;
}

CDiagramState::CDiagramState(CDiagramState& source, const std::string& path) : modified(true)
{
    diagram::CDDiagram& from = source.Diagram(path);
    m_diagram = std::make_unique<diagram::CDDiagram>(from, source.selection, source.tags, source.currentNode,
                                                     selection, tags, currentNode);
}

CDiagramDoc::CDiagramDoc() : m_changeTime(DiagramClockNow())
{
    RegisterDiagramDocStrings();
}

CDiagramDoc::~CDiagramDoc() = default;

void CDiagramDoc::ResetHistory()
{
    m_states.clear();
    m_states.push_back(std::make_unique<CDiagramState>());
    m_index = 0;
}

CDiagramState& CDiagramDoc::Current()
{
    // Only an open that failed before reading leaves no current state.
    if (m_states.empty() || m_index < 0)
        ResetHistory();
    const auto index = static_cast<std::size_t>(m_index);
    if (m_states[index]->IsPacked()) {
        if (m_unpacking == index)
            throw std::logic_error("an undo snapshot was asked for while it was being rebuilt");
        UnpackState(index);
    }
    return *m_states[index];
}

bool CDiagramDoc::IsSubmodelDiagram() const
{
    if (m_states.empty() || m_index < 0)
        return false;
    return m_states[static_cast<std::size_t>(m_index)]->IsSubmodel();
}

void CDiagramDoc::KeepSpare(std::string storage)
{
    std::string& smaller =
        m_spareTexts[0].capacity() <= m_spareTexts[1].capacity() ? m_spareTexts[0] : m_spareTexts[1];
    if (storage.capacity() > smaller.capacity())
        smaller = std::move(storage);
}

std::string CDiagramDoc::TakeSpare()
{
    std::string& larger = m_spareTexts[0].capacity() >= m_spareTexts[1].capacity() ? m_spareTexts[0] : m_spareTexts[1];
    return std::exchange(larger, {});
}

void CDiagramDoc::PackState(std::size_t index, std::size_t current, CDiagramState* heir)
{
    CDiagramState& state = *m_states[index];
    if (state.IsPacked())
        return;
    state.Pack(TakeSpare(), heir);
    // Packed states stand on both sides of the current one; only the
    // nearest on each side keeps its text in full, each farther one its
    // difference from its neighbour towards the current state.
    const std::size_t far = index < current ? index - 1 : index + 1;
    if (far < m_states.size() && far != current) {
        CDiagramState& farther = *m_states[far];
        if (farther.IsPacked() && !farther.IsDifference())
            KeepSpare(farther.KeepAsDifference(state.PackedText()));
    }
}

void CDiagramDoc::UnpackState(std::size_t index)
{
    std::size_t full = index;
    while (full < m_states.size() && m_states[full]->IsDifference())
        ++full;
    if (full == m_states.size() || !m_states[full]->IsPacked())
        throw std::logic_error("an undo snapshot kept as a difference lost the snapshot it differs from");
    for (std::size_t newer = full; newer > index; --newer)
        m_states[newer - 1]->RestoreFromDifference(m_states[newer]->PackedText(), TakeSpare());
    // The neighbours kept as differences from this text become the nearest
    // packed states: their text in full before this one goes.
    if (index > 0 && m_states[index - 1]->IsDifference())
        m_states[index - 1]->RestoreFromDifference(m_states[index]->PackedText(), TakeSpare());
    if (index + 1 < m_states.size() && m_states[index + 1]->IsDifference())
        m_states[index + 1]->RestoreFromDifference(m_states[index]->PackedText(), TakeSpare());
    m_unpacking = index;
    try {
        KeepSpare(m_states[index]->Unpack(GetPathName()));
    } catch (...) {
        m_unpacking = SIZE_MAX;
        throw;
    }
    m_unpacking = SIZE_MAX;
}

bool CDiagramDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    ResetHistory();
    m_readOnly = false;
    return true;
}

bool CDiagramDoc::OnOpenDocument(const std::string& path)
{
    m_index = -1;
    // Only a name that is nowhere fails without a word; a link that leads
    // nowhere or round in a loop is read below, which says why.
    struct stat link {};
    if (!utils::FileExists(path) && ::lstat(path.c_str(), &link) != 0) {
        m_changeTime = DiagramClockNow();
        return false;
    }
    CDocument::SetPathName(path);
    m_changeTime = editkit::GetFileStamp(path);
    m_disk.Remember(path);
    m_readOnly = utils::IsFileReadOnly(path);
    ResetHistory();
    bool replaced = false;
    try {
        if (!ReadDiagramFile(*m_states.front(), path, replaced)) {
            ResetHistory();
            m_spareTexts[0] = {};
            m_spareTexts[1] = {};
            return false;
        }
    } catch (...) {
        // The caller tells the user why.
        ResetHistory();
        throw;
    }
    // A symbol now comes from another library than the file names: the
    // document stays modified past the framework's clearing after the
    // open, so that closing asks to save the choice.
    if (replaced) {
        SetModifiedFlag(true);
        m_keepModifiedOnce = true;
    }
    UpdateTitle();
    return true;
}

bool CDiagramDoc::ReadDiagramFile(CDiagramState& state, const std::string& path, bool& replaced)
{
    replaced = false;
    diagram::CDDiagram& content = state.Diagram(path);
    if (utils::EqualsNoCase(utils::GetExtension(path), utils::FileExtensions::Diagram)) {
        SetSymbolReplaced(false);
        diagram::CFolderSymbolLocator locator(GetDiagramSymbols(), GetMissingSymbolChooser());
        // The file's text has the size of a packed state's: its storage
        // serves the first packing. A push writes the text of the state it
        // leaves while the nearest packed one is still in full, so a second
        // room is touched now rather than page by page in the second edit.
        // Both leave a quarter for the growth of later edits: a text written
        // past its room would move to fresh memory.
        // The reading and the linking up take about as long.
        try {
            std::string text = content.LoadFile(path, GetDiagramSymbols(), &locator, DiagramOpeningProgress(0, 45));
            const std::size_t room = text.size() + text.size() / 4;
            text.reserve(room);
            std::string second;
            second.reserve(room);
            second.assign(text.size(), '\0');
            second.clear();
            KeepSpare(std::move(text));
            KeepSpare(std::move(second));
            content.BuildConnectivity(&state.selection, DiagramOpeningProgress(45, 90));
        } catch (const diagram::read_cancelled&) {
            return false;
        }
        diagram::ReportMissingSymbols(content, GetMissingSymbolChooser(), &locator);
        if (locator.WasSymbolReplaced())
            SetSymbolReplaced(true);
        replaced = WasSymbolReplaced();
        return true;
    }
    // The older form measures its texts in an 80-point font; an image stands
    // in for the screen, so that reading needs no display.
    QImage surface(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&surface);
    gdc::CWindowsGDC measure(&painter);
    const gdc::Font previous = measure.SelectFont(measure.CreatePointFont(80));
    try {
        content.LoadOldFormat(path, GetDiagramSymbols(), measure);
        content.BuildConnectivity(&state.selection);
    } catch (...) {
        measure.SelectFont(previous);
        throw;
    }
    measure.SelectFont(previous);
    return true;
}

void CDiagramDoc::CheckFileOnDisk()
{
    m_disk.Check(GetPathName(), IsModified(), true, [this] { return ReloadFromDisk(); });
}

bool CDiagramDoc::ReloadFromDisk()
{
    const std::string path = GetPathName();
    CFileOnDisk read;
    read.Remember(path);
    auto state = std::make_unique<CDiagramState>();
    bool replaced = false;
    try {
        if (!ReadDiagramFile(*state, path, replaced))
            return false;
    } catch (const std::exception& error) {
        utils::ShowMessage(DiagramSaveFailure(path, error.what()), utils::MessageStyle::IconError);
        return false;
    }
    PushState(std::move(state));
    // Only the state read equals the file, unless a symbol in it was replaced.
    for (std::size_t i = 0; i < m_states.size(); ++i)
        m_states[i]->modified = replaced || static_cast<int>(i) != m_index;
    m_disk = read;
    m_readOnly = utils::IsFileReadOnly(path);
    SetModifiedFlag(replaced);
    m_changeTime = editkit::GetFileStamp(path);
    UpdateTitle();
    UpdateAllScrollSizes();
    return true;
}

bool CDiagramDoc::OnSaveDocument(const std::string& path)
{
    RegisterDiagramDocStrings();
    m_keepModifiedOnce = false;
    std::string target = path;
    const bool own = path == GetPathName();
    if (own && utils::EqualsNoCase(utils::GetExtension(path), "sch")) {
        // The older form is never overwritten: a current-format file goes
        // beside it, but not over one the user has without asking.
        target = utils::ChangeExtension(path, utils::FileExtensions::Diagram);
        if (utils::FileExists(target)) {
            std::string question = utils::LoadStringResource(IDS_REPLACE_DIAGRAM_FILE);
            utils::FormatPlaceholder(question, target);
            if (utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion) !=
                utils::MessageResult::Yes)
                return false;
        }
    } else if (own && m_disk.Changed(target) && !AskReplaceChangedFile(target)) {
        return false;
    }
    // Replacing by rename would pass over a file the user made read-only.
    if (utils::FileExists(target) && utils::IsFileReadOnly(target)) {
        utils::ShowMessage(target + ": cannot be written: " + std::strerror(EACCES), utils::MessageStyle::IconError);
        return false;
    }
    // What the diagram uses beside it goes along into another folder.
    std::vector<FileAlong> along;
    if (!own && !PlanFilesAlong(target, along))
        return false;
    try {
        std::string text = GetDiagram()->WriteText();
        // A drawing saved as it was read keeps the file's own bytes: links
        // in another order or direction, or not yet cut where labels sit on
        // them, read to the same drawing.
        if (!Current().modified)
            if (std::string read = FileHoldingDrawing(GetPathName(), text); !read.empty())
                text = std::move(read);
        diagram::CDDiagram::WriteFile(target, text);
    } catch (const std::exception& error) {
        utils::ShowMessage(DiagramSaveFailure(target, error.what()), utils::MessageStyle::IconError);
        return false;
    }
    CopyFilesAlong(along);
    // Save As: the diagram is the new file from now on.
    const bool saveAs = !own && !IsSavingCopy();
    if (saveAs)
        TakeTextAlong(target);
    if (target != path) {
        m_savedOld = path;
        m_savedAs = target;
        CDocument::SetPathName(target);
    }
    if (own || saveAs) {
        m_disk.Remember(target);
        for (std::size_t i = 0; i < m_states.size(); ++i)
            m_states[i]->modified = static_cast<int>(i) != m_index;
        SetModifiedFlag(false);
        // The automatic copy's edits are in a file of the user's now.
        m_autosaved.Discard();
    }
    m_readOnly = utils::IsFileReadOnly(target);
    InvalidateViews();
    return true;
}

void CDiagramDoc::SetPathName(const std::string& path)
{
    // The framework names the ".sch" it asked for; the file written is the
    // ".dia" beside it.
    if (!m_savedOld.empty() && path == m_savedOld) {
        m_savedOld.clear();
        CDocument::SetPathName(m_savedAs);
        UpdateTitle();
        return;
    }
    m_savedOld.clear();
    CDocument::SetPathName(path);
    // The framework's title is the file name; a diagram's tells its kind and title.
    UpdateTitle();
}

void CDiagramDoc::SetModifiedFlag(bool modified)
{
    if (m_keepModifiedOnce) {
        m_keepModifiedOnce = false;
        if (!modified)
            return;
    }
    CDocument::SetModifiedFlag(modified);
    if (modified)
        m_changeTime = DiagramClockNow();
}

bool CDiagramDoc::SaveModified()
{
    if (!CDocument::SaveModified())
        return false;
    m_autosaved.Discard();
    return true;
}

std::string CDiagramDoc::CanonicalText(std::string_view text) const
{
    try {
        diagram::CDDiagram drawing;
        // No question: a symbol found nowhere is kept as it was written.
        drawing.Read(text, GetPathName(), GetDiagramSymbols(), nullptr);
        drawing.BuildConnectivity();
        return drawing.WriteText();
    } catch (const std::exception&) {
        return {};
    }
}

std::string CDiagramDoc::FileHoldingDrawing(const std::string& path, const std::string& written) const
{
    std::string bytes;
    if (path.empty() || !utils::EqualsNoCase(utils::GetExtension(path), utils::FileExtensions::Diagram) ||
        !utils::ReadRegularFile(path, diagram::MaxFileBytes, bytes))
        return {};
    return CanonicalText(bytes) == written ? bytes : std::string();
}

void CDiagramDoc::OfferAutosavedCopy()
{
    // The older form is written anew in the current one: its copy would
    // differ in every line.
    if (!utils::EqualsNoCase(utils::GetExtension(GetPathName()), utils::FileExtensions::Diagram))
        return;
    const auto describe = [this](std::string_view saved, std::string_view copy) {
        // Told line by line and with both texts as the program writes them,
        // the shorter account: a file whose links stand in another order or
        // are not yet cut at their labels tells no change of its own, and a
        // copy written by hand is not told by the cuts its reading makes.
        std::string change = DescribeDiagramRecovery(saved, copy);
        const std::string savedForm = CanonicalText(saved);
        const std::string copyForm = CanonicalText(copy);
        if (!savedForm.empty() && !copyForm.empty()) {
            std::string written = DescribeDiagramRecovery(savedForm, copyForm);
            const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
            if (change.empty() || (!written.empty() && lines(written) <= lines(change)))
                change = std::move(written);
        }
        // The same lines in another order still differ.
        return change.empty() ? DescribeRecovery(saved, copy) : change;
    };
    if (m_autosaved.Offer(GetPathName(), describe, AskToRecoverCopy, [this](const std::string& copy) {
            return TakeAutosavedCopy(copy);
        }) == CAutosavedCopy::Outcome::TakenOverNewerFile)
        m_disk.Outdate();
}

bool CDiagramDoc::TakeAutosavedCopy(const std::string& copy)
{
    std::string text;
    auto state = std::make_unique<CDiagramState>();
    try {
        if (const utils::FileCheck read = utils::ReadRegularFile(copy, std::uint64_t{1} << 30, text); !read)
            throw std::runtime_error(copy + ": cannot be read");
        diagram::CDDiagram& content = state->Diagram(GetPathName());
        // A symbol found nowhere stays a placeholder written back as it was.
        content.Read(text, GetPathName(), GetDiagramSymbols(), nullptr);
        content.BuildConnectivity(&state->selection);
    } catch (const std::exception& error) {
        utils::ShowMessage(error.what(), utils::MessageStyle::IconError);
        return false;
    }
    state->selection.clear();
    state->modified = true;
    PushState(std::move(state));
    UpdateTitle();
    InvalidateViews();
    UpdateAllScrollSizes();
    return true;
}

std::string CDiagramDoc::GetTextPath()
{
    return std::filesystem::path(GetPathName()).replace_extension(IsSubmodelDiagram() ? "mod" : "prb").string();
}

void CDiagramDoc::CreateTextSkeleton()
{
    const diagram::CDDiagram* drawing = GetDiagram();
    const bool submodel = drawing && drawing->IsSubmodel();
    utils::CTextFile text{std::string_view()};
    modeltext::WriteTextHeader(text, true, submodel ? utils::GetBaseName(GetPathName()) : std::string(), "", "");
    // The header comes with CR LF, the line end of generated statements.
    std::string lines;
    for (const char c : std::string_view(text.GetData(), static_cast<std::size_t>(text.GetLength())))
        if (c != '\r')
            lines += c;
    editkit::SaveFileSafely(GetTextPath(), lines);
}

std::string CDiagramDoc::GetBackupPath() const
{
    return DocumentBackupPath(GetPathName());
}

void CDiagramDoc::SetTitleFromName(std::string name)
{
    const diagram::CDDiagram& content = *GetDiagram();
    if (!content.GetTitle().empty())
        name += " (" + content.GetTitle() + ")";
    SetTitle((content.IsSubmodel() ? "Submodel " : "Problem ") + name);
}

void CDiagramDoc::UpdateTitle()
{
    SetTitleFromName(utils::GetBaseName(GetPathName()));
}

diagram::CDDiagram* CDiagramDoc::GetDiagram()
{
    return &Current().Diagram(GetPathName());
}

diagram::Selection& CDiagramDoc::GetSelection()
{
    GetDiagram();
    return Current().selection;
}

diagram::TagSelection& CDiagramDoc::GetSelectedTags()
{
    GetDiagram();
    return Current().tags;
}

diagram::CDNode*& CDiagramDoc::GetCurrentNode()
{
    GetDiagram();
    return Current().currentNode;
}

void CDiagramDoc::ClearSelection()
{
    CDiagramState& state = Current();
    state.selection.clear();
    state.tags.clear();
    state.currentNode = nullptr;
}

void CDiagramDoc::PushUndoState()
{
    PushState(nullptr);
}

void CDiagramDoc::PushState(std::unique_ptr<CDiagramState> state)
{
    Current();
    m_states.erase(m_states.begin() + m_index + 1, m_states.end());
    SetModifiedFlag(true);
    // In a full history the oldest state goes first; its text's storage
    // serves the packing.
    if (m_states.size() >= static_cast<std::size_t>(MaxStates)) {
        KeepSpare(m_states.front()->TakePackedText());
        m_states.erase(m_states.begin());
    }
    // The state left is kept as text. Its objects become the new state's,
    // which the edit then changes: a copy would take as much memory again,
    // and memory the process never touched costs more than the copying.
    const std::size_t left = m_states.size() - 1;
    CDiagramState* heir = nullptr;
    if (!state) {
        state = std::make_unique<CDiagramState>();
        state->modified = true;
        heir = state.get();
    }
    PackState(left, left + 1, heir);
    m_states.push_back(std::move(state));
    m_index = static_cast<int>(m_states.size()) - 1;
}

void CDiagramDoc::MoveTo(int index)
{
    // The state left goes first, so that the one reached is rebuilt in the
    // memory its objects gave back.
    PackState(static_cast<std::size_t>(m_index), static_cast<std::size_t>(index));
    m_index = index;
    SetModifiedFlag(Current().modified);
    UpdateTitle();
    InvalidateViews();
    m_changeTime = DiagramClockNow();
}

void CDiagramDoc::Undo()
{
    if (m_index > 0)
        MoveTo(m_index - 1);
}

void CDiagramDoc::DropLastEdit()
{
    if (m_index <= 0)
        return;
    MoveTo(m_index - 1);
    m_states.erase(m_states.begin() + m_index + 1, m_states.end());
}

void CDiagramDoc::Redo()
{
    if (CanRedo())
        MoveTo(m_index + 1);
}

void CDiagramDoc::InvalidateViews()
{
    UpdateAllViews(nullptr, HintInvalidate);
}

void CDiagramDoc::UpdateAllScrollSizes()
{
    UpdateAllViews(nullptr, HintScrollSizes);
}

}  // namespace vexdesk
