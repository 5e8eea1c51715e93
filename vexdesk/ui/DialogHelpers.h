#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QColor>
#include <QString>

class QComboBox;
class QFileDialog;
class QImage;
class QLabel;
class QWidget;

namespace platform {
class CDataExchange;
class CDocManager;
}  // namespace platform

namespace vexdesk {

// Filter entries "description|pattern" in the order the builders add them.
using FilterList = std::vector<std::string>;

// The template's filter name, "|*" and its filter extension.
FilterList& AddDocTemplateFilter(FilterList& filters, const platform::CDocManager& documents, int index);
// The same over the application's templates.
FilterList& AddDocTemplateFilter(FilterList& filters, int index);
// The string-table text of the id.
FilterList& AddStringFilter(FilterList& filters, unsigned int stringId);
// The entries joined with "|", then "||".
std::string JoinFileFilters(const FilterList& filters);

// The dialog helpers' string-table texts (filters 3239-3248, 21000).
void RegisterDialogHelperStrings();

// A file name the dialogs accept: not empty, and none of "*", "&", "%", "\"
// or "/" (which would reach another folder).
bool IsValidFileName(const std::string& name);
// Text exchange; when saving, an invalid name shows "Given file name is
// invalid" and fails the exchange.
void DDX_FileName(platform::CDataExchange& dx, int id, std::string& value);
// Text exchange of a UTF-8 value.
void DDX_TextString(platform::CDataExchange& dx, int id, std::string& value);

// Unique texts, most recent first. Texts compare as bytes.
class HistoryList {
public:
    static constexpr std::size_t MaxEntries = 16;

    void PushBackUnique(const std::string& text);
    void PushFrontUnique(const std::string& text);
    void Remove(const std::string& text);
    void PopBack();
    void Clear();
    bool Contains(const std::string& text) const { return m_index.count(text) != 0; }
    std::size_t Size() const noexcept { return m_entries.size(); }
    std::vector<std::string> Entries() const { return {m_entries.begin(), m_entries.end()}; }

private:
    std::list<std::string> m_entries;
    std::map<std::string, std::list<std::string>::iterator> m_index;
};

// Sections are below the application's profile key ("Layout\Histories\x").
void LoadHistory(const std::string& section, HistoryList& history);
void SaveHistory(const std::string& section, const HistoryList& history);
// Moves a non-empty value to the front and keeps at most 16 entries; false
// (history unchanged) for an empty value.
bool PutHistoryValue(HistoryList& history, const std::string& value);
void FillHistoryCombo(QComboBox* combo, const HistoryList& history);
// A combo box whose list is the stored history "name".
void DDX_HistoryCombo(platform::CDataExchange& dx, int id, std::string& value, const std::string& name);

// A folder shown as status text: the first 35 characters and "..." when it is
// longer.
std::string FolderStatusText(const std::string& folder);

// Folder picker over the file dialog in directory mode, with the chosen
// folder as status text under the list.
class CFolderDialog {
public:
    explicit CFolderDialog(const std::string& initialFolder = {}, unsigned int flags = 0, QWidget* owner = nullptr);
    virtual ~CFolderDialog();
    CFolderDialog(const CFolderDialog&) = delete;
    CFolderDialog& operator=(const CFolderDialog&) = delete;

    // 1 for OK, 2 for Cancel.
    virtual int DoModal();
    const std::string& GetFolderPath() const noexcept { return m_result; }
    const std::string& StatusText() const noexcept { return m_status; }

    virtual void OnInitialized();
    virtual void OnSelChanged(const std::string& folder);

protected:
    void SetStatusText(const std::string& folder);
    // The running dialog, null outside DoModal.
    QFileDialog* Dialog() const noexcept { return m_dialog; }

private:
    std::string m_initial;
    std::string m_result;
    std::string m_status;
    unsigned int m_flags;
    QWidget* m_owner;
    QFileDialog* m_dialog = nullptr;
    QLabel* m_statusLabel = nullptr;
};

// A packed device-independent bitmap: 40-byte header, colour table (4 bytes
// an entry), bits. Numbers are little-endian.
using DibBlock = std::vector<std::uint8_t>;
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;

// Colours used when set; else 2, 16 or 256 for 1, 4 or 8 bits; else 0.
std::uint32_t GetDIBColorCount(const DibBlock& dib);
// None for a null image or a compression other than BI_RGB. Bit count 0 takes
// the image's depth; counts round up to 1, 4, 8 or 24. Without a palette the
// image's own colour table serves, else a fixed default palette.
std::optional<DibBlock> BitmapToDIB(const QImage& bitmap, std::uint32_t compression, std::uint16_t bitCount,
                                    const std::vector<QRgb>* palette = nullptr);
// Writes a ".bmp" file; false (nothing written) for an unusable block. The
// uncompressed image size is written into the block's header too. A write
// error throws std::runtime_error.
bool WriteDIBFile(DibBlock& dib, std::ostream& file);

}  // namespace vexdesk
