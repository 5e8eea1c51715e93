// The "Missing Symbol" dialog off screen: its list, OK, a double click and
// Skip, alone and as the locator's question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolderTest.h"
#include "diagram/DiagramFile.h"
#include "diagram/SymbolLocator.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/MissingSymbolDlg.h"

namespace {

using vexdesk::CMissingSymbol;

// Runs the action on the dialog once it is shown modally.
void WhenShown(std::function<void(CMissingSymbol&)> action)
{
    QTimer::singleShot(0, [action] {
        ASSERT_TRUE(platform::test::ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = dynamic_cast<CMissingSymbol*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

QString LabelText(CMissingSymbol& dialog, int id)
{
    return qobject_cast<QLabel*>(dialog.GetDlgItem(id))->text();
}

// No library is proposed: a symbol of another library that shares the name
// may be another thing altogether. OK waits for a pick, Skip is the default,
// and every explanation shows whole.
TEST(MissingSymbolDialog, NoLibraryIsProposedAndOkTakesThePickedOne)
{
    struct Case {
        diagram::LibraryNameSet libraries;
        int picked;
        std::string chosen;
    };
    for (const Case& c : {Case{{"Electric"}, 0, "Electric"}, Case{{"zeta", "Alpha", "beta"}, 1, "beta"}}) {
        SCOPED_TRACE(c.chosen);
        CMissingSymbol dialog("Resistor", "Old", &c.libraries);
        QStringList shown;
        WhenShown([&shown, &c](CMissingSymbol& open) {
            EXPECT_EQ(LabelText(open, CMissingSymbol::SymbolText), "Resistor");
            EXPECT_EQ(LabelText(open, CMissingSymbol::LibraryText), "Old");
            for (int i = 0; i < open.List()->count(); ++i)
                shown << open.List()->item(i)->text();
            EXPECT_EQ(open.List()->currentRow(), -1);
            EXPECT_EQ(open.GetChosenLibrary(), "");
            auto* ok = qobject_cast<QPushButton*>(open.GetDlgItem(platform::IDOK));
            auto* skip = qobject_cast<QPushButton*>(open.GetDlgItem(CMissingSymbol::SkipButton));
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_FALSE(ok->isDefault());
            EXPECT_TRUE(skip->isDefault());
            for (QLabel* label : open.findChildren<QLabel*>())
                if (label->wordWrap() && !label->text().isEmpty()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
                }
            open.List()->setCurrentRow(c.picked);
            EXPECT_TRUE(ok->isEnabled());
            ok->click();
        });
        ASSERT_EQ(dialog.DoModal(), platform::IDOK);
        EXPECT_EQ(shown.size(), static_cast<int>(c.libraries.size()));
        // The set's own order: alphabetical ignoring case.
        EXPECT_EQ(shown.front().toStdString(), *c.libraries.begin());
        EXPECT_EQ(dialog.GetChosenLibrary(), c.chosen);
    }
}

// A list that takes the focus makes its first row current without selecting
// it (as a Tab or the dialog's first focus does): that is no pick, and OK
// still waits. The focus starts on Skip.
TEST(MissingSymbolDialog, ARowMadeCurrentByTheFocusIsNoPick)
{
    const diagram::LibraryNameSet libraries{"blocks", "devices"};
    CMissingSymbol dialog("Divider", "examples", &libraries);
    WhenShown([](CMissingSymbol& open) {
        QListWidget* list = open.List();
        auto* ok = qobject_cast<QPushButton*>(open.GetDlgItem(platform::IDOK));
        EXPECT_EQ(open.focusWidget(), open.GetDlgItem(CMissingSymbol::SkipButton));
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(open.GetChosenLibrary(), "");
        // A pick is taken, and taking it back leaves nothing chosen.
        list->setCurrentRow(1);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(open.GetChosenLibrary(), "devices");
        list->clearSelection();
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(open.GetChosenLibrary(), "");
        qobject_cast<QPushButton*>(open.GetDlgItem(CMissingSymbol::SkipButton))->click();
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(dialog.GetChosenLibrary(), "");
}

TEST(MissingSymbolDialog, ADoubleClickTakesTheLibraryAndSkipCancels)
{
    const diagram::LibraryNameSet libraries{"Alpha", "Beta", "Gamma"};
    {
        CMissingSymbol dialog("R", "Old", &libraries);
        WhenShown([](CMissingSymbol& open) {
            QListWidget* list = open.List();
            list->setCurrentRow(2);
            emit list->itemDoubleClicked(list->item(2));
        });
        ASSERT_EQ(dialog.DoModal(), platform::IDOK);
        EXPECT_EQ(dialog.GetChosenLibrary(), "Gamma");
    }
    {
        CMissingSymbol dialog("R", "Old", &libraries);
        WhenShown([](CMissingSymbol& open) {
            qobject_cast<QPushButton*>(open.GetDlgItem(CMissingSymbol::SkipButton))->click();
        });
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    }
}

class MissingSymbolLocator : public TempFolderTest {};

TEST_F(MissingSymbolLocator, SkipAnswersNullOncePerName)
{
    std::filesystem::create_directory(Path("libs"));
    std::filesystem::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", Path("libs/basic.lbr"));
    diagram::CFileLibrarySymbols libraries;
    vexdesk::CMissingSymbolDialogChooser chooser;
    diagram::CFolderSymbolLocator locator(libraries, chooser);
    int shown = 0;
    // Two names, each asked for by two parts in different case.
    const std::vector<std::pair<std::string, int>> asks{
        {"Resistor", 1}, {"RESISTOR", 1}, {"Capacitor", 2}, {"capacitor", 2}};
    for (const auto& [name, dialogs] : asks) {
        SCOPED_TRACE(name);
        if (dialogs > shown) {
            WhenShown([&shown](CMissingSymbol& open) {
                ++shown;
                EXPECT_EQ(open.List()->count(), 1);
                qobject_cast<QPushButton*>(open.GetDlgItem(CMissingSymbol::SkipButton))->click();
            });
        }
        EXPECT_EQ(locator.Locate("gone", name, dir), nullptr);
        EXPECT_EQ(shown, dialogs);
    }
    EXPECT_FALSE(locator.WasSymbolReplaced());
}

}  // namespace
