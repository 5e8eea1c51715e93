/*
 * Writes small source files into a temporary folder, packs them with CCabinetBuilder and judges
 * the result by what ends up on disk. The calls run in the order Create, AddFile, Flush, and the
 * archive is then read back through libgcab, so the builder is not checked by its own code. The
 * failure tests look at the return values, the error text and the output folder, which must keep
 * its earlier contents. A derived builder records what its hooks receive and can make them refuse
 * a file.
 */
#include "vexdesk/cabinet/CabinetBuilder.h"

#include <gtest/gtest.h>
#include <libgcab.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// An empty file inserts no characters and sets the fail bit of text, but str() still returns an
// empty string, so empty files compare correctly.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fixed seed gives the same bytes on each run, and random bytes hardly compress. The size limit
// test relies on that: 3000 bytes of noise still take about 3000 bytes in the archive.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

class CabinetFixture : public ::testing::Test {
protected:
  // mkdtemp replaces the X characters inside the buffer of pattern, so the string holds the real
  // folder name only after the call. A fatal failure here keeps the test body from running.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cabtest.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  // GoogleTest calls this after a failed assertion too, so an aborted test leaves no folder
  // behind.
  void TearDown() override { fs::remove_all(m_dir); }

  // Reads the archive back through libgcab: name in the cabinet -> bytes.
  std::map<std::string, std::string> Extract(const fs::path& cabinet, size_t* folders = nullptr) {
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    GCabCabinet* cab = gcab_cabinet_new();
    GFile* file = g_file_new_for_path(cabinet.c_str());
    GError* error = nullptr;
    // A file that cannot be opened gives a null stream and fills error. The expectation is not
    // fatal, so the function goes on to its cleanup and returns an empty map.
    GInputStream* in = G_INPUT_STREAM(g_file_read(file, nullptr, &error));
    EXPECT_NE(in, nullptr);
    std::map<std::string, std::string> result;
    if (in && gcab_cabinet_load(cab, in, nullptr, &error)) {
      if (folders)
        *folders = gcab_cabinet_get_folders(cab)->len;
      GFile* target = g_file_new_for_path(out.c_str());
      EXPECT_TRUE(gcab_cabinet_extract_simple(cab, target, nullptr, nullptr, nullptr, &error));
      g_object_unref(target);
      GPtrArray* list = gcab_cabinet_get_folders(cab);
      // A cabinet groups its files in folders, each compressed as a unit. The names come from
      // these lists and not from the output directory, so a leftover file there cannot slip into
      // the result.
      for (guint i = 0; i < list->len; ++i)
        for (GSList* f = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(list, i))); f; f = f->next) {
          // The key keeps the name as stored, while the path gets local separators:
          // "sub\again.txt" stays the key and its bytes are read from out/sub/again.txt.
          std::string name = gcab_file_get_name(GCAB_FILE(f->data));
          std::string path = name;
          for (char& c : path)
            if (c == '\\')
              c = '/';
          result[name] = ReadAll(out / path);
        }
    }
    if (error) {
      // ADD_FAILURE marks the test failed without leaving the function, so the error and the
      // objects below are still released.
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
    // The stream is null when opening failed, and g_object_unref accepts no null pointer.
    if (in)
      g_object_unref(in);
    g_object_unref(file);
    g_object_unref(cab);
    return result;
  }

  fs::path m_dir;
};

// Exposes the two hooks of the builder: placed collects what OnFilePlaced is told, and refuse
// turns its answer into a cancellation.
class RecordingBuilder : public CCabinetBuilder {
public:
  using CCabinetBuilder::CCabinetBuilder;
  std::vector<std::string> placed;
  bool refuse = false;

protected:
  bool OnFilePlaced(const std::string& file, uint64_t, bool, int, const std::string& cabinet) override {
    // The entry is recorded before the answer is given, so a refused file appears in placed as
    // well.
    placed.push_back(file + "@" + cabinet);
    return !refuse;
  }
  std::string SetCabinetName(int number) override { return "project-" + std::to_string(number) + ".cab"; }
};

} // namespace

TEST_F(CabinetFixture, ArchiveReadsBackWithEqualBytes) {
  // The contents cover different cases: a long run that compresses well, noise larger than the
  // 32768 bytes one cabinet data block can hold, a file of no bytes, and short text.
  const std::map<std::string, std::string> files = {
      {"model.mo", std::string(40000, 'a') + "end;"}, {"data.bin", Noise(300000, 7)}, {"empty.txt", ""},
      {"notes.txt", "plain text\n"}};
  for (const auto& [name, bytes] : files)
    WriteAll(m_dir / name, bytes);
  CCabinetBuilder builder(1, 2147483647, 2147483647, 250000);
  // Neither "new" nor "deep" exists yet. The last argument true asks Create to make them; the
  // failure test passes false and expects a refusal.
  ASSERT_TRUE(builder.Create((m_dir / "new" / "deep").string(), "pack", "disk", true)) << builder.LastError();
  EXPECT_EQ(builder.FirstCabinetName(), "pack1.cab");
  for (const auto& [name, bytes] : files)
    ASSERT_TRUE(builder.AddFile((m_dir / name).string(), nullptr, true, false)) << builder.LastError();
  // The second argument is the name inside the archive, and the slash is stored as a backslash. A
  // null name gives the file name of the source. One source may be added twice under different
  // names.
  ASSERT_TRUE(builder.AddFile((m_dir / "notes.txt").string(), "sub/again.txt", false, false));
  ASSERT_TRUE(builder.Flush()) << builder.LastError();

  const fs::path cabinet = m_dir / "new" / "deep" / "pack1.cab";
  ASSERT_EQ(builder.CabinetPath(), cabinet.string());
  size_t folders = 0;
  auto back = Extract(cabinet, &folders);
  auto expected = files;
  expected["sub\\again.txt"] = files.at("notes.txt");
  EXPECT_EQ(back, expected);
  EXPECT_EQ(folders, 1u);
  // Nothing but the archive is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(cabinet.parent_path()), fs::directory_iterator()), 1);

  // cabextract is a second, independent reader. The check is skipped where the tool is not
  // installed, so a pass may rest on libgcab alone.
  if (std::system("command -v cabextract >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("cabextract -q -t '" + cabinet.string() + "' >/dev/null").c_str()), 0);
  }
}

TEST_F(CabinetFixture, FailuresAreResults) {
  WriteAll(m_dir / "a.txt", "a");
  CCabinetBuilder builder(1, 2147483647, 2147483647, 250000);
  // Before Create the builder has nothing to add to, and both calls must report this by returning
  // false.
  EXPECT_FALSE(builder.AddFile((m_dir / "a.txt").string(), nullptr, true, false));
  EXPECT_FALSE(builder.Flush());
  EXPECT_FALSE(builder.Create((m_dir / "missing").string(), "x", "d", false));
  EXPECT_FALSE(fs::exists(m_dir / "missing"));
  // The failed Create above does not spoil the builder: the same object can be created again with
  // a folder that exists.
  ASSERT_TRUE(builder.Create(m_dir.string(), "x", "d", false));
  EXPECT_FALSE(builder.AddFile((m_dir / "nope.txt").string(), nullptr, true, false));
  EXPECT_FALSE(builder.AddFile(m_dir.string(), nullptr, true, false)) << "a folder is no file";
  // A missing source fails that call only.
  EXPECT_TRUE(builder.IsCreated());
  EXPECT_TRUE(builder.AddFile((m_dir / "a.txt").string(), nullptr, true, false));
}

TEST_F(CabinetFixture, HooksNameTheCabinetAndCanCancel) {
  WriteAll(m_dir / "a.txt", "a");
  RecordingBuilder builder(1, 2147483647, 2147483647, 250000);
  ASSERT_TRUE(builder.Create(m_dir.string(), "x", "d", false));
  ASSERT_TRUE(builder.AddFile((m_dir / "a.txt").string(), nullptr, true, false));
  // This is checked before Flush, so the hook must run during AddFile. It receives the file name
  // without its folder and the cabinet name from SetCabinetName.
  EXPECT_EQ(builder.placed, std::vector<std::string>{"a.txt@project-1.cab"});
  ASSERT_TRUE(builder.Flush());
  EXPECT_EQ(Extract(m_dir / "project-1.cab").size(), 1u);

  builder.refuse = true;
  EXPECT_FALSE(builder.AddFile((m_dir / "a.txt").string(), nullptr, true, false));
  // The failure destroys the context: every later call fails as well.
  EXPECT_FALSE(builder.IsCreated());
  // Withdrawing the refusal does not revive the builder; the next AddFile must still fail.
  builder.refuse = false;
  EXPECT_FALSE(builder.AddFile((m_dir / "a.txt").string(), nullptr, true, false));
}

TEST_F(CabinetFixture, SetBeyondTheSizeLimitFailsBeforeWriting) {
  WriteAll(m_dir / "a.bin", Noise(3000, 1));
  WriteAll(m_dir / "b.bin", Noise(3000, 2));
  fs::create_directories(m_dir / "out");
  // Base name "x" and cabinet number 1 give "x1.cab", so this file stands exactly where the
  // archive would be written.
  WriteAll(m_dir / "out" / "x1.cab", "someone else's file");
  CCabinetBuilder builder(1, 5000, 5000, 250000);
  ASSERT_TRUE(builder.Create((m_dir / "out").string(), "x", "d", false));
  ASSERT_TRUE(builder.AddFile((m_dir / "a.bin").string(), nullptr, true, false));
  // The noise alone makes 3000 + 3000 = 6000 bytes against a limit of 5000, so the second file
  // must be refused already here and not at Flush.
  EXPECT_FALSE(builder.AddFile((m_dir / "b.bin").string(), nullptr, true, false));
  EXPECT_NE(builder.LastError().find("too large"), std::string::npos) << builder.LastError();
  EXPECT_FALSE(builder.Flush());
  EXPECT_EQ(ReadAll(m_dir / "out" / "x1.cab"), "someone else's file");
  // One entry means that no partly written or temporary file stays beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(CabinetFixture, FailedWriteLeavesTheTargetUntouched) {
  WriteAll(m_dir / "a.txt", "new contents");
  fs::create_directories(m_dir / "out");
  WriteAll(m_dir / "out" / "x1.cab", "old archive");
  CCabinetBuilder builder(1, 2147483647, 2147483647, 250000);
  ASSERT_TRUE(builder.Create((m_dir / "out").string(), "x", "d", false));
  ASSERT_TRUE(builder.AddFile((m_dir / "a.txt").string(), nullptr, true, false));
  // The source vanishes before the archive is written.
  fs::remove(m_dir / "a.txt");
  // AddFile succeeded while the source existed, but Flush still needs to read it. Sources must
  // therefore stay in place until Flush has returned.
  EXPECT_FALSE(builder.Flush());
  EXPECT_EQ(ReadAll(m_dir / "out" / "x1.cab"), "old archive");
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}
