/*
 * Drives the plot and diagram style pages as real Qt widgets and checks that the lists, tabs and
 * edit boxes stay in step with the page's model. Open fills one record per output kind, picks the
 * tab and shows the page; Select chooses element rows, and the tests then change controls and read
 * the outcome from Model(). The property sets are globals, so the fixture resets them around each
 * test. The last two tests cover the list of font faces and the modal colour chooser.
 */
#include "platform/gdc/styles/DiagramStyles.h"
#include "platform/gdc/styles/PlotStyles.h"
#include "vexdesk/shell/PrefsStylePages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTimer>

namespace vexdesk {
namespace {

class StylePageWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { gdc::ResetStyleSets(); }
    void TearDown() override { gdc::ResetStyleSets(); }

    // A page over the default plot sets, shown on the tab.
    void Open(CPrefsStylePage& page, int tab)
    {
        const bool plot = page.Model().HasMarks();
        for (int k = 0; k < gdc::OutputKindCount; ++k) {
            std::vector<int> entries;
            if (plot)
                entries.assign(gdc::PlotPropertySet[k].begin(), gdc::PlotPropertySet[k].end());
            else
                entries.assign(gdc::DiagramPropertySets[k].begin(), gdc::DiagramPropertySets[k].end());
            // Kind 1 gets size 0 instead of 8, which the tab test needs to check the sample at its
            // default size.
            page.Model().SetRecord(k, {"Arial", k == 1 ? 0 : 8, entries});
        }
        // The tab goes into the model before the page is initialised, so the controls start on it.
        // The isVisible() checks on the pictures can hold only once the page itself is shown.
        page.Model().SetCurrentTab(tab);
        page.EnsureInitialised();
        page.show();
    }

    // The old selection is dropped first, so exactly the given rows end up selected. Each row must
    // exist, because item() returns null outside the list.
    static void Select(QListWidget& list, std::vector<int> rows)
    {
        list.clearSelection();
        for (int row : rows)
            list.item(row)->setSelected(true);
    }
};

TEST_F(StylePageWidgetsTest, SelectionEnablesTheGroupsAndPicksWriteTheRecord)
{
    CPrefsPlotPage page;
    Open(page, gdc::OutputDisplay);
    QListWidget& elements = *page.ElementList();
    ASSERT_EQ(elements.count(), 25);
    EXPECT_EQ(elements.item(24)->text(), "Curve #16");
    EXPECT_FALSE(page.ValueList(StyleGroup::Colour)->isEnabled());
    EXPECT_EQ(page.ValueList(StyleGroup::Colour)->count(), 16);
    EXPECT_EQ(page.ValueList(StyleGroup::Width)->count(), 14);
    EXPECT_EQ(page.ValueList(StyleGroup::Mark)->count(), 5);

    // Point Mark takes neither colour nor mark, and one such element disables the group for the
    // whole selection. Both elements have width 2, so row 2 becomes current.
    Select(elements, {gdc::PlotPointMark, gdc::PlotCurve1});
    EXPECT_FALSE(page.ValueList(StyleGroup::Colour)->isEnabled());
    EXPECT_FALSE(page.ValueList(StyleGroup::Mark)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(styleid::MarkButton)->isEnabled());
    QListWidget& widths = *page.ValueList(StyleGroup::Width);
    ASSERT_TRUE(widths.isEnabled());
    EXPECT_EQ(widths.currentRow(), 2);

    widths.setCurrentRow(6);
    EXPECT_EQ(gdc::EntryWidth(page.Model().Current().entries[gdc::PlotPointMark]), 6);
    EXPECT_EQ(gdc::EntryWidth(page.Model().Current().entries[gdc::PlotCurve1]), 6);
    // The sets in memory change only through the exchange after OK.
    EXPECT_EQ(gdc::EntryWidth(gdc::PlotPropertySet[0][gdc::PlotCurve1]), 2);

    // Both curves take a colour but theirs differ, so the list is enabled with nothing selected in
    // it.
    Select(elements, {gdc::PlotCurve1 + 1, gdc::PlotCurve1 + 2});
    EXPECT_TRUE(page.ValueList(StyleGroup::Colour)->isEnabled());
    EXPECT_TRUE(page.ValueList(StyleGroup::Colour)->selectedItems().isEmpty());
    elements.clearSelection();
    EXPECT_FALSE(widths.isEnabled());
}

TEST_F(StylePageWidgetsTest, TabsShowTheirRecordPictureAndSample)
{
    CPrefsPlotPage page;
    Open(page, gdc::OutputExport);
    auto& tabs = *qobject_cast<QTabBar*>(page.GetDlgItem(styleid::Tabs));
    EXPECT_EQ(tabs.currentIndex(), 3);
    EXPECT_EQ(tabs.windowTitle(), "PostScript");
    EXPECT_TRUE(page.GetDlgItem(styleid::ExportPicture)->isVisible());
    EXPECT_FALSE(page.GetDlgItem(styleid::DisplayPicture)->isVisible());

    // Switching the bar moves the model along, so the edits below go into record 1 and leave
    // record 3 alone.
    tabs.setCurrentIndex(1);
    EXPECT_EQ(page.Model().CurrentTab(), 1);
    EXPECT_TRUE(page.GetDlgItem(styleid::ClipPicture)->isVisible());
    // Size 0 keeps the sample at the default size.
    auto& size = *qobject_cast<QComboBox*>(page.GetDlgItem(styleid::FontSize));
    EXPECT_EQ(size.currentText(), "0");
    EXPECT_EQ(page.Sample()->font().pointSize(), QFont().pointSize());
    size.setEditText("abc");
    EXPECT_EQ(page.Model().Current().size, 0);
    size.setEditText("14");
    EXPECT_EQ(page.Model().Current().size, 14);
    EXPECT_EQ(page.Sample()->font().pointSize(), 14);
    page.FaceBox()->setEditText("Courier");
    EXPECT_EQ(page.Model().Current().face, "Courier");
    EXPECT_EQ(page.Model().Records()[3].face, "Arial");
}

TEST_F(StylePageWidgetsTest, DiagramPageHasNoMarks)
{
    CPrefsDiagramPage page;
    Open(page, gdc::OutputPrint);
    EXPECT_EQ(page.ElementList()->count(), 12);
    EXPECT_EQ(page.GetDlgItem(styleid::MarkList), nullptr);
    Select(*page.ElementList(), {gdc::DiagramBackground, gdc::DiagramGrid});
    // The pick replaces the colour only: Grid keeps width 0 and becomes 4/0, while Link, which is
    // not selected, stays 0/5.
    page.ValueList(StyleGroup::Colour)->setCurrentRow(4);
    EXPECT_EQ(page.Model().Current().entries[gdc::DiagramGrid], gdc::MakeStyleEntry(4, 0));
    EXPECT_EQ(page.Model().Current().entries[gdc::DiagramLink], gdc::MakeStyleEntry(0, 5));
}

TEST_F(StylePageWidgetsTest, FaceBoxLeavesOutFacesEqualButForCase)
{
    // The first spelling wins, so ARIAL gives way to Arial. The empty name is dropped and the rest
    // is sorted without regard to case.
    const QStringList items = FaceBoxItems({"b", "Arial", "ARIAL", "ms sans serif", "", "a"});
    EXPECT_EQ(items, (QStringList{"a", "Arial", "b", "ms sans serif"}));
    EXPECT_TRUE(FaceBoxItems({}).contains("MS Sans Serif"));
}

TEST_F(StylePageWidgetsTest, CustomColoursAreThePaletteWhateverButtonClosesTheChooser)
{
    CPrefsPlotPage page;
    Open(page, gdc::OutputDisplay);
    gdc::ColourTable[5] = gdc::Rgb(10, 20, 30);
    QColor seen;
    // OnCustomColors blocks until the chooser closes, so the timer is queued beforehand and fires
    // in the chooser's event loop. Without the reject() the call would not return.
    QTimer::singleShot(0, [&seen] {
        seen = QColorDialog::customColor(5);
        QColorDialog::setCustomColor(6, QColor(1, 2, 3));
        if (QWidget* modal = QApplication::activeModalWidget())
            qobject_cast<QDialog*>(modal)->reject();
    });
    page.OnCustomColors();
    EXPECT_EQ(seen, QColor(10, 20, 30));
    // Entry 6 was set in a chooser that was then rejected, so the colours are copied back on
    // Cancel too.
    EXPECT_EQ(gdc::ColourTable[6], gdc::Rgb(1, 2, 3));
    EXPECT_EQ(gdc::ColourTable[0], gdc::Rgb(0, 0, 0));
}

}  // namespace
}  // namespace vexdesk
