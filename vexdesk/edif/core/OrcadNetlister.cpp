/*
 * Runs an outside netlister as a child process and returns the text it wrote. RunNetlister creates
 * a temporary file, has MakeNetlisterCommand build the arguments around its path, polls the child
 * until it ends or cancel is set, then loads the file through ReadNetlistFile. The temporary file
 * object lives until RunNetlister returns, so the file is removed only after its text is in the
 * result.
 */
#include "vexdesk/edif/core/OrcadNetlister.h"

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "utils/Process.h"
#include "utils/RegularFile.h"
#include "utils/FileUtils.h"

namespace vexdesk::edif {

namespace {

// The temporary netlist goes with the run, whichever way it ends.
class CNetlisterTempFile {
public:
    // Absolute, because the child gets this path and may work in another folder.
    CNetlisterTempFile() : m_path(std::filesystem::absolute(utils::CreateTempFile()).string()) {}
    ~CNetlisterTempFile()
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do; a file already gone is no error either.
        std::filesystem::remove(m_path, ignored);
    }
    // A copy would delete the same file a second time, perhaps while the other still needs it.
    CNetlisterTempFile(const CNetlisterTempFile&) = delete;
    CNetlisterTempFile& operator=(const CNetlisterTempFile&) = delete;
    const std::string& Path() const noexcept { return m_path; }

private:
    std::string m_path;
};

// The outcome stays at its default, Failed, so only the reason is set.
NetlisterResult NetlisterFailure(std::string error)
{
    NetlisterResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

bool ReadNetlistFile(const std::string& path, std::string& text, std::string& error)
{
    const utils::FileCheck check = utils::ReadRegularFile(path, MaxNetlistBytes, text);
    if (check)
        return true;
    // After a refusal the caller gets an empty text, whatever was read before.
    text.clear();
    error = std::string(NetlistOpenFailure) + "\n" + check.message;
    return false;
}

bool MakeNetlisterCommand(const std::string& setting, const std::string& design, const std::string& netlist,
                          NetlisterCommand& command, std::string& error)
{
    std::string program = setting;
    // Stays empty for a program found on PATH or named without a slash. Otherwise
    // "/opt/orcad/netlist.exe" gives "/opt/orcad", and "/netlist.exe" gives "/", since the part
    // before its slash is empty.
    command.workingFolder.clear();
    if (program.empty()) {
        program = utils::FindProgramOnPath("netlist.exe");
        if (program.empty()) {
            error = "No netlister is set in the OrCAD settings and \"netlist.exe\" is not on PATH";
            return false;
        }
    } else if (const std::string::size_type slash = program.rfind('/'); slash != std::string::npos) {
        // The netlister may look for its own files beside itself.
        command.workingFolder = slash == 0 ? std::string("/") : program.substr(0, slash);
    }
    command.arguments = {program, design, netlist, "/s", "FLATEDIF"};
    return true;
}

NetlisterResult RunNetlister(const std::string& setting, const std::string& design, const std::atomic<bool>& cancel,
                             const std::function<void()>& wait)
{
    // Declared outside the try block so that the file outlives it.
    std::unique_ptr<CNetlisterTempFile> output;
    try {
        output = std::make_unique<CNetlisterTempFile>();
    } catch (const std::exception& failure) {
        return NetlisterFailure(failure.what());
    }
    // The child works in another folder: the design must not be relative.
    std::error_code ignored;
    const std::string designPath = std::filesystem::absolute(design, ignored).string();
    NetlisterCommand command;
    std::string error;
    if (!MakeNetlisterCommand(setting, designPath, output->Path(), command, error))
        return NetlisterFailure(error);

    // Quiet: the netlister's console output has nowhere to go here.
    std::unique_ptr<utils::CProcess> child =
        utils::RunProcess(command.arguments, 0, utils::RunProcessQuiet, command.workingFolder);
    if (!child)
        return NetlisterFailure("The netlister " + command.arguments[0] +
                                " cannot be started: " + utils::GetSystemErrorText(errno));
    // Cancel is looked at once per pass, before wait(); if the child ends first, its result counts
    // even though cancel was set meanwhile.
    while (child->IsRunning()) {
        if (cancel.load()) {
            // Not yet reaped, so the id is still the child's.
            ::kill(child->GetId(), SIGKILL);
            // Reaps the killed child before the return deletes its output file.
            child->Wait();
            NetlisterResult result;
            result.outcome = NetlisterResult::Cancelled;
            return result;
        }
        if (wait)
            wait();
    }
    const int status = child->Wait();
    // 128 + n is also how a child ended by signal n reports.
    if (status != 0)
        return NetlisterFailure("The netlister ended with exit status " + std::to_string(status));

    NetlisterResult result;
    if (!ReadNetlistFile(output->Path(), result.netlist, error))
        return NetlisterFailure(error);
    // Exit status 0 alone is not enough: an empty file counts as a failure.
    if (result.netlist.empty())
        return NetlisterFailure("The netlister wrote no netlist");
    result.outcome = NetlisterResult::Done;
    return result;
}

}  // namespace vexdesk::edif
