#pragma once

// What the end-to-end tests of the Analysis menu share: the document's text,
// waiting for a dialog, and an example opened in the program.

#include "EndToEnd.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace vexdesk_e2e {

inline constexpr std::chrono::milliseconds kAnalysisPause(20);

// The document's text as the parser sees it (JSON-quoted, CR LF line ends).
inline std::string Text(CChild& program) { return program.Ask("doctext"); }

inline std::string WaitForDialog(CChild& program, const std::string& caption)
{
    return AskUntil([&] { return program.Ask("state"); }, "\"title\":\"" + caption + "\"", 150, kAnalysisPause);
}

inline void WaitForNoDialog(CChild& program)
{
    AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, kAnalysisPause);
}

// Opens a copy of the example in the program; its text as the hook gives it.
inline std::string OpenExample(CChild& program, CIsolatedFolders& folders, const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(folders.Folder("models")) / name;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / name, copy, fs::copy_options::overwrite_existing);
    if (!StartVexdesk(program, {copy.string()}))
        return {};
    AskUntil([&] { return program.Ask("state"); }, "\"title\":\"" + name + "\"", 150, kAnalysisPause);
    return Text(program);
}

}  // namespace vexdesk_e2e
