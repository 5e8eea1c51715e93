/*
 * Checks where the text of a new submodel ends up when an import writes it through the document's
 * context. The context asks a callback whether the path belongs to an open document: if so, the
 * text goes into that document, otherwise into a new file. An existing file is refused and keeps
 * its content.
 */
#include "vexdesk/edif/DocumentImportContext.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TempFolderTest.h"
#include "utils/IniReader.h"
#include "utils/RegularFile.h"
#include "vexdesk/edif/core/tests/EdifTestSupport.h"
#include "vexdesk/text/InputDoc.h"

namespace {

using namespace vexdesk;
using namespace vexdesk::edif;

class DocumentImportContext : public TempFolderTest {
protected:
    std::string Read(const std::string& name) const
    {
        std::string text;
        utils::ReadRegularFile(Path(name), utils::CIniReader::MaxFileBytes, text);
        return text;
    }
};

TEST_F(DocumentImportContext, ANewSubmodelGoesIntoItsOpenDocumentElseANewFileNeverOverAnOldOne)
{
    CModelDoc target;
    ASSERT_TRUE(target.OnNewDocument());
    CModelDoc open;
    ASSERT_TRUE(open.OnNewDocument());
    edif_test::CListProcessor processor;
    // The callback stands in for the list of open documents and knows a single path, open.mod.
    CDocumentImportContext context(target, processor, MakeOrcadMappingPaths(Path("data"), Path("program")),
                                   [this, &open](const std::string& path) -> CInputDoc* {
                                       return path == Path("open.mod") ? &open : nullptr;
                                   });
    EXPECT_TRUE(context.IsSubmodelDocument());
    EXPECT_EQ(context.GetUserMappingPath(), Path("data") + "/OrcadToMorvex.ini");
    const std::string text = "OPAMP\nIN, OUT;\nEO@;\n";
    std::string error;
    ASSERT_TRUE(context.WriteSubmodelText(Path("new.mod"), text, error)) << error;
    EXPECT_EQ(Read("new.mod"), text);

    ASSERT_TRUE(context.WriteSubmodelText(Path("open.mod"), text, error)) << error;
    // The document holds the lines with CR LF, while the file above kept the plain LF it was
    // given.
    EXPECT_EQ(open.GetText(), "OPAMP\r\nIN, OUT;\r\nEO@;\r\n");
    // Nothing reaches the disk; the text is just in the open document.
    EXPECT_FALSE(::access(Path("open.mod").c_str(), F_OK) == 0);

    std::ofstream(Path("old.mod")) << "OLD a;\nEO@;\n";
    EXPECT_FALSE(context.WriteSubmodelText(Path("old.mod"), text, error));
    EXPECT_NE(error.find(Path("old.mod")), std::string::npos) << error;
    EXPECT_EQ(Read("old.mod"), "OLD a;\nEO@;\n");

    // The folder is not created on the way, so the write fails.
    EXPECT_FALSE(context.WriteSubmodelText(Path("missing/x.mod"), text, error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
}

}  // namespace
