#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Netlists reach the import as files: a design of the DOS tools goes through
// the outside netlister first, which writes a flat EDIF netlist.

namespace vexdesk::edif {

// Netlists larger than this are refused rather than read into memory.
inline constexpr std::uint64_t MaxNetlistBytes = std::uint64_t{256} << 20;

// "Failed to open netlist file", which the messages of refused netlists
// begin with.
inline constexpr const char* NetlistOpenFailure = "Failed to open netlist file";

// Reads a netlist from a regular file of at most MaxNetlistBytes; a device,
// a pipe, a folder, a larger or unreadable file is refused with
// "Failed to open netlist file", a line break, the path and the reason.
bool ReadNetlistFile(const std::string& path, std::string& text, std::string& error);

// How the netlister is started: the program that the setting names (empty:
// "netlist.exe" on PATH), the design, the netlist to write and the flat EDIF
// format; the child works in the named program's folder.
struct NetlisterCommand {
    std::vector<std::string> arguments;
    // Empty: the child keeps the caller's folder.
    std::string workingFolder;
};
// False with the reason when no program is named and none is on PATH.
bool MakeNetlisterCommand(const std::string& setting, const std::string& design, const std::string& netlist,
                          NetlisterCommand& command, std::string& error);

struct NetlisterResult {
    enum Outcome { Done, Failed, Cancelled };
    Outcome outcome = Failed;
    // Done: the netlist written.
    std::string netlist;
    // Failed: why, for the line under the failure message.
    std::string error;
};

// Runs the netlister on the design into a private temporary file, which is
// deleted on every path, and reads what it wrote. While the child runs,
// wait() is called again and again (the caller keeps its window alive
// there, and it should pause briefly); once cancel is set, the child is
// ended by its process id. A child that cannot start, ends with a status
// other than 0, by a signal or writes no netlist has Failed.
NetlisterResult RunNetlister(const std::string& setting, const std::string& design, const std::atomic<bool>& cancel,
                             const std::function<void()>& wait);

}  // namespace vexdesk::edif
