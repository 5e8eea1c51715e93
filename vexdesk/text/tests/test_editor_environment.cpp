/*
 * Checks that a submodel open in the editor is parsed from its edited text, not from the file on
 * disk. The document is opened through a template, found again by path through the environment and
 * changed in its buffer; the caches then read and parse that text. The text services point to the
 * same caches meanwhile and are put back at the end.
 */
#include "vexdesk/text/TextSubsystem.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <filesystem>

#include "FileBytes.h"
#include "TempFolderTest.h"
#include "language/ParseResults.h"
#include "platform/DocTemplate.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/TextServices.h"

namespace {

class EditorEnvironment : public TempFolderTest {};

TEST_F(EditorEnvironment, OpenSubmodelTextIsWhatTheCachesParse)
{
    std::filesystem::create_directories(Path("models"));
    WriteBytes(Path("models/amp.mod"), "AMP a, b;\r\nR1 a b = 1;\r\nEO@;\r\n");
    platform::CDocManager documents;
    platform::CDocTemplate& models = documents.AddTemplate(std::make_unique<platform::CDocTemplate>(
        1, "\nSubmodel\nSubmodel\nSubmodels (*.mod)\n.mod", vexdesk::CreateSubmodelDocument));
    vexdesk::CTextSubsystem subsystem(documents, [this] { return std::vector<std::string>{Path("models")}; });
    vexdesk::CEditorEnvironment& environment = subsystem.Environment();
    vexdesk::CInfoCaches& caches = subsystem.Caches();
    EXPECT_EQ(GetParserHost(), &caches);
    vexdesk::CPlainTextServices services;
    services.caches = &caches;
    vexdesk::ITextServices* previous = vexdesk::SetTextServices(&services);

    EXPECT_EQ(environment.FindInputDocument(Path("models/amp.mod")), nullptr);
    auto* model = dynamic_cast<vexdesk::CModelDoc*>(models.OpenDocumentFile(Path("models/amp.mod"), false));
    ASSERT_NE(model, nullptr);
    // Another spelling of the same file finds the document.
    EXPECT_EQ(environment.FindInputDocument(Path("models/../models/amp.mod")), model);
    // Point {0, 2} is column 0 of the third line, so R2 lands before EO@ in the buffer while the
    // file still holds R1 alone.
    model->GetTextBuffer().InsertText({0, 2}, QStringLiteral("R2 a b = 2;\n"), 0);
    EXPECT_EQ(caches.GetDocumentText(Path("models/amp.mod")), model->GetText());

    CSystemInfo* info = caches.FindSubmodelInfo("AMP", std::string(), 1);
    ASSERT_NE(info, nullptr);
    // Two elements prove that the buffer was parsed; the file would give one.
    EXPECT_EQ(info->elements.size(), 2u);
    // The lookup hands out a reference that the caller has to release.
    info->Release();
    CSystemInfo* own = caches.GetFileInfo(Path("models/amp.mod"), true);
    EXPECT_NE(own, nullptr);
    if (own)
        own->Release();
    vexdesk::SetTextServices(previous);
}

}  // namespace
