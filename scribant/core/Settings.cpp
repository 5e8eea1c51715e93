/*
 * Reads and writes the editor's settings as texts and derives from them what the menus, page jobs
 * and builds need. Nothing is cached: each call goes through ReadSetting, which falls back on
 * DefaultOf.
 */
#include "scribant/core/Settings.h"

#include <charconv>

#include "utils/BufferedSocket.h"
#include "utils/SettingsStore.h"

namespace scribant {

namespace {

std::string DefaultOf(const std::string& name)
{
    if (name == "address")
        return "localhost:3000";
    if (name == "cmdline")
        return "-no_navigation -split 0 -link 0 -math_scale_factor 1.29 -figure_scale_factor 1.29";
    if (name == "pageport")
        return "8000";
    if (name == "localbuild")
        return "1";
    if (name == "readtimeout")
        return "30";
    return {};
}

}  // namespace

std::string ReadSetting(const std::string& name)
{
    return utils::ReadRegistryString(SettingsKeyPath, name, DefaultOf(name));
}

void WriteSetting(const std::string& name, const std::string& value)
{
    utils::WriteRegistryString(SettingsKeyPath, name, value);
}

std::string DocumentationHost()
{
    return qor_utils::ParseHostPort(ReadSetting("address")).first;
}

// Any text but "0" means a local build, an empty one included.
bool LocalBuildSetting() { return ReadSetting("localbuild") != "0"; }

std::string CreateOutputPrompt(int kind, bool local)
{
    const char* output = kind == 1 ? "PostScript" : kind == 2 ? "PDF" : "HTML";
    const std::string where = local ? " here with TeX Live" : " on the documentation server";
    return std::string("Build ") + output + where + "\nCreate " + output + " Output";
}

int PageJobPortSetting()
{
    const std::string text = ReadSetting("pageport");
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a number: "8000x" stops early, an empty text is an error, and 0 and
    // 70000 are out of range. Each of them gives 8000.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return 8000;
    return port;
}

std::string BuildSetting(int id, const std::string& programFolder)
{
    // The numbers are those of BuildSettingId and must stay in step with it. Number 4, the local
    // script, falls to the default, and its empty text selects the TeX Live programs.
    switch (id) {
    case 0:
        return programFolder;
    case 1:
    case 3:
        return "0";
    case 2:
        return ReadSetting("psviewer");
    case 5:
        return ReadSetting("address");
    case 6:
        return ReadSetting("cmdline");
    case 7:
        return ReadSetting("readtimeout");
    default:
        return {};
    }
}

}  // namespace scribant
