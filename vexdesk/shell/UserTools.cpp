/*
 * Stores the user's tool list, builds the menu items for it, fills in document macros and starts
 * the chosen program. A run goes from a UserTool and the MacroValues through MakeToolLaunch to
 * RunProcess, and a modal tool then holds the caller in a nested event loop until the process
 * ends. The tool list is cached against the state of the settings file, so opening the menu again
 * costs one stat call while the file is unchanged. Tools are numbered from 1 in the store and from
 * 0 in the vectors.
 */
#include "vexdesk/shell/UserTools.h"

#include "utils/Process.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/SettingsTable.h"

#include <QEventLoop>

#include <sys/stat.h>

#include <mutex>
#include <thread>

namespace vexdesk {

namespace {

constexpr unsigned kToolStartFailed = 3237;
constexpr unsigned kNoUserTools = 3258;

const utils::StringTableEntry kUserToolsStrings[] = {
    {kToolStartFailed, "Failed to run the user-defined tool:\n{}"},
    {kNoUserTools, "No user tools defined"},
};

// The folder part of a path without its trailing "/", "/" for the root.
std::string FolderOf(const std::string& path)
{
    // "/a.tex" gives "/", "/w/a.tex" gives "/w", and a bare "a.tex" gives an empty folder.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void RegisterUserToolStrings()
{
    static std::once_flag once;
    // Both the menu and the runner ask for the registration, in either order, and the flag lets it
    // happen once.
    std::call_once(once, [] { utils::RegisterStringTable(kUserToolsStrings); });
}

const std::string& UserToolsKey()
{
    static const std::string key = std::string(ProgramKey) + "\\Settings\\Tools";
    return key;
}

int ReadUserToolCount()
{
    return ClampStoredCount(utils::ReadRegistryDword(UserToolsKey(), "UserToolCount", 0));
}

namespace {

// The file as it was when the tools were last read: a write replaces the
// file, so a new inode or time means new contents.
struct StoreStamp {
    dev_t device = 0;
    ino_t inode = 0;
    // -1 means that no file was seen. ReadUserTools tests for it, so two failed stats, though
    // equal, do not count as an unchanged file.
    std::int64_t modified = -1;
    off_t size = -1;
    bool operator==(const StoreStamp&) const = default;
};

StoreStamp StampOf(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, info.st_size};
}

std::vector<UserTool> ReadStoredTools()
{
    // One read of the file, one pass over its values: names compare
    // ignoring case as the store does, and a later entry wins.
    const std::vector<utils::RegistryValue> values = utils::ListRegistryTree(UserToolsKey());
    // The count is settled before the fields, because it sizes the vector and its entry may come
    // after those of the tools. An entry that is not a number counts as 0.
    int count = 0;
    for (const utils::RegistryValue& value : values)
        if (value.section.empty() && utils::EqualsNoCase(value.name, "UserToolCount"))
            count = value.isNumber ? ClampStoredCount(value.number) : 0;
    std::vector<UserTool> tools(static_cast<std::size_t>(count));
    // The names are lower case to match the lowered rest of the value name. The empty name has to
    // stay last: it is a prefix of everything, so placed earlier it would catch "command3" as a
    // title and the command would be lost.
    static const std::pair<const char*, std::string UserTool::*> kFields[] = {
        {"command", &UserTool::command}, {"argument", &UserTool::argument}, {"initial", &UserTool::initial},
        {"modal", &UserTool::modal},     {"", &UserTool::title}};
    for (const utils::RegistryValue& value : values) {
        if (!value.section.empty() || value.isNumber || value.name.size() <= 8 ||
            !utils::EqualsNoCase(value.name.substr(0, 8), "UserTool"))
            continue;
        const std::string rest = utils::ToLower(value.name.substr(8));
        for (const auto& [field, member] : kFields) {
            const std::size_t length = std::char_traits<char>::length(field);
            if (rest.compare(0, length, field) != 0)
                continue;
            const std::string digits = rest.substr(length);
            // Accepts 1 to 9999 without leading zeros, so "03" cannot overwrite tool 3 and stoi
            // cannot overflow. For "UserToolCommand3" the rest is "command3", the digits are "3",
            // and the text goes to tools[2].command.
            if (digits.empty() || digits.size() > 4 || digits[0] == '0' ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                break;
            const int n = std::stoi(digits);
            if (n <= count)
                tools[static_cast<std::size_t>(n - 1)].*member = value.text;
            break;
        }
    }
    return tools;
}

}  // namespace

std::vector<UserTool> ReadUserTools()
{
    // The menu asks each time it opens; the file is parsed again only when
    // it changed.
    static StoreStamp lastStamp;
    static std::string lastFile;
    static std::vector<UserTool> lastTools;
    const std::string file = utils::GetSettingsFilePath(UserToolsKey());
    // Taken before the file is read: if a write falls between the two, the stored stamp is the
    // older one and the next call reads again. The cache has no lock, so calls have to come from
    // one thread at a time.
    const StoreStamp stamp = StampOf(file);
    if (stamp.modified >= 0 && stamp == lastStamp && file == lastFile)
        return lastTools;
    lastTools = ReadStoredTools();
    lastStamp = stamp;
    lastFile = file;
    return lastTools;
}

void WriteUserTools(const std::vector<UserTool>& tools)
{
    std::vector<utils::RegistryValue> values;
    values.reserve(tools.size() * 5 + 1);
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const UserTool& tool = tools[i];
        values.push_back({"", "UserTool" + number, false, tool.title, 0});
        values.push_back({"", "UserToolCommand" + number, false, tool.command, 0});
        values.push_back({"", "UserToolArgument" + number, false, tool.argument, 0});
        values.push_back({"", "UserToolInitial" + number, false, tool.initial, 0});
        values.push_back({"", "UserToolModal" + number, false, tool.modal, 0});
    }
    // Shortening the list leaves the entries of higher numbers in the store; this count is what
    // makes ReadStoredTools skip them.
    values.push_back({"", "UserToolCount", true, {}, static_cast<std::uint32_t>(tools.size())});
    utils::WriteRegistryValues(UserToolsKey(), values);
}

std::vector<UserToolMenuItem> UserToolMenuItems(const std::vector<std::string>& titles)
{
    RegisterUserToolStrings();
    if (titles.empty())
        return {{utils::LoadStringResource(kNoUserTools), FirstUserToolCommand, false}};
    std::vector<UserToolMenuItem> items;
    items.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Ten numbers are available: index 9 gets 6168, the last one, while index 10 would get
        // 6169 and is listed without a command.
        const int command = FirstUserToolCommand + static_cast<int>(i);
        if (command <= LastUserToolCommand)
            items.push_back({titles[i], command, true});
        else
            items.push_back({titles[i], 0, false});
    }
    return items;
}

MacroValues MakeMacroValues(bool hasDocument, const std::string& documentPath, const std::string& currentDir,
                            const std::string& programDir)
{
    MacroValues values;
    if (!hasDocument)
        return values;
    // The other file values are cut from this alias and not from documentPath. If the alias is
    // "/w/a.b.tex", the folder is "/w", the name "a.b.tex", the short name "a.b" and the extension
    // "tex".
    values.filePath = utils::GetShortPathAlias(documentPath);
    values.fileDir = FolderOf(values.filePath);
    values.fileName = NameOf(values.filePath);
    const std::size_t dot = values.fileName.find_last_of('.');
    values.shortName = dot == std::string::npos ? values.fileName : values.fileName.substr(0, dot);
    values.fileExt = dot == std::string::npos ? std::string() : values.fileName.substr(dot + 1);
    values.curDir = utils::GetShortPathAlias(currentDir);
    values.morvexDir = utils::GetShortPathAlias(programDir);
    return values;
}

namespace {

struct Macro {
    const char* name;
    const std::string MacroValues::*value;
};

// One pass from left to right: a value is never searched again, so a path
// that happens to hold a macro's name stays as it is.
std::string Expand(const std::string& text, const MacroValues& values, std::initializer_list<Macro> macros)
{
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("$(", at);
        if (open == std::string::npos)
            break;
        result.append(text, at, open - at);
        const Macro* found = nullptr;
        // The names include the closing bracket and are compared in exact case, so "$(filepath)"
        // is not a macro.
        for (const Macro& macro : macros)
            if (text.compare(open, std::char_traits<char>::length(macro.name), macro.name) == 0)
                found = &macro;
        if (found) {
            result += values.*(found->value);
            at = open + std::char_traits<char>::length(found->name);
        } else {
            // An unknown name stays in the text. Just the two opening characters are skipped, so a
            // macro right behind them is still found: with extension "tex", "$($(FileExt)" gives
            // "$(tex".
            result += "$(";
            at = open + 2;
        }
    }
    if (at < text.size())
        result.append(text, at);
    return result;
}

}  // namespace

std::string ExpandArgumentMacros(const std::string& text, const MacroValues& values)
{
    return Expand(text, values,
                  {{"$(FilePath)", &MacroValues::filePath},
                   {"$(FileDir)", &MacroValues::fileDir},
                   {"$(FileName)", &MacroValues::fileName},
                   {"$(ShortName)", &MacroValues::shortName},
                   {"$(FileExt)", &MacroValues::fileExt},
                   {"$(CurDir)", &MacroValues::curDir},
                   {"$(MorvexDir)", &MacroValues::morvexDir}});
}

std::string ExpandFolderMacros(const std::string& text, const MacroValues& values)
{
    // The working folder knows just these three macros; "$(FilePath)" or another file macro stays
    // in it as literal text.
    return Expand(text, values,
                  {{"$(FileDir)", &MacroValues::fileDir},
                   {"$(CurDir)", &MacroValues::curDir},
                   {"$(MorvexDir)", &MacroValues::morvexDir}});
}

ToolLaunch MakeToolLaunch(const UserTool& tool, const MacroValues& values)
{
    ToolLaunch launch;
    launch.arguments.push_back(utils::GetShortPathAlias(tool.command));
    std::vector<std::string> words;
    utils::SplitString(words, tool.argument, ' ');
    for (const std::string& word : words)
        if (!word.empty())
            launch.arguments.push_back(ExpandArgumentMacros(word, values));
    launch.workingFolder = ExpandFolderMacros(tool.initial, values);
    return launch;
}

CUserToolRunner::CUserToolRunner(Frame frame) : m_frame(std::move(frame)) {}

bool CUserToolRunner::Run(const UserTool& tool, const MacroValues& values)
{
    RegisterUserToolStrings();
    // The alias conversion can throw, and here that happens before the frame is disabled or the
    // flag is set, so nothing has to be undone.
    const ToolLaunch launch = MakeToolLaunch(tool, values);
    std::shared_ptr<utils::CProcess> process =
        utils::RunProcess(launch.arguments, kToolStartFailed, 0, launch.workingFolder);
    if (!process)
        return false;
    // The nested loop below keeps handling events, so Run can be entered again while a modal tool
    // runs. That second tool is started but not waited for, even if it is modal, and the flag and
    // the frame stay with the first.
    if (!tool.IsModal() || m_modalRunning)
        return true;

    m_modalRunning = true;
    if (m_frame.setToolRunning)
        m_frame.setToolRunning(true);
    QEventLoop loop;
    // Set by the posted call on the interface thread and held by shared ownership, so it exists as
    // long as that call does.
    auto ended = std::make_shared<bool>(false);
    // The wait thread only waits and posts; the loop ends on the interface
    // thread when that call arrives.
    std::thread waiter([process, ended, post = m_frame.post, &loop] {
        process->Wait();
        post([ended, &loop] {
            *ended = true;
            loop.quit();
        });
    });
    // A return from exec does not prove that the process has ended; the flag does, so the loop is
    // entered again until it is set.
    while (!*ended)
        loop.exec(QEventLoop::AllEvents);
    // Destroying a thread that was not joined would end the program. The wait is short, as the
    // thread has already posted its last call.
    waiter.join();
    m_modalRunning = false;
    if (m_frame.setToolRunning)
        m_frame.setToolRunning(false);
    return true;
}

}  // namespace vexdesk
