// The read-only submodel viewer off screen: the file's text or an editor's
// unsaved one, and a local definition's range over LF and CR LF texts.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include <fstream>
#include <string>

#include "TempFolderTest.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextServices.h"

namespace {

using vexdesk::CModelViewerDialog;

TEST(ModelViewerRange, DefinitionCutWithTheTextsOwnLineEnds)
{
    for (const std::string eol : {"\n", "\r\n"}) {
        const std::string text = "MAIN" + eol + "X;" + eol + "DEFMAC LOC" + eol + "A, B;" + eol + "R1 A-B = 1;" + eol +
                                 "EO@;" + eol + "EO@;" + eol;
        const int start = static_cast<int>(text.find("DEFMAC"));
        const int end = static_cast<int>(text.find("EO@;") + 4);
        EXPECT_EQ(vexdesk::LocalDefinitionText(text, start, end),
                  " LOC" + eol + "A, B;" + eol + "R1 A-B = 1;" + eol + "EO@;");
    }
    EXPECT_EQ(vexdesk::LocalDefinitionText("DEFMAC X", 0, 100), " X");
    // The parser's ranges start at the name, the keyword in front of it
    // across blanks, line ends and comments: the same text shows.
    const struct {
        std::string text;
        const char* name;
        std::string shown;
    } named[] = {
        {"DEFMAC LOC\nA;\nEO@;", "LOC", " LOC\nA;\nEO@;"},
        {"X;\ndefmac\r\n  LOC A;\nEO@;", "LOC", "\r\n  LOC A;\nEO@;"},
        {"DEFMAC :: Local divider\r\nLDIV a, b;\r\nEO@;", "LDIV", " :: Local divider\r\nLDIV a, b;\r\nEO@;"},
        {"DEFMAC :: one\n:: two\nLDIV a;\nEO@;", "LDIV", " :: one\n:: two\nLDIV a;\nEO@;"},
        // No keyword in front: the range is taken as starting at one.
        {"XDEFMAC LOC a, b;", "LOC", " b;"},
    };
    for (const auto& row : named) {
        const int from = static_cast<int>(row.text.find(row.name));
        EXPECT_EQ(vexdesk::LocalDefinitionText(row.text, from, static_cast<int>(row.text.size())), row.shown)
            << row.text;
    }
    EXPECT_EQ(vexdesk::LocalDefinitionText("DEF", 0, 3), "");
    EXPECT_EQ(vexdesk::LocalDefinitionText("abc", -5, 2), "");
}

class COpenEditorServices : public vexdesk::CPlainTextServices {
public:
    vexdesk::CInputDoc* FindOpenTextDocument(int templateIndex, const std::string& path) override
    {
        return open && templateIndex == vexdesk::doctemplate::Submodel && path == openPath ? open : nullptr;
    }
    vexdesk::CInputDoc* open = nullptr;
    std::string openPath;
};

class ModelViewerDialogTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_previous = vexdesk::SetTextServices(&services);
    }
    void TearDown() override
    {
        vexdesk::SetTextServices(m_previous);
        TempFolderTest::TearDown();
    }
    // What the viewer shows, and whether it can be edited.
    std::string Shown(const std::string& path, const std::pair<int, int>* range, bool* readOnly = nullptr)
    {
        CModelViewerDialog dialog(path, range);
        std::string shown = "(no view)";
        QTimer::singleShot(0, &dialog, [&] {
            if (dialog.GetDocument()) {
                shown = dialog.GetDocument()->GetText();
                if (readOnly)
                    *readOnly = dialog.GetDocument()->GetTextBuffer().GetReadOnly();
            }
            dialog.EndDialog(platform::IDCANCEL);
        });
        dialog.DoModal();
        return shown;
    }

    COpenEditorServices services;

private:
    vexdesk::ITextServices* m_previous = nullptr;
};

std::string ViewerWithoutCr(std::string text)
{
    std::erase(text, '\r');
    return text;
}

TEST_F(ModelViewerDialogTest, ShowsTheFileOrAnEditorsUnsavedTextReadOnly)
{
    // Written here with LF: the parse that gave the range counted one byte per line end.
    const std::string path = Path("amp.mod");
    const std::string file = "AMP\nX;\nDEFMAC LOC\nA, B;\nR1 A-B = 1;\nEO@;\nEO@;\n";
    std::ofstream(path, std::ios::binary) << file;
    bool readOnly = false;
    EXPECT_EQ(ViewerWithoutCr(Shown(path, nullptr, &readOnly)), file);
    EXPECT_TRUE(readOnly);
    const std::pair<int, int> fileRange{static_cast<int>(file.find("DEFMAC")), static_cast<int>(file.find("EO@;") + 4)};
    EXPECT_EQ(ViewerWithoutCr(Shown(path, &fileRange)), " LOC\nA, B;\nR1 A-B = 1;\nEO@;");

    vexdesk::CModelDoc editor;
    ASSERT_TRUE(editor.OnOpenDocument(path));
    editor.SetPathName(path);
    const std::string unsaved = "AMP\r\nX;\r\nDEFMAC LOC\r\nA, B;\r\nR1 A-B = 2;\r\nEO@;\r\nEO@;\r\n";
    editor.ReplaceText(unsaved, nullptr, 0);
    services.open = &editor;
    services.openPath = path;
    EXPECT_EQ(Shown(path, nullptr), unsaved);
    const std::pair<int, int> editorRange{static_cast<int>(unsaved.find("DEFMAC")),
                                          static_cast<int>(unsaved.find("EO@;") + 4)};
    EXPECT_EQ(Shown(path, &editorRange), " LOC\r\nA, B;\r\nR1 A-B = 2;\r\nEO@;");
    // The editor keeps its text and its modified mark.
    EXPECT_EQ(editor.GetText(), unsaved);
    EXPECT_TRUE(editor.IsModified());
}

// The template's 400 by 300 dialog units: a hundred columns of text, and
// the view fills the window.
TEST_F(ModelViewerDialogTest, OpensWithRoomForTheSubmodelsLines)
{
    const std::string path = Path("wide.mod");
    std::ofstream(path, std::ios::binary) << "WIDE a;\nR1 a = 1;\nEO@;\n";
    CModelViewerDialog dialog(path, nullptr);
    QSize window;
    QSize view;
    QTimer::singleShot(0, &dialog, [&] {
        window = dialog.size();
        // The layout's pending request places the view.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (dialog.GetView())
            view = dialog.GetView()->size();
        dialog.EndDialog(platform::IDCANCEL);
    });
    dialog.DoModal();
    const QFontMetrics metrics(dialog.font());
    EXPECT_GE(window.width(), 100 * metrics.averageCharWidth() - 1);
    EXPECT_GE(window.height(), 37 * metrics.height() - 1);
    EXPECT_GE(view.height(), window.height() * 3 / 4);
}

// Opened from a widget inside a document window, the viewer stands over the
// top-level window, so its view never joins that document window's views.
TEST_F(ModelViewerDialogTest, TheViewerStandsOverTheTopLevelWindow)
{
    const std::string path = Path("top.mod");
    std::ofstream(path, std::ios::binary) << "TOP a;\nR1 a = 1;\nEO@;\n";
    QWidget window;
    auto* inner = new QWidget(&window);
    window.show();
    QWidget* parent = nullptr;
    QTimer::singleShot(0, &window, [&parent] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            parent = modal->parentWidget();
            static_cast<QDialog*>(modal)->reject();
        }
    });
    vexdesk::ShowModelViewer(path, nullptr, inner);
    EXPECT_EQ(parent, &window);
}

TEST_F(ModelViewerDialogTest, APathThatCannotBeOpenedLeavesTheDialogEmpty)
{
    EXPECT_EQ(Shown(Path("missing.mod"), nullptr), "(no view)");
}

}  // namespace
