/*
 * Checks the steps of a project export on real files in a temporary folder: collecting the
 * sources, choosing the archive path, copying into a destination and packing a folder. The set is
 * filled first and then handed to CopyExportSet, while packing works on a folder alone. Much of
 * the checking concerns what must survive, such as the sources, unrelated neighbours and an old
 * archive after a failure.
 */
#include "vexdesk/cabinet/ProjectExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Parent folders are made on the way, so a test can name a deep path at once. The temporary stream
// closes at the end of its statement, which puts the bytes on disk before the function returns.
void WriteExportFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file exists.
std::string ReadExportFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExportFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "exporttest.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

} // namespace

TEST(ExportSet, NamesIgnoreCasePathsCompareExactly) {
  CExportSet set;
  std::string conflict;
  EXPECT_TRUE(set.Add("/p/model.prb", conflict));
  EXPECT_TRUE(set.Add("/p/lib/valve.mod", conflict));
  EXPECT_TRUE(set.Add("/p/lib/valve.mod", conflict)) << "a submodel used twice is added once";
  EXPECT_EQ(set.size(), 2u);
  // The name differs from "valve.mod" only in case and the path is another one, so this is a
  // conflict. The message lists the path already in the set first.
  EXPECT_FALSE(set.Add("/q/Valve.MOD", conflict));
  EXPECT_EQ(conflict, "Conflicting files:\n/p/lib/valve.mod\nand\n/q/Valve.MOD");
  // Another spelling is another file here.
  EXPECT_FALSE(set.Add("/p/LIB/valve.mod", conflict));
  // A refused path leaves the set as it was.
  EXPECT_EQ(set.size(), 2u);
}

TEST(ExportSet, ArchivePathGetsCabOnce) {
  EXPECT_EQ(ExportArchivePath("/x/model"), "/x/model.cab");
  EXPECT_EQ(ExportArchivePath("/x/model.cab"), "/x/model.cab");
  // The ending is compared with its case, so ".CAB" does not count and a second suffix is added.
  EXPECT_EQ(ExportArchivePath("/x/model.CAB"), "/x/model.CAB.cab");
}

TEST_F(ExportFixture, DestinationHoldingASourceIsRefusedBeforeAnythingIsDeleted) {
  WriteExportFile(m_dir / "proj" / "model.prb", "problem");
  WriteExportFile(m_dir / "proj" / "lib" / "valve.mod", "submodel");
  CExportSet set;
  std::string error;
  ASSERT_TRUE(set.Add((m_dir / "proj" / "model.prb").string(), error));
  ASSERT_TRUE(set.Add((m_dir / "proj" / "lib" / "valve.mod").string(), error));
  // The refused destinations are the folder of the problem, the folder of the submodel, that
  // folder with a trailing slash, the folder above both, and a spelling that passes through "..".
  // The last one shows that comparing the path texts as given would not be enough.
  for (const fs::path& bad : {m_dir / "proj", m_dir / "proj" / "lib", m_dir / "proj" / "lib" / "", m_dir,
                              m_dir / "proj" / ".." / "proj"}) {
    SCOPED_TRACE(bad.string());
    // Cleared in each round, so a text found afterwards was set by this call and not by an earlier
    // one.
    error.clear();
    EXPECT_FALSE(CopyExportSet(set, bad.string(), error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(ReadExportFile(m_dir / "proj" / "model.prb"), "problem");
  EXPECT_EQ(ReadExportFile(m_dir / "proj" / "lib" / "valve.mod"), "submodel");

  // A link to the sources inside an old export is removed, not followed.
  const fs::path out = m_dir / "proj" / "export";
  WriteExportFile(out / "old.txt", "old");
  // Following this link while emptying the folder would delete valve.mod, one of the files about
  // to be copied.
  fs::create_directory_symlink(m_dir / "proj" / "lib", out / "link");
  // The source loses its write permission so that the last check can prove the copy does not
  // inherit this.
  fs::permissions(m_dir / "proj" / "model.prb", fs::perms::owner_write, fs::perm_options::remove);
  ASSERT_TRUE(CopyExportSet(set, out.string(), error)) << error;
  EXPECT_FALSE(fs::exists(out / "old.txt"));
  // symlink_status looks at the link itself, so a link left behind would be found even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / "link")));
  EXPECT_EQ(ReadExportFile(m_dir / "proj" / "lib" / "valve.mod"), "submodel");
  // The copy is flat: valve.mod comes from "lib" but lands directly in the destination.
  EXPECT_EQ(ReadExportFile(out / "valve.mod"), "submodel");
  EXPECT_EQ(ReadExportFile(out / "model.prb"), "problem");
  EXPECT_NE(fs::status(out / "model.prb").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(ExportFixture, PackedArchiveReplacesOnlyItsTarget) {
  WriteExportFile(m_dir / "work" / "model.prb", "problem");
  WriteExportFile(m_dir / "work" / "valve.mod", "submodel");
  WriteExportFile(m_dir / "work" / "pipe.mod", "another");
  WriteExportFile(m_dir / "work" / "sub" / "ignored.txt", "no recursion");
  // "model1.cab" follows the builder's pattern of base name and number, so it would be overwritten
  // if the archive were first written under such a name in this folder.
  WriteExportFile(m_dir / "dest" / "model1.cab", "unrelated file");
  WriteExportFile(m_dir / "dest" / "model.cab", "old archive");
  std::string error;
  ASSERT_TRUE(PackFolderToCabinet((m_dir / "work").string(), (m_dir / "dest" / "model.cab").string(), error))
      << error;
  EXPECT_EQ(ReadExportFile(m_dir / "dest" / "model1.cab"), "unrelated file");
  // Two entries, the target and its neighbour, mean that no working file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "dest"), fs::directory_iterator()), 2);
  // The contents of the archive are checked only where cabextract is installed; the other checks
  // run anyway.
  if (std::system("command -v cabextract >/dev/null 2>&1") == 0) {
    const std::string cab = (m_dir / "dest" / "model.cab").string();
    const std::string listing = (m_dir / "list.txt").string();
    ASSERT_EQ(std::system(("cabextract -q -t '" + cab + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("cabextract -d '" + (m_dir / "x").string() + "' '" + cab + "' >/dev/null").c_str()),
              0);
    EXPECT_EQ(ReadExportFile(m_dir / "x" / "valve.mod"), "submodel");
    EXPECT_EQ(ReadExportFile(m_dir / "x" / "model.prb"), "problem");
    EXPECT_EQ(ReadExportFile(m_dir / "x" / "pipe.mod"), "another");
    EXPECT_FALSE(fs::exists(m_dir / "x" / "ignored.txt"));
  }

  // Too large for the bound: refused, the old archive kept.
  WriteExportFile(m_dir / "dest" / "small.cab", "kept");
  // The bound of 60 bytes is below the cabinet's own records: 36 for the header, 8 for a folder
  // and 16 plus the terminated name for each of three files make 121.
  EXPECT_FALSE(
      PackFolderToCabinet((m_dir / "work").string(), (m_dir / "dest" / "small.cab").string(), error, 60));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_EQ(ReadExportFile(m_dir / "dest" / "small.cab"), "kept");

  // A folder that cannot be made (a file stands in its place) is named.
  const fs::path blocked = m_dir / "work" / "model.prb" / "inner";
  EXPECT_FALSE(PackFolderToCabinet((m_dir / "work").string(), (blocked / "model.cab").string(), error));
  EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
}
