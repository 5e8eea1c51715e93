/*
 * Checks the table that maps part types to statement types or submodels, from its files up to the
 * analyser. COrcadMapping reads the user's file, or the shipped one if there is none, answers
 * lookups, and asks about unknown types through a callback whose answer it stores. CPartSubmodels
 * then orders the pins of a part by the poles of its submodel, or writes a new submodel from those
 * pins. The last test joins both behind the analyser with a context whose writes fail. Files are
 * real ones in a temporary folder, whereas submodels are held in memory.
 */
#include "vexdesk/edif/core/OrcadChoices.h"
#include "vexdesk/edif/core/OrcadMapping.h"
#include "vexdesk/edif/core/OrcadPartTypeTable.h"
#include "vexdesk/edif/core/tests/EdifTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>

#include "TempFolderTest.h"
#include "diagram/PartInstance.h"
#include "language/InputDevice.h"
#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/IniReader.h"
#include "utils/RegularFile.h"

namespace {

using namespace vexdesk::edif;

// Gives each test an empty data folder for the user's table and a program folder with a template
// folder for the shipped one. No table exists until a test writes it.
class OrcadMapping : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since Path needs its temporary folder. The program folder
        // must also exist before template can be made in it.
        TempFolderTest::SetUp();
        ASSERT_EQ(::mkdir(Path("data").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Path("program").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Path("program/template").c_str(), 0700), 0);
        paths = MakeOrcadMappingPaths(Path("data"), Path("program"));
    }
    // Binary mode keeps line ends as given, which matters to the tests that compare a whole file.
    // An existing file is replaced.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string Read(const std::string& path)
    {
        std::string text;
        utils::ReadRegularFile(path, utils::CIniReader::MaxFileBytes, text);
        return text;
    }
    std::string UserValue(const std::string& key) const
    {
        return utils::CIniReader(paths.user).GetString("Mapping", key, "<none>", 100000);
    }

    OrcadMappingPaths paths;
};

TEST_F(OrcadMapping, TheFilesLieInTheDataAndTemplateFolders)
{
    EXPECT_EQ(paths.user, Path("data") + "/OrcadToMorvex.ini");
    EXPECT_EQ(paths.shipped, Path("program") + "/template/OrcadToMorvex.ini");
}

TEST_F(OrcadMapping, ReadingTheTable)
{
    // With these the entry is over 700 characters long, so a reader with a small fixed buffer
    // would cut it.
    const std::string longType(300, 'T');
    const std::string longMapping = "@" + std::string(400, 'm');
    struct Row {
        std::string file;
        std::vector<std::pair<std::string, std::string>> lookups;  // type -> mapping, "" for none
        // Number of types the table can find, not EntryCount: "cap" and "CAP" together make one.
        std::size_t size;
    } rows[] = {
        {"[Mapping]\nEntryCount=1\nEntry1=RES,R\n", {{"RES", "R"}, {"res", "R"}, {"Res", "R"}, {"CAP", ""}}, 1},
        // Only the first comma splits.
        {"[Mapping]\nEntryCount=1\nEntry1=ODD,@A,B\n", {{"ODD", "@A,B"}}, 1},
        // Without a comma, emptied, beyond EntryCount or with EntryCount absent: no entry.
        {"[Mapping]\nEntryCount=3\nEntry1=NOCOMMA\nEntry2=\nEntry3=C,C\nEntry4=D,D\n", {{"C", "C"}, {"D", ""}}, 1},
        {"[Mapping]\nEntry1=C,C\n", {{"C", ""}}, 0},
        {"[Mapping]\nEntryCount=-4\nEntry1=C,C\n", {{"C", ""}}, 0},
        // The first entry of a type wins, in any letter case.
        {"[Mapping]\nEntryCount=2\nEntry1=cap,C\nEntry2=CAP,L\n", {{"CAP", "C"}}, 1},
        // Entries are read by number, whatever their order in the file.
        {"[Mapping]\nEntryCount=2\nEntry2=X,L\nEntry1=x,C\n", {{"X", "C"}}, 1},
        // Long entries are read whole.
        {"[Mapping]\nEntryCount=1\nEntry1=" + longType + "," + longMapping + "\n", {{longType, longMapping}}, 1},
        {"", {{"RES", ""}}, 0},
    };
    for (const Row& row : rows) {
        // Each row replaces the user's file. There is no shipped table here, so nothing else can
        // supply an entry.
        Write(paths.user, row.file);
        COrcadMapping table(paths);
        table.Read();
        EXPECT_EQ(table.Size(), row.size) << row.file;
        for (const auto& [type, mapping] : row.lookups) {
            const std::string* found = table.Find(type);
            EXPECT_EQ(found ? *found : std::string(), mapping) << row.file << " " << type;
        }
    }
}

TEST_F(OrcadMapping, TheUserTableHidesTheShippedOne)
{
    Write(paths.shipped, "[Mapping]\nEntryCount=1\nEntry1=RES,R\n");
    COrcadMapping table(paths);
    table.Read();
    ASSERT_NE(table.Find("RES"), nullptr);
    Write(paths.user, "[Mapping]\nEntryCount=1\nEntry1=CAP,C\n");
    // Reading again starts from nothing: RES, known from the shipped file a moment ago, must be
    // gone once a user's file exists. The two files are not merged.
    table.Read();
    EXPECT_EQ(table.Find("RES"), nullptr);
    EXPECT_NE(table.Find("CAP"), nullptr);
    // Neither file: an empty table.
    COrcadMapping none(MakeOrcadMappingPaths(Path("nowhere"), Path("nowhere")));
    none.Read();
    EXPECT_EQ(none.Size(), 0u);
}

TEST_F(OrcadMapping, ResolvingAskesOnlyForUnknownTypes)
{
    Write(paths.user, "[Mapping]\nEntryCount=1\nEntry1=RES,R\n");
    COrcadMapping table(paths);
    table.Read();
    struct Question {
        CSystemInfo* system;
        std::string partType;
        std::string current;
        bool newSubmodelAllowed;
    };
    std::vector<Question> asked;
    const AskPartMappingFn ask = [&asked](CSystemInfo* system, const std::string& partType,
                                          const std::string& current, PartMapping& answer) {
        // The flag is recorded before the answer overwrites it: on the way in it says whether a
        // new submodel may be chosen, on the way out whether one was.
        asked.push_back({system, partType, current, answer.newSubmodel});
        answer.mapping = "@" + partType;
        answer.newSubmodel = true;
        answer.description = "made";
        answer.folder = "/f";
        return true;
    };
    std::string writeError;
    // RES is in the table, in any case of letters, so the callback is not used.
    EXPECT_EQ(table.Resolve("res", nullptr, ask, writeError).mapping, "R");
    EXPECT_TRUE(asked.empty());

    const PartMapping answer = table.Resolve("OPAMP", nullptr, ask, writeError);
    EXPECT_EQ(writeError, "");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].partType, "OPAMP");
    // An unknown type has no present mapping to show in the question.
    EXPECT_EQ(asked[0].current, "");
    EXPECT_TRUE(asked[0].newSubmodelAllowed);
    EXPECT_EQ(answer.mapping, "@OPAMP");
    EXPECT_TRUE(answer.newSubmodel);
    EXPECT_EQ(answer.description, "made");
    EXPECT_EQ(answer.folder, "/f");
    // The answer is on disk as soon as Resolve returns, with the count raised from 1 to 2.
    EXPECT_EQ(UserValue("EntryCount"), "2");
    EXPECT_EQ(UserValue("Entry2"), "OPAMP,@OPAMP");

    // Asked once: the answer is in the table now, and with the table's own
    // mapping the new-submodel flag is clear.
    const PartMapping again = table.Resolve("opamp", nullptr, ask, writeError);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(again.mapping, "@OPAMP");
    EXPECT_FALSE(again.newSubmodel);
}

TEST_F(OrcadMapping, CancellingTheQuestionInterrupts)
{
    Write(paths.user, "[Mapping]\nEntryCount=1\nEntry1=RES,R\n");
    COrcadMapping table(paths);
    table.Read();
    std::string writeError;
    try {
        // Returning false stands for a cancelled question. Resolve then throws, and neither the
        // file nor the table in memory takes on an entry for CAP.
        table.Resolve(
            "CAP", nullptr,
            [](CSystemInfo*, const std::string&, const std::string&, PartMapping&) { return false; }, writeError);
        ADD_FAILURE() << "no interruption";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Interrupted on user's request");
    }
    EXPECT_EQ(Read(paths.user), "[Mapping]\nEntryCount=1\nEntry1=RES,R\n");
    EXPECT_EQ(table.Find("CAP"), nullptr);
}

TEST_F(OrcadMapping, NewEntriesAreNumberedFromTheFilesEntryCount)
{
    // One usable entry among three stored: the table's size would number the
    // new entry 2 and overwrite the stored "B,C".
    Write(paths.user, "[Mapping]\r\nEntryCount=3\r\nEntry1=A,R\r\nEntry2=B,C\r\nEntry3=a,L\r\n");
    COrcadMapping table(paths);
    table.Read();
    // A and B count, while "a" repeats A. The new entry still gets number 4, one more than the
    // file's EntryCount of 3, and so leaves all three stored entries alone. The file's CRLF line
    // ends are kept as well.
    ASSERT_EQ(table.Size(), 2u);
    table.Append("OPAMP", "@OPAMP");
    EXPECT_EQ(Read(paths.user),
              "[Mapping]\r\nEntryCount=4\r\nEntry1=A,R\r\nEntry2=B,C\r\nEntry3=a,L\r\nEntry4=OPAMP,@OPAMP\r\n");
}

TEST_F(OrcadMapping, ATableWithoutAFreeNumberIsNotWritten)
{
    // EntryCount is the largest 32-bit int, so there is no next number to give.
    const std::string full = "[Mapping]\nEntryCount=2147483647\nEntry1=A,R\n";
    Write(paths.user, full);
    COrcadMapping table(paths);
    table.Read();
    EXPECT_THROW(table.Append("B", "C"), std::runtime_error);
    EXPECT_EQ(Read(paths.user), full);
    // The entry is kept in memory although Append threw, so the running import can still use it.
    ASSERT_NE(table.Find("B"), nullptr);
}

TEST_F(OrcadMapping, TheFirstAppendKeepsTheShippedEntries)
{
    Write(paths.shipped, "[Mapping]\nEntryCount=2\nEntry1=RES,R\nEntry2=CAP,C\n");
    COrcadMapping table(paths);
    table.Read();
    // The user's file does not exist yet. As it will hide the shipped one from now on, it has to
    // start with the shipped entries, or RES and CAP would be lost by adding IND.
    table.Append("IND", "L");
    EXPECT_EQ(UserValue("EntryCount"), "3");
    EXPECT_EQ(UserValue("Entry1"), "RES,R");
    EXPECT_EQ(UserValue("Entry2"), "CAP,C");
    EXPECT_EQ(UserValue("Entry3"), "IND,L");
    // The shipped file itself is only read.
    EXPECT_EQ(Read(paths.shipped), "[Mapping]\nEntryCount=2\nEntry1=RES,R\nEntry2=CAP,C\n");
    COrcadMapping reread(paths);
    reread.Read();
    EXPECT_EQ(reread.Size(), 3u);
}

TEST_F(OrcadMapping, AnUnwritableTableIsReportedAndTheAnswerStillUsed)
{
    // The folder data/missing is never created, so storing fails. There is no shipped table
    // either, so RES is unknown at first.
    COrcadMapping table(MakeOrcadMappingPaths(Path("data/missing"), Path("program")));
    table.Read();
    int asked = 0;
    const AskPartMappingFn ask = [&asked](CSystemInfo*, const std::string&, const std::string&,
                                          PartMapping& answer) {
        ++asked;
        answer.mapping = "R";
        return true;
    };
    std::string writeError;
    EXPECT_EQ(table.Resolve("RES", nullptr, ask, writeError).mapping, "R");
    // A failed write does not throw out of Resolve; it is handed back as text that names the file,
    // next to the usable answer.
    EXPECT_NE(writeError.find("data/missing/OrcadToMorvex.ini"), std::string::npos) << writeError;
    // The second call finds the answer in memory: no new question, no new attempt to write, and
    // the error text of the first call is cleared.
    EXPECT_EQ(table.Resolve("RES", nullptr, ask, writeError).mapping, "R");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(writeError, "");
}

TEST_F(OrcadMapping, TheDialogsRowsAreWrittenBack)
{
    Write(paths.user, "[Mapping]\nEntryCount=4\nEntry1=RES,R\nEntry2=CAP,C\nEntry3=NOCOMMA\nEntry4=IND,L\n");
    int count = 0;
    // The count is EntryCount from the file, while the vector holds usable entries only. Entry3
    // has no comma and is left out, which is why the third element carries number 4.
    const std::vector<OrcadMappingEntry> read = ReadOrcadMappingFile(paths.user, &count);
    ASSERT_EQ(count, 4);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].number, 4);
    std::vector<OrcadMappingEntry> rows = read;
    rows.erase(rows.begin() + 1);  // CAP removed
    // After the erase, index 1 is IND, which was index 2 before.
    rows[1].mapping = "BI";        // IND edited
    // Needs the rows as read besides the edited ones to tell what was removed. Numbers stay fixed:
    // the removed entry is emptied in its place, EntryCount remains 4, and the unusable Entry3,
    // which the rows never showed, is not touched.
    WriteOrcadMappingRows(paths, read, rows);
    EXPECT_EQ(Read(paths.user), "[Mapping]\nEntryCount=4\nEntry1=RES,R\nEntry2=\nEntry3=NOCOMMA\nEntry4=IND,BI\n");
    // The next import no longer knows CAP.
    COrcadMapping table(paths);
    table.Read();
    EXPECT_EQ(table.Find("CAP"), nullptr);
    ASSERT_NE(table.Find("IND"), nullptr);
    EXPECT_EQ(*table.Find("IND"), "BI");
}

TEST_F(OrcadMapping, TheShippedTableMapsEveryEntryToAStatementType)
{
    int count = 0;
    const std::vector<OrcadMappingEntry> entries =
        ReadOrcadMappingFile(MORVEX_SOURCE_DIR "/vexdesk/shell/template/OrcadToMorvex.ini", &count);
    ASSERT_FALSE(entries.empty());
    // Equal only if each stored entry is usable and no number below the count is missing.
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(count));
    std::vector<std::string> types;
    // Submodel kinds are left out: a shipped entry has to name a statement type, not a submodel.
    for (const MappingChoice choice : {MappingChoice::Element, MappingChoice::Block, MappingChoice::ExtendedBlock})
        for (const StatementTypeChoice& type : StatementTypeChoices(choice))
            types.push_back(type.type);
    for (const OrcadMappingEntry& entry : entries)
        EXPECT_NE(std::find(types.begin(), types.end(), entry.mapping), types.end()) << entry.partType;
}

// The import run as the part submodels see it: submodels held in memory, the
// document's parse, written files and messages recorded.
class PartSubmodelHost : public IPartSubmodelHost {
public:
    CSystemInfo* DocumentSystem() override { return system; }
    CSystemInfo* FindSubmodel(const std::string& name, const std::string& folder) override
    {
        ++lookups;
        return memory.FindSubmodelInfo(name, folder, 1);
    }
    void WriteSubmodel(const std::string& path, const std::string& text) override
    {
        // Throws before anything is recorded, so a failed write leaves no submodel behind to be
        // found.
        if (failWrites)
            throw std::runtime_error(path + ": cannot be written: Permission denied");
        written.emplace_back(path, text);
        const std::size_t slash = path.rfind('/');
        // Cuts the name out of the path, taking 5 off for the slash and ".mod":
        // "/models/OPAMP.mod" has 17 characters with the last slash at 7, and 17 - 7 - 5 = 5 gives
        // OPAMP. Adding the text to memory lets later parts find the new submodel.
        memory.AddSubmodel(path.substr(slash + 1, path.size() - slash - 5), text);
    }
    utils::Formatter ReportMessage(unsigned id) override
    {
        messages.push_back(OrcadString(id));
        // The formatter keeps a pointer to the stored text and fills in the message there.
        return utils::Formatter(&messages.back());
    }

    CMemoryParserHost memory;
    CSystemInfo* system = nullptr;
    bool failWrites = false;
    int lookups = 0;
    std::vector<std::pair<std::string, std::string>> written;
    // A deque, because push_back leaves its elements where they are; a vector could move them and
    // break the pointers held by formatters.
    std::deque<std::string> messages;
};

// Provides a good submodel AMP, one with a syntax error called BAD, and a parsed document. The
// tests name @NONE for a submodel that does not exist.
class PartSubmodels : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.memory.AddSubmodel("AMP", "AMP OUT, IN, GND;\nR1 IN, GND = 1k;\nR2 OUT, GND = 1k;\nEO@;\n");
        host.memory.AddSubmodel("BAD", "BAD a, b;\nR1 a, = ;\nEO@;\n");
        host.system = ParseSystemText("DOC a, b;\nR1 a, b = 1;\nEO@;\n", "/work/doc.mod", "DOC");
        ASSERT_NE(host.system, nullptr);
    }
    // The host only points to the parsed document, so the fixture releases it.
    void TearDown() override { host.system->SafeDelete(); }

    static diagram::PartInstance Part(const std::string& name, const std::string& type,
                                      const std::vector<std::string>& pins)
    {
        diagram::PartInstance part(name, type, "");
        // Each pin gets a node of its own, n_ and the pin's name.
        for (const std::string& pin : pins)
            part.pins.emplace_back(pin, "n_" + pin);
        return part;
    }
    static std::vector<std::string> PinOrder(const diagram::PartInstance& part)
    {
        std::vector<std::string> order;
        for (const diagram::PinNode& pin : part.pins)
            order.push_back(pin.pin);
        return order;
    }

    PartSubmodelHost host;
    // Points into host and is therefore declared after it, so that it is destroyed first.
    CParserHostScope scope{&host.memory};
};

TEST_F(PartSubmodels, PinsFollowTheSubmodelsPoles)
{
    struct Row {
        std::string type;
        std::vector<std::string> pins;
        std::vector<std::string> order;
        std::vector<std::string> messages;
    } rows[] = {
        {"@AMP", {"GND", "IN", "OUT"}, {"OUT", "IN", "GND"}, {}},
        {"@amp", {"gnd", "out", "in"}, {"out", "in", "gnd"}, {}},
        {"@AMP", {"IN", "OUT"}, {"IN", "OUT"},
         {"Number of poles of the submodel 'AMP' and number of pins of the part 'U1' differ"}},
        {"@AMP", {"IN", "OUT", "VCC"}, {"OUT", "IN", "VCC"},
         {"Node named 'GND' in the header of submodel 'AMP' not found in the pinlist of part 'U1'"}},
        {"@BAD", {"a", "b"}, {"a", "b"}, {"There are syntax errors in the submodel 'BAD' text file"}},
        {"@NONE", {"a"}, {"a"}, {"Cannot find a file specifying the submodel 'NONE'"}},
    };
    for (const Row& row : rows) {
        // A new host for each row, because messages add up and a submodel is reported only once
        // per run.
        PartSubmodelHost fresh;
        fresh.memory.AddSubmodel("AMP", "AMP OUT, IN, GND;\nR1 IN, GND = 1k;\nR2 OUT, GND = 1k;\nEO@;\n");
        fresh.memory.AddSubmodel("BAD", "BAD a, b;\nR1 a, = ;\nEO@;\n");
        CParserHostScope freshScope(&fresh.memory);
        fresh.system = ParseSystemText("DOC a, b;\nR1 a, b = 1;\nEO@;\n", "/work/doc.mod", "DOC");
        CPartSubmodels submodels(fresh);
        diagram::PartInstance part = Part("U1", row.type, row.pins);
        // Pins take the order of the poles, compared without case but keeping the part's spelling.
        // If the counts differ, or the submodel is missing or broken, the order stays as it was.
        // With equal counts and one unknown name, the matching pins are still placed: for the
        // poles OUT, IN, GND, the pins IN, OUT, VCC become OUT, IN, VCC.
        submodels.EnsurePartSubmodel(part, "", "", false);
        EXPECT_EQ(PinOrder(part), row.order) << row.type;
        EXPECT_EQ(std::vector<std::string>(fresh.messages.begin(), fresh.messages.end()), row.messages) << row.type;
        // Released by hand for each row, as TearDown only takes care of the fixture's document.
        fresh.system->SafeDelete();
    }
}

TEST_F(PartSubmodels, AMissingOrBrokenSubmodelIsReportedOncePerRun)
{
    CPartSubmodels submodels(host);
    for (const char* name : {"X1", "X2"}) {
        diagram::PartInstance missing = Part(name, "@NONE", {"a"});
        submodels.EnsurePartSubmodel(missing, "", "", false);
        diagram::PartInstance broken = Part(name, "@BAD", {"a", "b"});
        submodels.EnsurePartSubmodel(broken, "", "", false);
    }
    // Four calls but two messages: one for NONE and one for BAD. What counts is the submodel, not
    // the part, so X2 adds nothing.
    EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(PartSubmodels, ANewSubmodelIsWrittenOncePerRun)
{
    CPartSubmodels submodels(host);
    // The pins of the first part become the poles of the new submodel, in this order.
    diagram::PartInstance first = Part("U1", "@OPAMP", {"IN", "OUT"});
    submodels.EnsurePartSubmodel(first, "an amplifier", "/models", true);
    diagram::PartInstance second = Part("U2", "@OPAMP", {"OUT", "IN"});
    // A new submodel is requested again, but it already exists in this run. It is not written a
    // second time, and the pins of U2 are put into the order set by U1.
    submodels.EnsurePartSubmodel(second, "an amplifier", "/models", true);
    ASSERT_EQ(host.written.size(), 1u);
    EXPECT_EQ(host.written[0].first, "/models/OPAMP.mod");
    // The description becomes the title line, followed by name, poles and an empty body.
    EXPECT_EQ(host.written[0].second, ":: an amplifier\nOPAMP\nIN, OUT;\nEO@;\n");
    EXPECT_EQ(PinOrder(second), (std::vector<std::string>{"IN", "OUT"}));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty deque.
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    // The text it writes parses as a submodel without a message.
    CSystemInfo* parsed = ParseSystemText(NewPartSubmodelText("P", "", {"a", "b", "c"}), "/m/P.mod", "P");
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->GetErrorCount() + parsed->GetWarningCount(), 0);
    EXPECT_EQ(parsed->pins.size(), 3u);
    parsed->SafeDelete();
}

TEST_F(PartSubmodels, ASubmodelThatCannotBeWrittenIsAnError)
{
    // The writer's exception does not leave EnsurePartSubmodel; its text ends up in the message.
    host.failWrites = true;
    CPartSubmodels submodels(host);
    diagram::PartInstance part = Part("U1", "@OPAMP", {"IN", "OUT"});
    submodels.EnsurePartSubmodel(part, "", "/models", true);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              "The submodel file could not be written: /models/OPAMP.mod: cannot be written: Permission denied");
}

// The context of an import as the analyser's table uses it: the table's
// files, the question answered with a new submodel, submodel files that
// cannot be written.
class MappingContext : public edif_test::CMemoryImportContext {
public:
    std::string GetUserMappingPath() const override { return paths.user; }
    std::string GetDefaultMappingPath() const override { return paths.shipped; }
    bool AskPartMapping(CSystemInfo*, const std::string& partType, const std::string&, PartMapping& answer) override
    {
        // Recorded before the refusal, so a refused question counts as asked too.
        asked.push_back(partType);
        if (refuse)
            return false;
        answer.mapping = "@" + partType;
        answer.folder = "/models";
        return true;
    }
    bool WriteSubmodelText(const std::string& path, const std::string&, std::string& error) override
    {
        // The failure is returned as false with a text, unlike PartSubmodelHost, which throws.
        error = path + ": cannot be written: No space left on device";
        return false;
    }

    OrcadMappingPaths paths;
    std::vector<std::string> asked;
    bool refuse = false;
};

TEST_F(OrcadMapping, TheAnalyserForwardsToTheTable)
{
    MappingContext context;
    context.paths = MakeOrcadMappingPaths(Path("data/missing"), Path("program"));
    // The user's table cannot be stored in a missing folder, so the shipped one is read and RES is
    // known from the start.
    Write(context.paths.shipped, "[Mapping]\nEntryCount=1\nEntry1=RES,R\n");
    // With braces this is an object; device(std::string()) would declare a function.
    CMemoryInputDevice device(std::string{});
    edif_test::CTestAnalyser analyser(device, context);
    // The table must be set before ReadMapping, as an analyser without one refuses part types. The
    // callback lets the table report through the analyser, which also owns it.
    analyser.SetPartTypeTable(std::make_unique<COrcadPartTypeTable>(
        context, analyser.GetSystem(), [&analyser](unsigned id) { return analyser.ReportError(id); }));
    analyser.ReadMapping();
    EXPECT_EQ(analyser.ResolvePartType("res").mapping, "R");
    EXPECT_TRUE(context.asked.empty());

    // The answer is used although the table cannot be stored: a warning.
    EXPECT_EQ(analyser.ResolvePartType("OPAMP").mapping, "@OPAMP");
    EXPECT_EQ(context.asked, std::vector<std::string>{"OPAMP"});
    ASSERT_EQ(context.processor.Ids(), std::vector<unsigned>{orcadids::TableNotWritten});
    EXPECT_EQ(context.processor.GetWarningCount(), 1);
    // rfind with position 0 matches only at the start. The rest of the message is left open,
    // because the wording of the reason comes from elsewhere.
    EXPECT_EQ(context.processor.entries[0].text.rfind("The conversion table could not be written: " +
                                                          Path("data/missing"), 0),
              0u)
        << context.processor.entries[0].text;

    // A new submodel that cannot be written is an error.
    diagram::PartInstance part("U1", "@OPAMP", "");
    part.pins.emplace_back("IN", "1");
    analyser.EnsurePartSubmodel(part, "", "/models", true);
    // The warning from before is still entry 0, so the error is entry 1.
    ASSERT_EQ(context.processor.entries.size(), 2u);
    EXPECT_EQ(context.processor.GetErrorCount(), 1);
    EXPECT_EQ(context.processor.entries[1].text,
              "The submodel file could not be written: /models/OPAMP.mod: cannot be written: No space left on device");

    // A refused question ends the import.
    context.refuse = true;
    try {
        // CAP is in neither the table nor the earlier answers, so it has to be asked. The refusal
        // reaches the caller as edif_error with the same text as the table's own interruption.
        analyser.ResolvePartType("CAP");
        ADD_FAILURE() << "no interruption";
    } catch (const edif_error& error) {
        EXPECT_STREQ(error.what(), "Interrupted on user's request");
    }
}

}  // namespace
