#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "utils/StringUtils.h"
#include "vexdesk/edif/core/ImportContext.h"

class CSystemInfo;

namespace diagram {
class PartInstance;
}

// The mapping of OrCAD part types onto statement types or submodels: the
// table "OrcadToMorvex.ini" (section "Mapping", "EntryCount" and "Entry1" ..
// "EntryN", each "part type,mapping text"), the question for a type the
// table lacks, and the submodel of a part mapped to "@name".

namespace vexdesk::edif {

inline constexpr const char* OrcadMappingFileName = "OrcadToMorvex.ini";
inline constexpr const char* OrcadMappingSection = "Mapping";

// String-table ids of the mapping and the part submodels.
namespace orcadids {
inline constexpr unsigned Interrupted = 3148;
inline constexpr unsigned SubmodelNotFound = 3236;
inline constexpr unsigned PoleCountDiffers = 3273;
inline constexpr unsigned PoleNotInPins = 3274;
// "There are syntax errors in the submodel '{}' text file"
inline constexpr unsigned SubmodelHasErrors = 3420;
// "The conversion table could not be written: {}"
inline constexpr unsigned TableNotWritten = 3421;
// "The submodel file could not be written: {}": an error (the import's
// errors are 3268 to 3278), since the text would name a missing file.
inline constexpr unsigned SubmodelNotWritten = 3278;
// "The file '{}' already exists: choose "Existing submodel" to use it, or
// give the new submodel another name."
inline constexpr unsigned SubmodelFileExists = 3422;
}  // namespace orcadids

// Registers the texts of orcadids (and the ones the dialogs share).
void RegisterOrcadMappingStrings();
std::string OrcadString(unsigned id);

// The per-user table (written) and the shipped one (read when the user has
// none): <data folder>/OrcadToMorvex.ini, <program folder>/template/OrcadToMorvex.ini.
struct OrcadMappingPaths {
    std::string user;
    std::string shipped;
};
OrcadMappingPaths MakeOrcadMappingPaths(const std::string& dataDir, const std::string& programDir);

// One stored entry: its number in the file (from 1) and its two halves.
struct OrcadMappingEntry {
    int number = 0;
    std::string partType;
    std::string mapping;
};

// The "New OrCAD Symbol" question (IEdifImportContext::AskPartMapping): the
// parse whose submodels may be chosen (or null), the part type, its current
// mapping (or empty) and the answer, whose newSubmodel is in and out. False
// when the user cancels.
using AskPartMappingFn =
    std::function<bool(CSystemInfo* system, const std::string& partType, const std::string& current, PartMapping& answer)>;

// Reads the file the way the import and the table dialog read it: entry i
// for i = 1..EntryCount, whole, split at its first comma; an entry without a
// comma is left out. A missing or unreadable file has no entries.
std::vector<OrcadMappingEntry> ReadOrcadMappingFile(const std::string& path, int* entryCount = nullptr);

// Writes the table dialog's rows back into the per-user file (started from
// the shipped one when the user has none): each row under its own number,
// an empty value for each entry read that is no longer a row; EntryCount
// and every other line stay. Throws std::runtime_error when the file cannot
// be written.
void WriteOrcadMappingRows(const OrcadMappingPaths& paths, const std::vector<OrcadMappingEntry>& read,
                           const std::vector<OrcadMappingEntry>& rows);

// The file the table is read from: the per-user one when it exists.
std::string OrcadMappingFileToRead(const OrcadMappingPaths& paths);

// The in-memory table: entries in the order read, part types compared
// ignoring case, the first entry of a type winning.
class COrcadMapping {
public:
    explicit COrcadMapping(OrcadMappingPaths paths) : m_paths(std::move(paths)) {}

    // The per-user file when it exists, else the shipped one.
    void Read();
    const OrcadMappingPaths& Paths() const noexcept { return m_paths; }
    // Null when the table lacks the type.
    const std::string* Find(const std::string& partType) const;
    std::size_t Size() const noexcept { return m_order.size(); }

    // The table's mapping, else the user's answer (appended). A cancelled
    // question throws "Interrupted on user's request". An answer that
    // cannot be stored is still used; writeError then says why.
    PartMapping Resolve(const std::string& partType, CSystemInfo* system, const AskPartMappingFn& ask,
                              std::string& writeError);
    // Adds the pair and stores it in the per-user file (started from the
    // file read, so the shipped entries stay) under the number after the
    // file's EntryCount, so no stored entry is overwritten. The pair stays
    // in the table when the write throws (std::runtime_error).
    void Append(const std::string& partType, const std::string& mapping);

private:
    void Insert(const std::string& partType, const std::string& mapping);

    OrcadMappingPaths m_paths;
    std::vector<std::pair<std::string, std::string>> m_order;
    std::unordered_map<std::string, std::size_t> m_index;  // lower-case type -> m_order
};

// What the submodel of a part needs of the import run.
class IPartSubmodelHost {
public:
    virtual ~IPartSubmodelHost() = default;
    // The document's parse (no reference handed over); null when none.
    virtual CSystemInfo* DocumentSystem() = 0;
    // The submodel found from the folder as the parser finds it, with one
    // reference for the caller; null when none.
    virtual CSystemInfo* FindSubmodel(const std::string& name, const std::string& folder) = 0;
    // Puts the text of a new submodel at the path (the open document of the
    // path, else the file, written atomically); throws std::runtime_error
    // when it cannot.
    virtual void WriteSubmodel(const std::string& path, const std::string& text) = 0;
    // A new message of the run; the caller fills its placeholders.
    virtual utils::Formatter ReportMessage(unsigned id) = 0;
};

// The text of a new submodel for the part: the description as a comment
// line (when there is one), the name, the pins as its poles, the end.
std::string NewPartSubmodelText(const std::string& name, const std::string& description,
                                const std::vector<std::string>& pins);

// The submodels of the parts of one import run.
class CPartSubmodels {
public:
    explicit CPartSubmodels(IPartSubmodelHost& host) : m_host(host) {}

    // For a part whose type is "@name": writes the new submodel once per run
    // (when newSubmodel), else looks it up; then checks its poles against
    // the part's pins and orders the pins as the poles. Problems are
    // messages; none of them ends the run.
    void EnsurePartSubmodel(diagram::PartInstance& part, const std::string& description, const std::string& folder,
                            bool newSubmodel);

private:
    IPartSubmodelHost& m_host;
    std::set<std::string, utils::TextLess> m_created;
    std::set<std::string, utils::TextLess> m_reported;
};

}  // namespace vexdesk::edif
