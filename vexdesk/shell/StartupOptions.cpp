/*
 * Start-up parameters from the argument vector and then the flags line go one by one through a
 * single CParser, whose state carries over from the first list to the second. The command starts
 * as FileNew, meaning that nothing has been asked yet; a named file turns it into FileOpen at the
 * end of a list, and Result turns what is left into FileNothing. ChooseDisplay works on the parsed
 * options, so it has to come after the parse.
 */
#include "vexdesk/shell/StartupOptions.h"

#include "vexdesk/shell/DocumentServices.h"

#include <fstream>
#include <strings.h>

namespace vexdesk {

namespace {

class CParser {
public:
    void Param(const std::string& raw, bool last)
    {
        // A waiting option takes the parameter as it stands, even one that looks like a flag:
        // "--screenshot-dir -p" stores "-p" and requests no print.
        if (m_value) {
            *m_value = raw;
            m_value = nullptr;
        } else if (raw == "--dialog-screenshots" || raw == "--screenshot-dir" || raw == "--resource-ids") {
            m_value = raw == "--dialog-screenshots" ? &m_options.screenshotScript
                      : raw == "--screenshot-dir"   ? &m_options.screenshotDir
                                                    : &m_options.resourceIds;
        } else if (IsFlag(raw)) {
            Flag(raw.substr(1));
        } else {
            File(raw);
        }
        // Stands after the whole chain because the last parameter may be an option's value: "a.prb
        // --screenshot-dir out" still ends as FileOpen. A print or DDE request is kept.
        if (last && m_options.command == ShellCommand::FileNew && !m_options.fileName.empty())
            m_options.command = ShellCommand::FileOpen;
    }

    // The parameter before was an option that takes the next one.
    bool TakesValue() const { return m_value != nullptr; }

    StartupOptions Result()
    {
        StartupOptions options = m_options;
        if (options.command == ShellCommand::FileNew)
            options.command = ShellCommand::FileNothing;
        return options;
    }

private:
    // "-" alone counts as a file name. "/p" is a flag, "/tmp/a.prb" a file.
    static bool IsFlag(const std::string& text)
    {
        if (text.size() < 2)
            return false;
        if (text[0] == '-')
            return true;
        return text[0] == '/' && text.find('/', 1) == std::string::npos;
    }

    // Case is ignored and a later command replaces an earlier one, so "-p" in the flags line turns
    // "a.prb" from open into print. Unknown flags do nothing, which lets "--help" pass through
    // here.
    void Flag(const std::string& text)
    {
        if (strcasecmp(text.c_str(), "c") == 0)
            m_options.messagingMode = true;
        else if (strcasecmp(text.c_str(), "pt") == 0)
            m_options.command = ShellCommand::FilePrintTo;
        else if (strcasecmp(text.c_str(), "p") == 0)
            m_options.command = ShellCommand::FilePrint;
        else if (strcasecmp(text.c_str(), "dde") == 0)
            m_options.command = ShellCommand::FileDDE;
    }

    // "-pt a.prb P D Q" gives the file a.prb, printer P, driver D and port Q; further names are
    // dropped.
    void File(const std::string& text)
    {
        if (m_options.fileName.empty())
            m_options.fileName = text;
        else if (m_options.command == ShellCommand::FilePrintTo) {
            for (std::string* field : {&m_options.printerName, &m_options.driverName, &m_options.portName})
                if (field->empty()) {
                    *field = text;
                    break;
                }
            return;
        }
        m_options.fileNames.push_back(text);
    }

    StartupOptions m_options = NewOptions();
    // The option that takes the next parameter; null when none waits.
    std::string* m_value = nullptr;

    static StartupOptions NewOptions()
    {
        StartupOptions options;
        options.command = ShellCommand::FileNew;
        return options;
    }
};

}  // namespace

StartupOptions ParseStartupOptions(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& flagsLine)
{
    CParser parser;
    bool help = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Not a value of the option before it: "--screenshot-dir -h" names a folder.
        help = help || (!parser.TakesValue() && (arguments[i] == "--help" || arguments[i] == "-h"));
        // Param clears the waiting option, so the help test has to ask TakesValue before this
        // call.
        parser.Param(arguments[i], i + 1 == arguments.size());
    }
    if (flagsLine) {
        std::vector<std::string> tokens;
        SplitStringToList(tokens, *flagsLine, ' ');
        // Runs of blanks leave empty pieces, which are no parameters.
        std::erase(tokens, std::string());
        for (std::size_t i = 0; i < tokens.size(); ++i)
            parser.Param(tokens[i], i + 1 == tokens.size());
    }
    StartupOptions options = parser.Result();
    options.help = help;
    return options;
}

// An empty file gives an empty string, not nullopt.
std::optional<std::string> ReadFirstLine(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string line;
    std::getline(file, line);
    std::erase(line, '\r');
    return line;
}

DisplayChoice ChooseDisplay(const StartupOptions& options, const std::function<const char*(const char*)>& env)
{
    // A variable set to an empty value counts as not set.
    const auto set = [&env](const char* name) {
        const char* value = env(name);
        return value && *value;
    };
    // A platform chosen by name is the user's choice, whatever it is.
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return DisplayChoice::WindowSystem;
    return options.screenshotScript.empty() ? DisplayChoice::None : DisplayChoice::Offscreen;
}

}  // namespace vexdesk
