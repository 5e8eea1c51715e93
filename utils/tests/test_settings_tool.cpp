// morvex-settings over a store in a temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/SettingsStore.h"
#include "utils/tests/CapturedRun.h"
#include "utils/tests/ScopedEnvironment.h"
#include "utils/tests/TempFolderTest.h"

namespace {

// Starts the settings program for each command line and hands back its exit code and printed text.
// The temporary folder comes from the base fixture and holds the run's log.
class SettingsTool : public TempFolderTest {
protected:
    // Takes the vector by value because the program path is put in front of it, so the cases list
    // only what follows the program name.
    CapturedRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), MORVEX_SETTINGS_PROGRAM);
        return RunCaptured(std::move(arguments), Path("log"));
    }
};

const char* const SolverKey = "Software\\QOR\\vexdesk\\Settings\\Solver";

}  // namespace

TEST_F(SettingsTool, SetsReadsAndDeletes)
{
    // Points the configuration folder into the temporary one. It stays set to the end of the test,
    // because the direct reads after the loop need the same store as the runs.
    const ScopedEnvironment config("XDG_CONFIG_HOME", (dir + "/config").c_str());
    struct Step {
        std::vector<std::string> arguments;
        int exitCode;
        std::string output;
    };
    // The steps share one store and depend on their order. Reading "type" finds what was written
    // as "Type", so names match without case. Hexadecimal input comes back in decimal: 0xFFFFFFFF
    // is 4294967295, the largest value accepted, and one more is refused. The refused writes leave
    // the old value in place, which is why the first delete succeeds and the second ends with 1.
    const std::vector<Step> steps{
        {{"set", SolverKey, "Type", "dword:2"}, 0, ""},
        {{"get", SolverKey, "type"}, 0, "dword:2\n"},
        {{"set", SolverKey, "Type", "dword:0xFFFFFFFF"}, 0, ""},
        {{"get", SolverKey, "Type"}, 0, "dword:4294967295\n"},
        {{"set", SolverKey, "Address", "localhost:3000"}, 0, ""},
        {{"get", SolverKey, "Address"}, 0, "localhost:3000\n"},
        {{"set", SolverKey, "Type", "dword:4294967296"}, 1, "morvex-settings: not a 32-bit number: 4294967296\n"},
        {{"set", SolverKey, "Type", "dword:-1"}, 1, "morvex-settings: not a 32-bit number: -1\n"},
        {{"set", SolverKey, "Type", "dword:"}, 1, "morvex-settings: not a 32-bit number: \n"},
        {{"delete", SolverKey, "Type"}, 0, ""},
        {{"delete", SolverKey, "Type"}, 1, "morvex-settings: no value Type in Software\\QOR\\vexdesk\\Settings\\Solver\n"},
        {{"get", SolverKey, "Type"}, 1, "morvex-settings: no value Type in Software\\QOR\\vexdesk\\Settings\\Solver\n"},
        {{"get", "Software", "Type"}, 1, "morvex-settings: not a settings key: Software\n"},
    };
    for (const Step& step : steps) {
        const CapturedRun run = Run(step.arguments);
        EXPECT_EQ(run.exitCode, step.exitCode) << step.arguments[0] << " " << step.arguments.back();
        EXPECT_EQ(run.output, step.output) << step.arguments[0] << " " << step.arguments.back();
    }
    // Reads in the test's own process: the address written by the program is there, while the
    // deleted number falls back to the default 7.
    EXPECT_EQ(utils::ReadRegistryString(SolverKey, "Address", ""), "localhost:3000");
    EXPECT_EQ(utils::ReadRegistryDword(SolverKey, "Type", 7), 7u);

    // Too few arguments or an unknown verb end with 2, apart from the 1 of a well-formed command
    // that fails. Searching backwards from position 0 matches only at the very start of the
    // output.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{}, {"get", SolverKey}, {"set", SolverKey, "Type"}, {"list", SolverKey, "x"}}) {
        const CapturedRun run = Run(wrong);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output.rfind("usage: morvex-settings", 0), 0u) << run.output;
    }
}
