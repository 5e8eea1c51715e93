// New files from templates: filling a template, the paths of the dialog and
// the files written for each kind.

#include "vexdesk/shell/FileNew.h"

#include "ShellTestSupport.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/DocumentServices.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

using test::ReadAll;

TEST(FillTemplate, PlaceholdersCaretAndLineEnds)
{
    const std::string uu = "\xC3\xBC\xC3\xA9";
    struct Case {
        const char* name;
        std::string text;
        std::string title;
        std::string expected;
        std::optional<editkit::TextPoint> caret;
    };
    const std::vector<Case> cases = {
        {"title twice, name once", "*:#1\n:: #1 in #2\n", "RC", "*:RC\n:: RC in rc\n", std::nullopt},
        {"no caret mark", "*SYSTEM;\n", "RC", "*SYSTEM;\n", std::nullopt},
        {"a leading mark stays text", "#0 x\n", "RC", "#0 x\n", std::nullopt},
        {"the first mark from the second character", "#0\n  #0#0\n", "RC", "#0\n  #0\n", editkit::TextPoint{2, 1}},
        {"windows line ends", "a\r\nb#0\r\n", "RC", "a\nb\n", editkit::TextPoint{1, 1}},
        // One column per character, not per byte; one line per line feed.
        {"after a title beyond ASCII", "*:#1 #0\n", uu, "*:" + uu + " \n", editkit::TextPoint{5, 0}},
        {"lines above with titles beyond ASCII", "#1\r\n#1\r\n  #0", uu, uu + "\n" + uu + "\n  ",
         editkit::TextPoint{2, 2}},
        // The title goes in before the file name.
        {"a title holding a placeholder", "x #1", "#2", "x rc", std::nullopt},
    };
    for (const Case& c : cases) {
        const FilledTemplate filled = FillTemplate(c.text, c.title, "rc");
        EXPECT_EQ(filled.text, c.expected) << c.name;
        ASSERT_EQ(filled.caret.has_value(), c.caret.has_value()) << c.name;
        if (filled.caret) {
            EXPECT_EQ(filled.caret->line, c.caret->line) << c.name;
            EXPECT_EQ(filled.caret->column, c.caret->column) << c.name;
        }
    }
}

TEST(FileNewDialog, PathTakesTheTypesExtensionUnlessGiven)
{
    EXPECT_EQ(MakeNewFilePath("/d", "test", newfile::Submodel), "/d/test.mod");
    EXPECT_EQ(MakeNewFilePath("/d", "test.MOD", newfile::Submodel), "/d/test.MOD");
    EXPECT_EQ(MakeNewFilePath("/d", "test.txt", newfile::Submodel), "/d/test.txt.mod");
    EXPECT_EQ(MakeNewFilePath("/d/", "rc", newfile::Diagram), "/d/rc.dia");
    EXPECT_EQ(MakeNewFilePath("/d", "parts", newfile::Library), "/d/parts.lbr");
    EXPECT_EQ(GetInputFileExtension(true), "prb");
    EXPECT_EQ(GetInputFileExtension(false), "mod");
}

// Every shown control has room for its text and covers no other: the type's
// list, its name and the template choices stay readable.
TEST(FileNewDialog, ControlsFitTheirTextAndDoNotCoverEachOther)
{
    CFileNewDlg dialog;
    // A submodel's parent label takes the title label's place.
    dialog.GetDlgItem(IDC_NEW_PARENT_LABEL)->hide();
    std::vector<QWidget*> shown;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        if (control->isHidden() || control->parentWidget() != &dialog || qobject_cast<QGroupBox*>(control) ||
            control->objectName().startsWith("qt_"))
            continue;
        shown.push_back(control);
        if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control) || qobject_cast<QLabel*>(control)) {
            EXPECT_LE(control->sizeHint().width(), control->width())
                << control->metaObject()->className() << " " << control->property("text").toString().toStdString();
        }
    }
    ASSERT_GT(shown.size(), 10u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->metaObject()->className() << " " << shown[i]->property("text").toString().toStdString()
                << " and " << shown[j]->metaObject()->className() << " "
                << shown[j]->property("text").toString().toStdString();
}

// The folders offered for each kind: a symbol library may go into the
// user's problem folder as well as the model folders (the first of which is
// the program's), and the user's folder comes selected.
TEST(FileNewDialog, EachKindOffersItsFoldersAndALibraryTheUsersToo)
{
    const std::string data = GetDataDir();
    std::vector<std::string> models;
    for (int i = 0; i < GetModelDirCount(); ++i)
        models.push_back(utils::RemoveSuffix(GetModelDir(i), "/"));
    std::vector<std::string> withData = models;
    withData.push_back(data);
    struct Row {
        int type;
        std::vector<std::string> roots;
    };
    const Row rows[] = {{newfile::Problem, {data}}, {newfile::Submodel, models}, {newfile::Library, withData}};
    for (const Row& row : rows) {
        CFileNewDlg dialog;
        dialog.m_fileType = row.type;
        dialog.OnInitDialog();
        auto* tree = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(IDC_NEW_FOLDERS));
        ASSERT_NE(tree, nullptr);
        std::vector<std::string> roots;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            roots.push_back(tree->topLevelItem(i)->text(0).toStdString());
        EXPECT_EQ(roots, row.roots) << row.type;
        ASSERT_NE(tree->currentItem(), nullptr) << row.type;
        EXPECT_EQ(tree->currentItem()->text(0).toStdString(), row.roots.back()) << row.type;
    }
}

class NewFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_program.Path().string() + "/template");
        Write("template/Problem1.tpl", "*:#1\r\n*SYSTEM;\r\n#0\r\n*END;\r\n");
        Write("template/Problem2.tpl", "*:#1\n:: #2 documented\n");
        Write("template/Model2.tpl", ":: #1\n#2 in / ;\nEO@;\n");
        m_oldSink = utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            m_messages.push_back(text);
            return utils::MessageResult::Ok;
        });
    }
    void TearDown() override { utils::SetMessageSink(m_oldSink); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_program.Path().string() + "/" + name, std::ios::binary) << text;
    }
    NewFileRequest Request(int type, int templateChoice, bool submodel, const std::string& name)
    {
        NewFileRequest request;
        request.type = type;
        request.templateChoice = templateChoice;
        request.submodel = submodel;
        request.fileName = name;
        request.path = MakeNewFilePath(m_data.Path().string(), name, type);
        request.title = "My title";
        request.programDir = m_program.Path().string();
        return request;
    }

    test::TempFolder m_program;
    test::TempFolder m_data;
    utils::MessageSink m_oldSink;
    std::vector<std::string> m_messages;
};

TEST_F(NewFiles, EachKindWritesItsFiles)
{
    const std::string data = m_data.Path().string();
    // A problem from the standard template: single line feeds, the caret mark.
    const auto caret = WriteNewFiles(Request(newfile::Problem, 0, false, "test"));
    EXPECT_EQ(ReadAll(data + "/test.prb"), "*:My title\n*SYSTEM;\n\n*END;\n");
    ASSERT_TRUE(caret.has_value());
    EXPECT_EQ(caret->line, 2);
    EXPECT_EQ(caret->column, 0);

    // A diagram from the documentation template with "Submodel" ticked: the
    // header with the model line, and the companion from the template found
    // ignoring case ("model2.tpl" is Model2.tpl).
    NewFileRequest diagram = Request(newfile::Diagram, 1, true, "stage");
    EXPECT_EQ(NewFileTargets(diagram), (std::vector<std::string>{data + "/stage.dia", data + "/stage.mod"}));
    EXPECT_FALSE(WriteNewFiles(diagram).has_value());
    EXPECT_EQ(ReadAll(data + "/stage.dia"), "title \"My title\"\nmodel\n");
    EXPECT_EQ(ReadAll(data + "/stage.mod"), ":: My title\nstage in / ;\nEO@;\n");

    // From the standard template: the title line alone, no companion; a
    // double quote, which would end the quoted title, becomes an apostrophe.
    NewFileRequest plain = Request(newfile::Diagram, 0, false, "plain");
    plain.title = "a \"b\"";
    WriteNewFiles(plain);
    EXPECT_EQ(ReadAll(data + "/plain.dia"), "title \"a 'b'\"\n");
    EXPECT_FALSE(std::filesystem::exists(data + "/plain.prb"));

    // A library is an empty file.
    WriteNewFiles(Request(newfile::Library, 0, false, "parts"));
    EXPECT_TRUE(std::filesystem::exists(data + "/parts.lbr"));
    EXPECT_EQ(ReadAll(data + "/parts.lbr"), "");
    EXPECT_TRUE(m_messages.empty());
    // Only the files asked for: no temporary file stays behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data))
        ++files;
    EXPECT_EQ(files, 5);
}

TEST_F(NewFiles, AMissingTemplateLeavesAnEmptyFileAndAnUnwritableFolderThrows)
{
    WriteNewFiles(Request(newfile::Submodel, 0, false, "lone"));
    EXPECT_EQ(ReadAll(m_data.Path().string() + "/lone.mod"), "");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].starts_with("Failed to open template file\n")) << m_messages[0];

    NewFileRequest request = Request(newfile::Problem, 0, false, "x");
    request.path = m_data.Path().string() + "/missing/x.prb";
    try {
        WriteNewFiles(request);
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("failed to create file\n" + request.path)) << error.what();
    }
}

TEST(FindFileNoCase, MatchesNamesIgnoringCase)
{
    test::TempFolder folder;
    std::ofstream(folder.Path().string() + "/Problem2.tpl") << "x";
    EXPECT_EQ(FindFileNoCase(folder.Path().string(), "problem2.tpl"), folder.Path().string() + "/Problem2.tpl");
    EXPECT_EQ(FindFileNoCase(folder.Path().string(), "Problem2.tpl"), folder.Path().string() + "/Problem2.tpl");
    EXPECT_EQ(FindFileNoCase(folder.Path().string(), "problem1.tpl"), "");
    EXPECT_EQ(FindFileNoCase(folder.Path().string() + "/none", "x"), "");
}

}  // namespace
}  // namespace vexdesk
