/*
 * Exercises the dialog helpers in four areas: file filter strings, file name checks, history lists
 * kept in the settings store, and the conversion of images to DIB blocks and BMP files. The
 * exchange tests drive a small dialog through UpdateData, where false loads the controls and true
 * saves from them. Tests that touch the store first create a temporary profile folder, so the
 * histories they write stay out of the real profile. The bitmap tests read header fields back at
 * their byte offsets.
 */
#include "vexdesk/ui/DialogHelpers.h"

#include "platform/Dialog.h"
#include "platform/DocTemplate.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <sstream>

namespace vexdesk {
namespace {

using test::ProfileFolder;

const std::string kHistoryKey = "Software\\QOR\\vexdesk\\Layout\\Histories\\Folders";

TEST(FileFilters, BuildersChainAndJoin)
{
    platform::CDocManager documents;
    documents.AddTemplate(std::make_unique<platform::CDocTemplate>(
        1, "\nProblem\nProblem\nProblem texts (*.prb)\n.prb\n", [] { return std::make_unique<platform::CDocument>(); }));
    FilterList filters;
    // Entries are separated by single bars and the list ends in two, which are present even when
    // it is empty.
    EXPECT_EQ(JoinFileFilters(filters), "||");
    // The first builder returns a filter list that the second appends to, so the template's filter
    // stays in front.
    AddStringFilter(AddDocTemplateFilter(filters, documents, 0), 3241);
    EXPECT_EQ(JoinFileFilters(filters), "Problem texts (*.prb)|*.prb|Bitmap files (.bmp)|*.bmp||");
    FilterList all;
    AddStringFilter(all, 3239);
    EXPECT_EQ(JoinFileFilters(all), "All files (*.*)|*.*||");
}

TEST(DialogHelpers, FileNameValidation)
{
    // Path separators, wildcards, ampersands, percent signs and the empty name are refused, while
    // a colon and a blank are accepted.
    const std::pair<std::string, bool> rows[] = {
        {"", false},       {"a*b", false},    {"a&b", false},   {"50%", false},        {"a\\b", false},
        {"../x", false},   {"dir/x.prb", false}, {"c:x.prb", true}, {"rc.prb", true}, {"model one", true},
    };
    for (const auto& [name, valid] : rows)
        EXPECT_EQ(IsValidFileName(name), valid) << name;
}

class CNameDialog : public platform::CDialog {
public:
    CNameDialog()
        : CDialog({1, "Name", {{100, platform::ControlKind::Edit, "", 5, 5, 80, 12, true},
                               {101, platform::ControlKind::ComboBox, "", 5, 20, 80, 12, true}}})
    {
    }
    void DoDataExchange(platform::CDataExchange& dx) override
    {
        DDX_FileName(dx, 100, name);
        DDX_HistoryCombo(dx, 101, folder, "Folders");
        // The template has no control 999, so this line checks that an exchange with an absent
        // control does no harm. The value "x" would show up in the store if it were saved.
        DDX_HistoryCombo(dx, 999, missing, "Missing");
    }
    // The value is invalid from the start, which shows that loading it into the control raises no
    // complaint.
    std::string name = "a*b";
    std::string folder;
    std::string missing = "x";
};

TEST(DialogHelpers, FileNameExchangeShowsTheMessageAndFailsOnlyWhenSaving)
{
    ProfileFolder profile;
    std::vector<std::string> boxes;
    // The sink refers to the local vector, so it is replaced before the test ends.
    utils::SetMessageSink([&boxes](const std::string& text, unsigned int, unsigned int) {
        boxes.push_back(text);
        return utils::MessageResult::Ok;
    });
    CNameDialog dialog;
    EXPECT_TRUE(dialog.UpdateData(false));
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(100));
    edit->setText("../x");
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.focusWidget(), edit);
    edit->setText("rc.prb");
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.name, "rc.prb");
    utils::SetMessageSink({});
    // Exactly one message: neither loading "a*b" nor saving the valid name adds another.
    EXPECT_EQ(boxes, std::vector<std::string>{"Given file name is invalid"});
    // The missing control's history was never written.
    EXPECT_EQ(utils::ReadRegistryString("Software\\QOR\\vexdesk\\Layout\\Histories\\Missing", "entry1", ""), "");
}

TEST(DialogHelpers, HistoryKeepsSixteenUniqueEntriesMostRecentFirst)
{
    HistoryList history;
    for (int i = 1; i <= 16; ++i)
        history.PushBackUnique("e" + std::to_string(i));
    // The entries are appended, so e1 is in front and e16 last. The new value goes to the front
    // and the last one falls out.
    EXPECT_TRUE(PutHistoryValue(history, "new"));
    EXPECT_EQ(history.Size(), 16u);
    EXPECT_EQ(history.Entries().front(), "new");
    EXPECT_FALSE(history.Contains("e16"));
    // A value already in the list moves to the front instead of being added, so the size stays at
    // 16.
    EXPECT_TRUE(PutHistoryValue(history, "e8"));
    EXPECT_EQ(history.Size(), 16u);
    EXPECT_EQ(history.Entries()[0], "e8");
    EXPECT_EQ(history.Entries()[1], "new");
    // Entries are compared with case, so E8 is a new entry beside e8.
    EXPECT_TRUE(PutHistoryValue(history, "E8"));
    EXPECT_TRUE(history.Contains("e8"));
    EXPECT_TRUE(history.Contains("E8"));
    EXPECT_FALSE(PutHistoryValue(history, ""));
    EXPECT_EQ(history.Entries()[0], "E8");
}

TEST(DialogHelpers, HistoryComboReadsUpToTheFirstEmptyEntryAndStoresTheValue)
{
    ProfileFolder profile;
    utils::WriteRegistryString(kHistoryKey, "entry1", "Data");
    utils::WriteRegistryString(kHistoryKey, "entry2", "data");
    // Since entry3 is never written, reading stops there and this value is not loaded.
    utils::WriteRegistryString(kHistoryKey, "entry4", "after gap");
    HistoryList history;
    LoadHistory("Layout\\Histories\\Folders", history);
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"Data", "data"}));

    // An empty value leaves the store alone in both directions.
    CNameDialog dialog;
    dialog.name = "ok";
    EXPECT_TRUE(dialog.UpdateData(false));
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(101));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), "Data");
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(utils::ReadRegistryString(kHistoryKey, "entry3", ""), "");

    combo->setEditText("/home/m");
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.folder, "/home/m");
    // The new value takes entry1 and the two old ones move down by one. Only three entries are
    // written, so entry4 keeps its text.
    EXPECT_EQ(utils::ReadRegistryString(kHistoryKey, "entry1", ""), "/home/m");
    EXPECT_EQ(utils::ReadRegistryString(kHistoryKey, "entry2", ""), "Data");
    EXPECT_EQ(utils::ReadRegistryString(kHistoryKey, "entry3", ""), "data");
    EXPECT_EQ(utils::ReadRegistryString(kHistoryKey, "entry4", ""), "after gap");
}

TEST(DialogHelpers, FolderStatusTextCutsAfterThirtyFiveCharacters)
{
    const std::string folder35(35, 'f');
    EXPECT_EQ(FolderStatusText(folder35), folder35);
    EXPECT_EQ(FolderStatusText(folder35 + "g"), folder35 + "...");
    // Characters, not bytes.
    std::string wide;
    // Each of these characters takes two bytes in UTF-8, so the 35 characters are 70 bytes long
    // and a byte count would cut them.
    for (int i = 0; i < 35; ++i)
        wide += "\xC3\xA9";
    EXPECT_EQ(FolderStatusText(wide), wide);
    EXPECT_EQ(FolderStatusText(wide + "x"), wide + "...");
}

// Reads a little-endian value by starting at its highest byte: 5A 04 00 00 gives 0x45A, which is
// 1114. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(DialogHelpers, BitmapToDibRoundsTheBitCount)
{
    // A request of 0 gives 24 bits, and 2 or 3 are rounded up to 4. A 24-bit block has no colour
    // table.
    const struct {
        QImage::Format format;
        std::uint16_t requested;
        std::uint16_t bits;
        std::uint32_t colours;
    } rows[] = {
        {QImage::Format_RGB16, 0, 24, 0}, {QImage::Format_RGB32, 0, 24, 0}, {QImage::Format_RGB32, 2, 4, 16},
        {QImage::Format_RGB32, 3, 4, 16}, {QImage::Format_RGB32, 1, 1, 2},  {QImage::Format_RGB32, 8, 8, 256},
    };
    for (const auto& row : rows) {
        QImage image(10, 3, row.format);
        image.fill(Qt::white);
        const std::optional<DibBlock> dib = BitmapToDIB(image, BI_RGB, row.requested);
        ASSERT_TRUE(dib) << row.requested;
        EXPECT_EQ((*dib)[14] | ((*dib)[15] << 8), row.bits);
        EXPECT_EQ(GetDIBColorCount(*dib), row.colours);
        // The size is the 40-byte header, 4 bytes per colour and three rows, each padded to 32
        // bits. At 4 bits a row is (40 + 31) / 32 * 4 = 8 bytes, so the block takes 40 + 64 + 24 =
        // 128.
        EXPECT_EQ(dib->size(), 40 + 4 * row.colours + (row.bits * 10 + 31) / 32 * 4 * 3);
    }
    EXPECT_FALSE(BitmapToDIB(QImage(), BI_RGB, 0));
}

TEST(DialogHelpers, WriteDibFileOfA256ColourBitmap)
{
    QImage image(10, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    std::optional<DibBlock> dib = BitmapToDIB(image, BI_RGB, 8);
    ASSERT_TRUE(dib);
    std::ostringstream file;
    ASSERT_TRUE(WriteDIBFile(*dib, file));
    const std::string bytes = file.str();
    // 14 bytes of file header, 40 of info header, 1024 of palette and 3 rows of 12 bytes make
    // 1114; the pixels therefore start at 1078.
    ASSERT_EQ(bytes.size(), 1114u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U32(bytes, 2), 1114u);
    EXPECT_EQ(U32(bytes, 6), 0u);
    EXPECT_EQ(U32(bytes, 10), 1078u);
    EXPECT_EQ(U32(bytes, 14), 40u);
    EXPECT_EQ(U32(bytes, 18), 10u);
    EXPECT_EQ(U32(bytes, 22), 3u);
    EXPECT_EQ(U32(bytes, 34), 36u);
    // Rows run bottom-up: the white pixel is in the last row, index 215 of
    // the default palette, white in its table.
    const std::size_t last = 1078 + 2 * 12;
    const auto index = static_cast<unsigned char>(bytes[last]);
    // The palette starts at 54, after both headers. The mask drops the fourth byte of the entry,
    // which is no colour.
    EXPECT_EQ(U32(bytes, 54 + 4 * index) & 0xFFFFFF, 0xFFFFFFu);
    // The first stored row is the black bottom one, so its neighbouring pixels share an index.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1078]), static_cast<unsigned char>(bytes[1079]));

    // A zeroed header is rejected before a single byte reaches the stream.
    DibBlock broken(40, 0);
    std::ostringstream none;
    EXPECT_FALSE(WriteDIBFile(broken, none));
    EXPECT_TRUE(none.str().empty());
}

}  // namespace
}  // namespace vexdesk
