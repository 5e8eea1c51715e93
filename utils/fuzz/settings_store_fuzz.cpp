// Any bytes as a program's settings file in a folder of its own: listed,
// then written back by a write of one value. The write keeps every other
// value as the listing saw it, a second identical write leaves the file byte
// for byte, and the written value reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

namespace {

const std::string kKey = "Software\\QOR\\fuzz";
const std::string kProbe = "probe";

std::filesystem::path g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameValue(const utils::RegistryValue& a, const utils::RegistryValue& b)
{
    return a.section == b.section && a.name == b.name && a.isNumber == b.isNumber &&
           (a.isNumber ? a.number == b.number : a.text == b.text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/settings-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    std::atexit(RemoveFolder);
    ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = utils::GetSettingsFilePath(kKey);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<utils::RegistryValue> before = utils::ListRegistryTree(kKey);

    utils::WriteRegistryString(kKey, kProbe, "written");
    const std::string once = ReadAll(file);
    utils::WriteRegistryString(kKey, kProbe, "written");
    if (ReadAll(file) != once)
        std::abort();
    if (utils::ReadRegistryString(kKey, kProbe, "") != "written")
        std::abort();

    // The key's own values come first; the write replaces the probe's there
    // and puts the new one after them.
    std::vector<utils::RegistryValue> expected;
    for (const utils::RegistryValue& value : before)
        if (!value.section.empty() || !utils::EqualsNoCase(value.name, kProbe))
            expected.push_back(value);
    std::size_t own = 0;
    while (own < expected.size() && expected[own].section.empty())
        ++own;
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(own),
                    utils::RegistryValue{"", kProbe, false, "written", 0});
    const std::vector<utils::RegistryValue> after = utils::ListRegistryTree(kKey);
    if (after.size() != expected.size())
        std::abort();
    for (std::size_t i = 0; i < after.size(); ++i)
        if (!SameValue(after[i], expected[i]))
            std::abort();
    return 0;
}
