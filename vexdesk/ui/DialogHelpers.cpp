/*
 * Supplies the shared parts of the program's dialogs: file filter texts, file name checks, stored
 * combo box histories, a folder picker and conversion of images to bitmap files. Filter builders
 * append entries to a list that JoinFileFilters turns into one string. A history passes from the
 * registry into a HistoryList, on to the combo box, and back to the registry when a value is put
 * at its front. For bitmaps, BitmapToDIB builds a packed block in memory and WriteDIBFile puts a
 * file header before it; both rely on the same stride and colour count rules, so these must change
 * together.
 */
#include "vexdesk/ui/DialogHelpers.h"

#include "platform/Application.h"
#include "platform/Dialog.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>

#include <array>
#include <mutex>
#include <stdexcept>

namespace vexdesk {

namespace {

// Filter texts have the form "description|pattern", which JoinFileFilters relies on. They can be
// loaded only after RegisterDialogHelperStrings has run.
const utils::StringTableEntry kDialogHelpersStrings[] = {
    {3239, "All files (*.*)|*.*"},
    {3240, "Batch files (*.bat)|*.bat"},
    {3241, "Bitmap files (.bmp)|*.bmp"},
    {3242, "Cabinet files (*.cab)|*.cab"},
    {3243, "Netlist files for DOS OrCAD (.net)|*.net"},
    {3244, "Diagram files for DOS OrCAD (.sch)|*.sch"},
    {3245, "Encapsulated PostScript files (.eps)|*.eps"},
    {3246, "Executable files (*.exe)|*.exe"},
    {3247, "PostScript files (.ps)|*.ps"},
    {3248, "Netlist files for Windows OrCAD (.edn)|*.edn"},
    {21000, "Given file name is invalid"},
};

std::string ProfileKey(const std::string& section)
{
    return "Software\\QOR\\vexdesk\\" + section;
}

// Stores the low byte first. The block must already reach at + 2 bytes, since indexing does not
// grow it; the other byte helpers have the same precondition.
void PutU16(DibBlock& block, std::size_t at, std::uint16_t value)
{
    block[at] = static_cast<std::uint8_t>(value);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(DibBlock& block, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const DibBlock& block, std::size_t at)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one: bytes 28 00 00
    // 00 in hex give 40.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | block[at + i];
    return value;
}

std::uint16_t GetU16(const DibBlock& block, std::size_t at)
{
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

// Bytes in one bitmap row, rounded up to a multiple of four. Five pixels at 24 bits are 120 bits:
// (120 + 31) / 32 is 4, so the row takes 16 bytes, of which 15 hold pixels. The 64-bit width keeps
// the product from being cut to 32 bits.
std::uint32_t StrideBytes(std::uint32_t bitCount, std::int64_t width)
{
    return static_cast<std::uint32_t>((bitCount * width + 31) / 32 * 4);
}

// The palette of a bit depth when none is given: black and white, the
// sixteen standard colours, or a colour cube with a grey ramp.
std::vector<QRgb> DefaultPalette(std::uint32_t bitCount)
{
    if (bitCount == 1)
        return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (bitCount == 4) {
        std::vector<QRgb> colours;
        for (int i = 0; i < 16; ++i) {
            // Bits 0, 1 and 2 of the index switch red, green and blue on, and bit 3 selects the
            // bright level: 1 is (128, 0, 0) and 9 is (255, 0, 0).
            const int level = (i & 8) ? 255 : 128;
            // The two greys are set by hand. By the bit rule 7 would be the darker grey and 8,
            // with no colour bit set, a second black.
            if (i == 7)
                colours.push_back(qRgb(192, 192, 192));
            else if (i == 8)
                colours.push_back(qRgb(128, 128, 128));
            else
                colours.push_back(qRgb((i & 1) ? level : 0, (i & 2) ? level : 0, (i & 4) ? level : 0));
        }
        return colours;
    }
    std::vector<QRgb> colours;
    // The cube takes 216 entries, six levels per colour in steps of 51, with blue changing
    // fastest.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours.push_back(qRgb(r * 51, g * 51, b * 51));
    // The 40 entries left are greys from 0 to 255, as i runs from 0 to 39.
    for (int i = 0; colours.size() < 256; ++i)
        colours.push_back(qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39));
    return colours;
}

}  // namespace

// May be called before every use of a string; the table is registered once, also when threads
// compete.
void RegisterDialogHelperStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kDialogHelpersStrings); });
}

FilterList& AddDocTemplateFilter(FilterList& filters, const platform::CDocManager& documents, int index)
{
    const auto& templates = documents.Templates();
    std::string entry;
    if (index >= 0 && index < static_cast<int>(templates.size())) {
        const platform::CDocTemplate& docTemplate = *templates[static_cast<std::size_t>(index)];
        entry = docTemplate.GetDocString(platform::DocString::FilterName) + "|*" +
                docTemplate.GetDocString(platform::DocString::FilterExt);
    } else {
        // A bad index still adds an entry, so each call lengthens the list by one and later
        // filters keep their positions.
        entry = "|*";
    }
    filters.push_back(entry);
    return filters;
}

// Without an application object the result is the same "|*" entry as for an index out of range.
FilterList& AddDocTemplateFilter(FilterList& filters, int index)
{
    platform::CApplication* application = platform::CApplication::Instance();
    if (!application) {
        filters.push_back("|*");
        return filters;
    }
    return AddDocTemplateFilter(filters, application->DocManager(), index);
}

FilterList& AddStringFilter(FilterList& filters, unsigned int stringId)
{
    RegisterDialogHelperStrings();
    filters.push_back(utils::LoadStringResource(stringId));
    return filters;
}

// "A|*.a" and "B|*.b" become "A|*.a|B|*.b||"; an empty list gives just "||".
std::string JoinFileFilters(const FilterList& filters)
{
    std::string text;
    for (std::size_t i = 0; i < filters.size(); ++i)
        text += (i ? "|" : "") + filters[i];
    return text + "||";
}

bool IsValidFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of("*&%\\/") == std::string::npos;
}

void DDX_FileName(platform::CDataExchange& dx, int id, std::string& value)
{
    platform::DDX_Text(dx, id, value);
    // The test comes after the exchange so that it judges the text just taken from the control.
    // When the dialog is being filled, the value is not checked.
    if (!dx.IsSaving() || IsValidFileName(value))
        return;
    // The message text must be registered before it is shown by id.
    RegisterDialogHelperStrings();
    utils::ShowMessageById(21000, utils::MessageStyle::Ok);
    dx.Fail();
}

void DDX_TextString(platform::CDataExchange& dx, int id, std::string& value)
{
    platform::DDX_Text(dx, id, value);
}

void HistoryList::PushBackUnique(const std::string& text)
{
    if (Contains(text))
        return;
    // The index keeps the iterator of each text. List iterators survive insertions and removals
    // elsewhere, so lookups and removals need no walk through the list, provided that both
    // containers change together.
    m_index[text] = m_entries.insert(m_entries.end(), text);
}

void HistoryList::PushFrontUnique(const std::string& text)
{
    // A text already present stays where it is; moving it to the front takes a Remove first, as in
    // PutHistoryValue.
    if (Contains(text))
        return;
    m_index[text] = m_entries.insert(m_entries.begin(), text);
}

void HistoryList::Remove(const std::string& text)
{
    const auto found = m_index.find(text);
    if (found == m_index.end())
        return;
    m_entries.erase(found->second);
    m_index.erase(found);
}

void HistoryList::PopBack()
{
    if (m_entries.empty())
        return;
    // The index goes first because its key is read from the last entry, which pop_back destroys.
    m_index.erase(m_entries.back());
    m_entries.pop_back();
}

void HistoryList::Clear()
{
    m_entries.clear();
    m_index.clear();
}

void LoadHistory(const std::string& section, HistoryList& history)
{
    history.Clear();
    const std::string key = ProfileKey(section);
    // Entries are numbered from 1 without gaps, and the first missing or empty one ends the list.
    // Of repeated texts the first, more recent one is kept.
    for (int n = 1;; ++n) {
        const std::string value = utils::ReadRegistryString(key, "entry" + std::to_string(n), "");
        if (value.empty())
            break;
        history.PushBackUnique(value);
    }
}

void SaveHistory(const std::string& section, const HistoryList& history)
{
    const std::string key = ProfileKey(section);
    int n = 1;
    // The numbering follows list order, so entry1 is the most recent text, and it must stay
    // unbroken for LoadHistory to read it all.
    for (const std::string& entry : history.Entries())
        utils::WriteRegistryString(key, "entry" + std::to_string(n++), entry);
}

bool PutHistoryValue(HistoryList& history, const std::string& value)
{
    if (value.empty())
        return false;
    // Without this removal PushFrontUnique would leave a known value in its old place. Putting c
    // into a, b, c gives c, a, b.
    history.Remove(value);
    history.PushFrontUnique(value);
    // A new value in a full list makes 17 entries, and the oldest, at the back, is dropped.
    while (history.Size() > HistoryList::MaxEntries)
        history.PopBack();
    return true;
}

void FillHistoryCombo(QComboBox* combo, const HistoryList& history)
{
    if (!combo)
        return;
    // Clearing the combo box also empties its edit field, so the text is kept and put back
    // afterwards.
    const QString text = combo->currentText();
    combo->clear();
    for (const std::string& entry : history.Entries())
        combo->addItem(QString::fromStdString(entry));
    if (combo->isEditable())
        combo->setEditText(text);
}

void DDX_HistoryCombo(platform::CDataExchange& dx, int id, std::string& value, const std::string& name)
{
    auto* combo = qobject_cast<QComboBox*>(dx.Form().GetDlgItem(id));
    // If the control is missing or is no combo box, neither the value nor the stored history is
    // touched.
    if (!combo)
        return;
    const std::string section = "Layout\\Histories\\" + name;
    HistoryList history;
    LoadHistory(section, history);
    // The list is filled before the exchange, so the value is set with the list items already in
    // place.
    if (!dx.IsSaving())
        FillHistoryCombo(combo, history);
    platform::DDX_CBString(dx, id, value);
    // This runs in both directions: a non-empty value moves to the front of the stored history on
    // filling the dialog as well as on saving. An empty value writes nothing.
    if (PutHistoryValue(history, value))
        SaveHistory(section, history);
}

std::string FolderStatusText(const std::string& folder)
{
    // Counted in characters, not bytes: continuation bytes do not start one.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if ((static_cast<unsigned char>(folder[i]) & 0xC0) == 0x80)
            continue;
        // The cut is at the first byte of the 36th character, which leaves 35 whole characters.
        // With two-byte characters that is byte 70; a text of exactly 35 characters is returned
        // unchanged.
        if (++characters == 36)
            return folder.substr(0, i) + "...";
    }
    return folder;
}

CFolderDialog::CFolderDialog(const std::string& initialFolder, unsigned int flags, QWidget* owner)
    : m_initial(initialFolder), m_flags(flags), m_owner(owner)
{
}

CFolderDialog::~CFolderDialog() = default;

int CFolderDialog::DoModal()
{
    // Browsing also writes m_result through OnSelChanged, so the return value, not the path, tells
    // OK from Cancel.
    m_result = m_initial;
    QFileDialog dialog(m_owner);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The built-in dialog, so that the status text has a place.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!m_initial.empty())
        dialog.setDirectory(QString::fromStdString(m_initial));
    m_statusLabel = new QLabel(&dialog);
    // Adds a new last row across all columns. The dialog owns the label and destroys it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(m_statusLabel, grid->rowCount(), 0, 1, grid->columnCount());
    // Highlighting an entry and entering a folder are separate signals, and both lead to the
    // virtual OnSelChanged. With the dialog as context, the connections end when it is destroyed.
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                     [this](const QString& path) { OnSelChanged(path.toStdString()); });
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [this](const QString& path) { OnSelChanged(path.toStdString()); });
    // Dialog and label must be set before OnInitialized, so that an override can use Dialog() and
    // SetStatusText.
    m_dialog = &dialog;
    OnInitialized();
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Both pointers refer to objects that end with this call, so they are cleared before either
    // return.
    m_dialog = nullptr;
    m_statusLabel = nullptr;
    if (!chosen)
        return 2;
    m_result = dialog.selectedFiles().front().toStdString();
    return 1;
}

void CFolderDialog::OnInitialized()
{
    SetStatusText(m_initial);
}

void CFolderDialog::OnSelChanged(const std::string& folder)
{
    m_result = folder;
    SetStatusText(folder);
}

void CFolderDialog::SetStatusText(const std::string& folder)
{
    // The shortened text is kept even when no label exists, so StatusText() also works outside
    // DoModal.
    m_status = FolderStatusText(folder);
    if (m_statusLabel)
        m_statusLabel->setText(QString::fromStdString(m_status));
}

std::uint32_t GetDIBColorCount(const DibBlock& dib)
{
    if (dib.size() < 40)
        return 0;
    // The colours-used field at offset 32 wins at any bit depth; only when it is 0 does the depth
    // at offset 14 decide.
    if (const std::uint32_t used = GetU32(dib, 32))
        return used;
    switch (GetU16(dib, 14)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

std::optional<DibBlock> BitmapToDIB(const QImage& bitmap, std::uint32_t compression, std::uint16_t bitCount,
                                    const std::vector<QRgb>* palette)
{
    // Run-length encoding is not produced here.
    if (bitmap.isNull() || compression != BI_RGB)
        return std::nullopt;
    std::uint32_t bits = bitCount ? bitCount : static_cast<std::uint32_t>(bitmap.depth());
    // A 32-bit image becomes 24 bits and a request for 5 becomes 8.
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    const std::int64_t width = bitmap.width();
    const std::int64_t height = bitmap.height();
    const std::uint32_t entries = bits == 24 ? 0 : (1u << bits);
    const std::uint32_t stride = StrideBytes(bits, width);
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);

    // The zero fill matters: row padding, unused colour entries and header fields not set below
    // stay 0, and the pixel packing ORs into clean bytes. A 10 by 2 image at 1 bit takes 40 + 8 +
    // 8 = 56 bytes. With colours used left at 0, GetDIBColorCount derives the same table size from
    // the depth.
    DibBlock dib(40 + 4 * entries + imageSize, 0);
    PutU32(dib, 0, 40);
    PutU32(dib, 4, static_cast<std::uint32_t>(width));
    PutU32(dib, 8, static_cast<std::uint32_t>(height));
    PutU16(dib, 12, 1);
    PutU16(dib, 14, static_cast<std::uint16_t>(bits));
    PutU32(dib, 16, compression);
    PutU32(dib, 20, imageSize);

    const std::size_t bitsAt = 40 + 4 * entries;
    if (bits == 24) {
        const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
        for (std::int64_t row = 0; row < height; ++row) {
            // A positive height means rows are stored bottom up, so row 0 of the block is the last
            // image row.
            const uchar* source = rgb.constScanLine(static_cast<int>(height - 1 - row));
            std::uint8_t* target = dib.data() + bitsAt + row * stride;
            for (std::int64_t x = 0; x < width; ++x) {
                // The image has red first and the bitmap blue first, so the outer bytes change
                // places.
                target[3 * x] = source[3 * x + 2];
                target[3 * x + 1] = source[3 * x + 1];
                target[3 * x + 2] = source[3 * x];
            }
        }
        return dib;
    }

    std::vector<QRgb> colours;
    if (palette && !palette->empty()) {
        colours = *palette;
    } else {
        const QList<QRgb> own = bitmap.colorTable();
        colours.assign(own.begin(), own.end());
    }
    // Extra colours would be written past the table into the pixel bits. With fewer colours the
    // rest of the table stays black.
    if (colours.size() > entries)
        colours.resize(entries);
    if (colours.empty())
        colours = DefaultPalette(bits);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        dib[40 + 4 * i] = static_cast<std::uint8_t>(qBlue(colours[i]));
        dib[40 + 4 * i + 1] = static_cast<std::uint8_t>(qGreen(colours[i]));
        dib[40 + 4 * i + 2] = static_cast<std::uint8_t>(qRed(colours[i]));
    }
    const QImage indexed = bitmap.convertToFormat(QImage::Format_Indexed8,
                                                  QList<QRgb>(colours.begin(), colours.end()), Qt::ThresholdDither);
    for (std::int64_t row = 0; row < height; ++row) {
        const uchar* source = indexed.constScanLine(static_cast<int>(height - 1 - row));
        std::uint8_t* target = dib.data() + bitsAt + row * stride;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint32_t index = source[x];
            const std::int64_t bitOffset = x * bits;
            // The leftmost pixel takes the highest bits. At 4 bits x = 0 shifts by 4 and x = 1 by
            // 0; at 1 bit x = 9 goes to byte 1 with shift 6.
            const int shift = static_cast<int>(8 - bits - bitOffset % 8);
            target[bitOffset / 8] |= static_cast<std::uint8_t>(index << shift);
        }
    }
    return dib;
}

bool WriteDIBFile(DibBlock& dib, std::ostream& file)
{
    if (dib.size() < 40 || GetU32(dib, 0) != 40)
        return false;
    const std::uint32_t tableBytes = 4 * GetDIBColorCount(dib);
    const std::uint32_t compression = GetU32(dib, 16);
    std::uint32_t imageBytes = GetU32(dib, 20);
    // Run-length data has no size that follows from the dimensions, so its header field is used.
    // Otherwise the size is computed: 10 by 2 at 24 bits gives 32 * 2 = 64. A negative height
    // marks rows stored top down and counts by its magnitude.
    if (compression != BI_RLE8 && compression != BI_RLE4) {
        const auto width = static_cast<std::int32_t>(GetU32(dib, 4));
        const auto height = static_cast<std::int32_t>(GetU32(dib, 8));
        imageBytes = StrideBytes(GetU16(dib, 14), width) * static_cast<std::uint32_t>(height < 0 ? -height : height);
        PutU32(dib, 20, imageBytes);
    }
    const std::size_t dibBytes = 40 + static_cast<std::size_t>(tableBytes) + imageBytes;
    // Keeps the write below from reading past the block. Bytes beyond dibBytes are allowed but not
    // written.
    if (dib.size() < dibBytes)
        return false;
    DibBlock header(14, 0);
    header[0] = 'B';
    header[1] = 'M';
    PutU32(header, 2, static_cast<std::uint32_t>(14 + dibBytes));
    // Offset of the pixel bits in the file: 54 without a colour table, 54 + 1024 = 1078 with 256
    // colours.
    PutU32(header, 10, 14 + 40 + tableBytes);
    file.write(reinterpret_cast<const char*>(header.data()), 14);
    file.write(reinterpret_cast<const char*>(dib.data()), static_cast<std::streamsize>(dibBytes));
    // A stream stays failed after an error, so one test covers both writes.
    if (!file)
        throw std::runtime_error("the bitmap file cannot be written");
    return true;
}

}  // namespace vexdesk
