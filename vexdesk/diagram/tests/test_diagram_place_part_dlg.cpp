// The Place Part window without a display: its library tree merged by path
// across activations, the symbol list and its item sizes, placing through
// the target view, the Part command of the diagram window and the tree's
// branches kept in the settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DiagramTestWindow.h"
#include "TempFolderTest.h"
#include "diagram/Library.h"
#include "diagram/Symbol.h"
#include "platform/CmdUI.h"
#include "utils/SettingsStore.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramPlacePartDlg.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/TreeFunctions.h"

namespace {

namespace fs = std::filesystem;
using vexdesk::CDiagramPlacePartDlg;

// The frame's part: one window, shown while wanted.
class CPlacePartHostFake : public vexdesk::IPlacePartHost {
public:
    explicit CPlacePartHostFake(CDiagramPlacePartDlg& dialog) : m_dialog(dialog) {}
    CDiagramPlacePartDlg* GetPlacePartDlg() override { return &m_dialog; }
    bool TogglePlacePart() override
    {
        wanted = !wanted;
        m_dialog.setVisible(wanted);
        return wanted;
    }
    bool wanted = false;

private:
    CDiagramPlacePartDlg& m_dialog;
};

// Texts of the tree, two blanks per level, "+" after an expanded item and
// "*" after the current one.
std::string DumpPlaceTree(const QTreeWidget& tree)
{
    std::string out;
    std::vector<std::pair<const QTreeWidgetItem*, int>> pending;
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(tree.topLevelItem(i), 0);
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + item->text(0).toStdString() +
               (item->isExpanded() ? "+" : "") + (item == tree.currentItem() ? "*" : "") + "\n";
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), depth + 1);
    }
    return out;
}

class PlacePartDlgTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        utils::DeleteRegistryTree(std::string("Software\\QOR\\vexdesk\\") + vexdesk::PlacePartLayoutSection);
        const std::string rc = MORVEX_SOURCE_DIR "/diagram/tests/data/rc_lowpass/";
        fs::create_directories(Path("program/submodels/more"));
        fs::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", Path("program/submodels/basic.lbr"));
        fs::copy_file(rc + "rc.lbr", Path("program/submodels/more/extra.lbr"));
        for (const char* folder : {"work", "other"}) {
            fs::create_directories(Path(folder));
            fs::copy_file(rc + "rc_lowpass.dia", Path(std::string(folder) + "/rc.dia"));
            fs::copy_file(rc + "rc.lbr", Path(std::string(folder) + "/rc.lbr"));
        }
        // "basic" again beside the diagram: the model folder's is bracketed.
        fs::copy_file(rc + "rc.lbr", Path("work/basic.lbr"));
        m_environment = std::make_unique<diagram_test::CModelFolderEnvironment>(Path("program/submodels"));
        m_caches = std::make_unique<vexdesk::CInfoCaches>(*m_environment);
        m_sources = std::make_unique<vexdesk::CDiagramSources>(*m_caches, *m_environment);
        m_services.caches = m_caches.get();
        m_previousServices = vexdesk::SetTextServices(&m_services);
    }
    void TearDown() override
    {
        vexdesk::SetTextServices(m_previousServices);
        m_sources.reset();
        m_caches.reset();
        TempFolderTest::TearDown();
    }

    static std::unique_ptr<diagram_test::CDiagramTestWindow> Open(const std::string& path)
    {
        return diagram_test::OpenDiagramTestWindow(path);
    }
    QTreeWidgetItem* Item(CDiagramPlacePartDlg& dialog, const std::string& path)
    {
        for (int i = 0; i < dialog.Tree()->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = vexdesk::ui::FindTreeItemByPath(dialog.Tree()->topLevelItem(i), path))
                return item;
        return nullptr;
    }

    std::unique_ptr<diagram_test::CModelFolderEnvironment> m_environment;
    std::unique_ptr<vexdesk::CInfoCaches> m_caches;
    std::unique_ptr<vexdesk::CDiagramSources> m_sources;
    vexdesk::CPlainTextServices m_services;
    vexdesk::ITextServices* m_previousServices = nullptr;
};

TEST_F(PlacePartDlgTest, AnotherDiagramsFolderRebuildsTheTreeKeptItemsKeepTheirState)
{
    auto first = Open(Path("work/rc.dia"));
    auto second = Open(Path("other/rc.dia"));
    CDiagramPlacePartDlg dialog;
    dialog.SetActiveView(first->view.get());
    const std::string work = Path("work");
    const std::string models = Path("program/submodels");
    // Nothing chosen yet: the first library is, so that its symbols show.
    EXPECT_EQ(DumpPlaceTree(*dialog.Tree()),
              work + "+\n  basic*\n  rc\n" + models + "+\n  [basic]\n  more\n    extra\n");
    EXPECT_GT(dialog.List()->count(), 0);
    QTreeWidgetItem* more = Item(dialog, models + "\\more");
    ASSERT_NE(more, nullptr);
    more->setExpanded(true);
    dialog.Tree()->setCurrentItem(Item(dialog, models + "\\more\\extra"));

    // Deactivated and the other diagram activated: its folder replaces the
    // first one's; the model folder's items stay as they were.
    dialog.SetActiveView(nullptr);
    dialog.SetActiveView(second->view.get());
    EXPECT_EQ(dialog.RefreshCount(), 2);
    EXPECT_EQ(DumpPlaceTree(*dialog.Tree()),
              Path("other") + "+\n  rc\n" + models + "+\n  basic\n  more+\n    extra*\n");
    EXPECT_EQ(Item(dialog, models + "\\more"), more);

    // The same view again after another window: nothing is rebuilt.
    dialog.SetActiveView(nullptr);
    dialog.SetActiveView(second->view.get());
    dialog.SetActiveView(second->view.get());
    EXPECT_EQ(dialog.RefreshCount(), 2);
    // A view that has gone counts as none.
    dialog.SetActiveView(nullptr);
    second.reset();
    dialog.SetActiveView(first->view.get());
    EXPECT_EQ(dialog.RefreshCount(), 3);
}

TEST_F(PlacePartDlgTest, ChoosingASymbolPlacesItInTheTargetView)
{
    auto window = Open(Path("work/rc.dia"));
    CDiagramPlacePartDlg dialog;
    dialog.SetActiveView(window->view.get());

    // The bracketed library lists the symbols of the one its file names,
    // found from its own top folder.
    dialog.Tree()->setCurrentItem(Item(dialog, Path("program/submodels") + "\\[basic]"));
    EXPECT_EQ(dialog.GetLibraryName(), "basic");
    EXPECT_EQ(dialog.GetTopFolder(), Path("program/submodels"));
    ASSERT_EQ(dialog.List()->count(), 18);
    EXPECT_EQ(dialog.List()->item(0)->text().toStdString(), "Resistor");
    EXPECT_EQ(window->view->Modes().GetMode(), vexdesk::ModeSelect);

    ASSERT_TRUE(dialog.SelectSymbol("basic", "C"));
    EXPECT_EQ(window->view->Modes().GetMode(), vexdesk::ModePart);
    ASSERT_NE(window->view->Modes().GetPlacedSymbol(), nullptr);
    EXPECT_EQ(window->view->Modes().GetPlacedSymbol()->GetName(), "Capacitor");
    EXPECT_FALSE(dialog.SelectSymbol("basic", "Transistor"));
    EXPECT_FALSE(dialog.SelectSymbol("nosuch", "R"));

    // A folder selected: no library, an empty list, nothing placed.
    dialog.Tree()->setCurrentItem(Item(dialog, Path("program/submodels") + "\\more"));
    EXPECT_EQ(dialog.GetLibraryName(), "");
    EXPECT_EQ(dialog.List()->count(), 0);
    EXPECT_EQ(dialog.GetSymbol(-1), nullptr);
    // Without a target nothing is placed.
    dialog.SetActiveView(nullptr);
    window->view->Modes().ReleasePlacedSymbol();
    ASSERT_TRUE(dialog.SelectSymbol("extra", "Resistor"));
    EXPECT_EQ(window->view->Modes().GetPlacedSymbol(), nullptr);
}

// Keys typed in the window right after choosing a symbol (its list has the
// focus then): R, X and Y turn and mirror the part being placed, as in the
// diagram, and choose no other symbol; other letters still pick by name.
TEST_F(PlacePartDlgTest, TurnAndMirrorKeysInTheWindowReachThePartBeingPlaced)
{
    auto window = Open(Path("work/rc.dia"));
    CDiagramPlacePartDlg dialog;
    dialog.SetActiveView(window->view.get());
    const vexdesk::CDiagramEditModes& modes = window->view->Modes();
    struct Case {
        QWidget* target;
        char key;
        int orientation;
        bool mirrored;
    };
    const Case cases[] = {
        {dialog.List(), 'r', 1, false}, {dialog.List(), 'R', 2, false}, {dialog.Tree(), 'X', 2, true},
        {dialog.List(), 'y', 0, false}, {dialog.Tree(), 'r', 1, false}, {dialog.List(), 'x', 3, true},
    };
    ASSERT_TRUE(dialog.SelectSymbol("basic", "C"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key));
        const QString text(QChar::fromLatin1(c.key));
        QKeyEvent press(QEvent::KeyPress, QChar::fromLatin1(c.key).toUpper().unicode(), Qt::NoModifier, text);
        QCoreApplication::sendEvent(c.target, &press);
        EXPECT_EQ(modes.GetState().placingOrientation, c.orientation);
        EXPECT_EQ(modes.GetState().placingMirror, c.mirrored);
        ASSERT_NE(modes.GetPlacedSymbol(), nullptr);
        EXPECT_EQ(modes.GetPlacedSymbol()->GetName(), "Capacitor");
        EXPECT_EQ(dialog.List()->currentItem()->text().toStdString(), "Capacitor");
    }
    // Other keys are the list's own: Down picks the next symbol.
    const int row = dialog.List()->currentRow();
    ASSERT_LT(row + 1, dialog.List()->count());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.List(), &down);
    ASSERT_NE(modes.GetPlacedSymbol(), nullptr);
    EXPECT_EQ(modes.GetPlacedSymbol()->GetName(), dialog.List()->item(row + 1)->text().toStdString());
}

TEST_F(PlacePartDlgTest, ItemSizesFollowTheSymbolWithinLimits)
{
    diagram::CDLibrary library;
    library.ReadSymbols("symbol Small\nborder 0 0 200 100\n\nsymbol Huge\nborder 0 0 100 100000\n");
    ASSERT_EQ(library.GetSymbols().size(), 2u);
    struct Row {
        const diagram::CDSymbol* symbol;
        QSize size;
    };
    const Row rows[] = {
        {nullptr, {10, 10}},
        // 200 x 100 units at 0.075: 15 x 8 (7.5 rounds up), 21 below for the name.
        {library.GetSymbols()[0], {15, 8 + 21}},
        {library.GetSymbols()[1], {8, 2000}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vexdesk::PlacePartItemSize(row.symbol), row.size) << (row.symbol ? row.symbol->GetName() : "none");

    // An entry whose symbol has gone (the library changed meanwhile) is
    // 10 by 10 and draws its background only.
    auto window = Open(Path("work/rc.dia"));
    CDiagramPlacePartDlg dialog;
    dialog.SetActiveView(window->view.get());
    dialog.Tree()->setCurrentItem(Item(dialog, Path("work") + "\\rc"));
    ASSERT_GT(dialog.List()->count(), 0);
    dialog.List()->addItem("Vanished");
    const QModelIndex last = dialog.List()->model()->index(dialog.List()->count() - 1, 0);
    EXPECT_EQ(dialog.List()->itemDelegate()->sizeHint(QStyleOptionViewItem(), last), QSize(10, 10));
    const auto paint = [&dialog](int row) {
        QImage picture(120, 60, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        QStyleOptionViewItem option;
        option.rect = picture.rect();
        option.palette = dialog.List()->palette();
        dialog.List()->itemDelegate()->paint(&painter, option, dialog.List()->model()->index(row, 0));
        painter.end();
        const QRgb background = dialog.List()->palette().color(QPalette::Active, QPalette::Base).rgb();
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += picture.pixel(x, y) != background;
        return drawn;
    };
    EXPECT_EQ(paint(dialog.List()->count() - 1), 0);
    // A symbol draws its preview, its name and the line below.
    EXPECT_GT(paint(0), 120);
}

TEST_F(PlacePartDlgTest, PartCommandShowsTheWindowAndPlacesItsSymbolAgain)
{
    auto window = Open(Path("work/rc.dia"));
    CDiagramPlacePartDlg dialog;
    CPlacePartHostFake host(dialog);
    vexdesk::IPlacePartHost* const previous = vexdesk::SetPlacePartHost(&host);
    window->view->OnActivateView(true);
    EXPECT_EQ(dialog.GetActiveView(), window->view.get());
    ASSERT_TRUE(dialog.SelectSymbol("rc", "Resistor"));
    window->view->Modes().CancelMode();

    platform::CmdUI state(static_cast<int>(vexdesk::ID_DIAGRAM_PLACE_PART));
    ASSERT_TRUE(window->view->UpdateCommand(state));
    EXPECT_TRUE(state.IsEnabled());
    window->view->ExecuteCommand(static_cast<int>(vexdesk::ID_DIAGRAM_PLACE_PART));
    EXPECT_TRUE(host.wanted);
    EXPECT_EQ(window->view->Modes().GetMode(), vexdesk::ModePart);
    ASSERT_NE(window->view->Modes().GetPlacedSymbol(), nullptr);
    EXPECT_EQ(window->view->Modes().GetPlacedSymbol()->GetName(), "Resistor");
    platform::CmdUI checked(static_cast<int>(vexdesk::ID_DIAGRAM_PLACE_PART));
    window->view->UpdateCommand(checked);
    EXPECT_EQ(checked.Check().value_or(0), 1);

    // Hiding releases the symbol and leaves the tool.
    window->view->ExecuteCommand(static_cast<int>(vexdesk::ID_DIAGRAM_PLACE_PART));
    EXPECT_FALSE(host.wanted);
    EXPECT_EQ(window->view->Modes().GetMode(), vexdesk::ModePart);
    EXPECT_EQ(window->view->Modes().GetPlacedSymbol(), nullptr);

    // Escape or the close button: hidden, and the frame's wish follows; the
    // part tool ends with the window, so that Part is not left checked.
    int closes = 0;
    QObject::connect(&dialog, &CDiagramPlacePartDlg::closeRequested, [&closes] { ++closes; });
    window->view->ExecuteCommand(static_cast<int>(vexdesk::ID_DIAGRAM_PLACE_PART));
    ASSERT_TRUE(dialog.isVisible());
    ASSERT_EQ(window->view->Modes().GetMode(), vexdesk::ModePart);
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(window->view->Modes().GetMode(), vexdesk::ModeSelect);
    platform::CmdUI unchecked(static_cast<int>(vexdesk::ID_DIAGRAM_PLACE_PART));
    window->view->UpdateCommand(unchecked);
    EXPECT_EQ(unchecked.Check().value_or(0), 0);

    // Deactivation leaves the window without a target.
    window->view->OnActivateView(false);
    EXPECT_EQ(dialog.GetActiveView(), nullptr);
    EXPECT_EQ(window->view->Modes().GetMode(), vexdesk::ModeSelect);
    vexdesk::SetPlacePartHost(previous);
}

TEST_F(PlacePartDlgTest, TreeBranchesOfEveryFolderAreKeptForTheNextWindow)
{
    auto window = Open(Path("work/rc.dia"));
    const std::string models = Path("program/submodels");
    {
        CDiagramPlacePartDlg dialog;
        dialog.SetActiveView(window->view.get());
        Item(dialog, models + "\\more")->setExpanded(true);
        dialog.Tree()->setCurrentItem(Item(dialog, models + "\\more\\extra"));
        Item(dialog, Path("work"))->setExpanded(false);
    }
    CDiagramPlacePartDlg dialog;
    dialog.SetActiveView(window->view.get());
    EXPECT_EQ(DumpPlaceTree(*dialog.Tree()),
              Path("work") + "+\n  basic\n  rc\n" + models + "+\n  [basic]\n  more+\n    extra*\n");
    EXPECT_EQ(dialog.List()->count(), 4);
    // A window never built keeps what is stored.
    { CDiagramPlacePartDlg unused; }
    EXPECT_EQ(utils::ReadRegistryString(std::string("Software\\QOR\\vexdesk\\") + vexdesk::PlacePartLayoutSection,
                                        "SelectedBranch", {}),
              models + "\\more\\extra");
}

}  // namespace
