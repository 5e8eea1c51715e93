/*
 * Keeps the table that maps part types to statement types or submodels, and fits a part's pins to
 * the submodel it is mapped to. Reading goes to the user's table if it exists, otherwise to the
 * shipped one; writing goes to the user's table, seeded from the shipped one when new.
 * COrcadMapping holds the entries in memory, and Resolve asks for an unknown part type and appends
 * the answer. CPartSubmodels then creates or finds the submodel and orders the pins by its poles,
 * remembering across parts which names it created or reported.
 */
#include "vexdesk/edif/core/OrcadMapping.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "diagram/PartInstance.h"
#include "language/MessageTable.h"
#include "language/ParseResults.h"
#include "utils/FileUtils.h"
#include "utils/IniReader.h"
#include "utils/IniWriter.h"

namespace vexdesk::edif {

namespace {

constexpr const char* kMappingEntryCount = "EntryCount";
constexpr const char* kMappingEntryPrefix = "Entry";
constexpr MessageCode kMappingSubmodelErrorsCode = 53;

// The "{}" marks are filled by the Arg calls in order, so a changed text must keep their number
// and sequence.
const utils::StringTableEntry kOrcadMappingStrings[] = {
    {orcadids::Interrupted, "Interrupted on user's request"},
    {orcadids::SubmodelNotFound, "Cannot find a file specifying the submodel '{}'"},
    {orcadids::PoleCountDiffers, "Number of poles of the submodel '{}' and number of pins of the part '{}' differ"},
    {orcadids::PoleNotInPins, "Node named '{}' in the header of submodel '{}' not found in the pinlist of part '{}'"},
    {orcadids::TableNotWritten, "The conversion table could not be written: {}"},
    {orcadids::SubmodelNotWritten, "The submodel file could not be written: {}"},
    {orcadids::SubmodelFileExists,
     "The file '{}' already exists: choose \"Existing submodel\" to use it, or give the new submodel another name."},
};

// The number of an "Entry<n>" key (decimal, no leading zero, as the key
// "Entry" followed by n is spelt); 0 for any other key.
long MappingEntryNumber(const std::string& key)
{
    const std::size_t prefix = std::char_traits<char>::length(kMappingEntryPrefix);
    // At most nine digits are taken, so the number fits even a 32-bit long. "entry12" gives 12;
    // "Entry012" and "EntryCount" give 0.
    if (key.size() <= prefix || key.size() > prefix + 9 || !utils::EqualsNoCase(key.substr(0, prefix), kMappingEntryPrefix) ||
        key[prefix] == '0')
        return 0;
    long number = 0;
    for (std::size_t i = prefix; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return 0;
        number = number * 10 + (key[i] - '0');
    }
    return number;
}

std::string MappingEntryKey(long number) { return kMappingEntryPrefix + std::to_string(number); }

// The stored "Entry<n>" values with n in 1..EntryCount, by number.
std::map<long, std::string> ReadMappingValues(const std::string& path, int& entryCount)
{
    const utils::CIniReader ini(path);
    // A negative count is treated as zero, which leaves no entry in range.
    entryCount = std::max(0, ini.GetInt(OrcadMappingSection, kMappingEntryCount, 0));
    std::map<long, std::string> values;
    for (auto& [key, value] : ini.GetSection(OrcadMappingSection, std::numeric_limits<std::size_t>::max())) {
        const long number = MappingEntryNumber(key);
        // Entries numbered above EntryCount are ignored. Numbers may have gaps, and if one occurs
        // twice the first value stays.
        if (number >= 1 && number <= entryCount)
            values.emplace(number, std::move(value));
    }
    return values;
}

// A writer of the per-user table; when the user has none yet it starts with
// the shipped entries, so that the first change keeps them.
utils::CIniWriter StartUserMappingTable(const OrcadMappingPaths& paths)
{
    // Nothing is stored here: the caller adds its changes and calls Save. Shipped entries keep
    // their numbers, gaps included, so numbers read from the shipped table still fit the new one.
    utils::CIniWriter writer(paths.user);
    if (utils::FileExists(paths.user) || paths.shipped.empty() || !utils::FileExists(paths.shipped))
        return writer;
    int count = 0;
    const std::map<long, std::string> shipped = ReadMappingValues(paths.shipped, count);
    writer.SetInt(OrcadMappingSection, kMappingEntryCount, count);
    for (const auto& [number, value] : shipped)
        writer.SetString(OrcadMappingSection, MappingEntryKey(number), value);
    return writer;
}

}  // namespace

std::string OrcadMappingFileToRead(const OrcadMappingPaths& paths)
{
    // The two tables are never merged: once the user's file exists, the shipped one is not read.
    return utils::FileExists(paths.user) || paths.shipped.empty() ? paths.user : paths.shipped;
}

void RegisterOrcadMappingStrings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        utils::RegisterStringTable(kOrcadMappingStrings);
        // This text comes from the language's own message table at run time, so it is registered
        // apart from the constant entries.
        const utils::StringTableEntry language[] = {
            {orcadids::SubmodelHasErrors, GetMessageTemplate(kMappingSubmodelErrorsCode)}};
        utils::RegisterStringTable(language);
    });
}

std::string OrcadString(unsigned id)
{
    RegisterOrcadMappingStrings();
    return utils::LoadStringResource(id);
}

OrcadMappingPaths MakeOrcadMappingPaths(const std::string& dataDir, const std::string& programDir)
{
    // A path stays empty when its directory is unknown; an empty shipped path means there are no
    // defaults to fall back on.
    OrcadMappingPaths paths;
    if (!dataDir.empty())
        paths.user = dataDir + "/" + OrcadMappingFileName;
    if (!programDir.empty())
        paths.shipped = programDir + "/template/" + OrcadMappingFileName;
    return paths;
}

std::vector<OrcadMappingEntry> ReadOrcadMappingFile(const std::string& path, int* entryCount)
{
    int count = 0;
    std::map<long, std::string> values = ReadMappingValues(path, count);
    if (entryCount)
        *entryCount = count;
    std::vector<OrcadMappingEntry> entries;
    for (auto& [number, value] : values) {
        // The first comma separates the two parts: "R_0805,R" maps "R_0805" to "R". A value
        // without a comma is skipped, so the result can be shorter than entryCount.
        const std::size_t comma = value.find(',');
        if (comma != std::string::npos)
            entries.push_back({static_cast<int>(number), value.substr(0, comma), value.substr(comma + 1)});
    }
    return entries;
}

void WriteOrcadMappingRows(const OrcadMappingPaths& paths, const std::vector<OrcadMappingEntry>& read,
                           const std::vector<OrcadMappingEntry>& rows)
{
    // EntryCount is not adjusted for the rows, so a row's number must lie within the stored count
    // to be read back.
    utils::CIniWriter writer = StartUserMappingTable(paths);
    std::set<int> kept;
    for (const OrcadMappingEntry& row : rows) {
        kept.insert(row.number);
        if (!writer.SetString(OrcadMappingSection, MappingEntryKey(row.number), row.partType + "," + row.mapping))
            throw std::runtime_error(paths.user + ": the entry of " + row.partType + " cannot be stored");
    }
    // Entries that were read but are no longer among the rows are blanked. An empty value has no
    // comma and so is passed over at the next reading; the other entries keep their numbers.
    for (const OrcadMappingEntry& entry : read)
        if (!kept.count(entry.number))
            writer.SetString(OrcadMappingSection, MappingEntryKey(entry.number), std::string());
    writer.Save();
}

void COrcadMapping::Read()
{
    m_order.clear();
    m_index.clear();
    // Entries arrive in ascending number, and Insert keeps the first of a part type, so the lowest
    // number wins.
    for (const OrcadMappingEntry& entry : ReadOrcadMappingFile(OrcadMappingFileToRead(m_paths)))
        Insert(entry.partType, entry.mapping);
}

void COrcadMapping::Insert(const std::string& partType, const std::string& mapping)
{
    // The index stores the position the new pair is about to take, so the size must be read before
    // the pair is appended.
    if (m_index.emplace(utils::ToLower(partType), m_order.size()).second)
        m_order.emplace_back(partType, mapping);
}

const std::string* COrcadMapping::Find(const std::string& partType) const
{
    const auto found = m_index.find(utils::ToLower(partType));
    // The pointer leads into m_order and should be used before the next Insert or Read; Resolve
    // copies the text at once.
    return found == m_index.end() ? nullptr : &m_order[found->second].second;
}

PartMapping COrcadMapping::Resolve(const std::string& partType, CSystemInfo* system, const AskPartMappingFn& ask,
                                   std::string& writeError)
{
    writeError.clear();
    PartMapping answer;
    if (const std::string* mapping = Find(partType)) {
        answer.mapping = *mapping;
        return answer;
    }
    // Set before the question, this allows "New submodel" to be chosen; afterwards the field holds
    // the user's choice. For a known part type it stays false.
    answer.newSubmodel = true;
    if (!ask || !ask(system, partType, std::string(), answer))
        throw std::runtime_error(OrcadString(orcadids::Interrupted));
    try {
        Append(partType, answer.mapping);
    } catch (const std::runtime_error& error) {
        // A failed write does not stop the import. Append has already put the mapping in memory,
        // so the answer holds for this run and the part type is not asked for again.
        writeError = error.what();
    }
    return answer;
}

// Expects a part type that Find does not know, because Insert leaves an older mapping in place.
void COrcadMapping::Append(const std::string& partType, const std::string& mapping)
{
    Insert(partType, mapping);
    const std::string value = partType + "," + mapping;
    utils::CIniWriter writer = StartUserMappingTable(m_paths);
    int count = 0;
    // The writer is not saved yet, so for a new user table the count comes from the shipped file,
    // matching the entries the writer started with. A count of 12 leads to EntryCount 13 and
    // "Entry13"; blanked numbers are not used again.
    ReadMappingValues(OrcadMappingFileToRead(m_paths), count);
    if (count >= std::numeric_limits<int>::max())
        throw std::runtime_error(m_paths.user + ": EntryCount leaves no number for a new entry");
    const int number = count + 1;
    if (!writer.SetInt(OrcadMappingSection, kMappingEntryCount, number) ||
        !writer.SetString(OrcadMappingSection, MappingEntryKey(number), value))
        throw std::runtime_error(m_paths.user + ": the entry of " + partType + " cannot be stored");
    writer.Save();
}

// Name "amp" with pins "1" and "2" gives the lines "amp", "1, 2;" and "EO@;". The pin order
// written here becomes the pole order of the submodel.
std::string NewPartSubmodelText(const std::string& name, const std::string& description,
                                const std::vector<std::string>& pins)
{
    std::string text;
    if (!description.empty())
        text += ":: " + description + "\n";
    text += name + "\n";
    for (std::size_t i = 0; i < pins.size(); ++i)
        text += (i > 0 ? ", " : "") + pins[i];
    text += ";\nEO@;\n";
    return text;
}

void CPartSubmodels::EnsurePartSubmodel(diagram::PartInstance& part, const std::string& description,
                                        const std::string& folder, bool newSubmodel)
{
    // Drops the leading "@" of the type: "@amp" gives "amp".
    const std::string name = part.type.size() > 1 ? part.type.substr(1) : std::string();
    CSystemInfo* system = m_host.DocumentSystem();
    CSystemInfo* found = nullptr;
    // A name created earlier in the run is neither written nor searched for again, so further
    // parts of that type go straight to resolving it.
    if (newSubmodel && !m_created.count(name)) {
        std::vector<std::string> pins;
        pins.reserve(part.pins.size());
        for (const diagram::PinNode& pin : part.pins)
            pins.push_back(pin.pin);
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name + ".mod";
        try {
            m_host.WriteSubmodel(path, NewPartSubmodelText(name, description, pins));
        } catch (const std::runtime_error& error) {
            // The text would name a submodel whose file is not there.
            m_host.ReportMessage(orcadids::SubmodelNotWritten).Arg(error.what());
            return;
        }
        m_created.insert(name);
    } else if (!m_created.count(name)) {
        // The result carries a reference that must be released on every way out below.
        found = m_host.FindSubmodel(name, system ? system->GetFolder() : std::string());
        if (!found) {
            if (m_reported.insert(name).second)
                m_host.ReportMessage(orcadids::SubmodelNotFound).Arg(name);
            return;
        }
    }
    // With a document system the submodel is resolved through it, and found merely showed that it
    // exists. Without one, found is the submodel itself.
    CSystemInfo* submodel = system ? system->ResolveSubmodel(name) : found;
    const bool usable = submodel && submodel->GetErrorCount() == 0;
    if (!usable) {
        if (found)
            found->Release();
        // One set serves both the not-found and the has-errors message, so a name is reported once
        // however many parts use it.
        if (m_reported.insert(name).second)
            m_host.ReportMessage(orcadids::SubmodelHasErrors).Arg(name);
        return;
    }
    if (submodel->pins.size() != part.pins.size()) {
        m_host.ReportMessage(orcadids::PoleCountDiffers).Arg(name).Arg(part.name);
    } else {
        std::unordered_map<std::string, std::vector<std::size_t>> byName;
        // Filling from the last pin backwards leaves the lowest position at the back. For pins A,
        // B, A the list of "a" is 2, 0: the first pole A takes pin 0 and the second takes pin 2.
        for (std::size_t i = part.pins.size(); i-- > 0;)
            byName[utils::ToLower(part.pins[i].pin)].push_back(i);
        int index = 0;
        for (const CommentedNodeRecord* pole : submodel->pins) {
            const std::string poleName = pole ? pole->name : std::string();
            auto& candidates = byName[utils::ToLower(poleName)];
            if (candidates.empty())
                m_host.ReportMessage(orcadids::PoleNotInPins).Arg(poleName).Arg(name).Arg(part.name);
            else {
                part.pins[candidates.back()].pole = index;
                candidates.pop_back();
            }
            // The index also advances past a pole without a pin, so the numbers stay positions in
            // the submodel's header.
            ++index;
        }
        std::stable_sort(part.pins.begin(), part.pins.end(), [](const diagram::PinNode& a, const diagram::PinNode& b) {
            // As unsigned, a negative pole becomes very large, so poles 1, -1, 0 sort as 0, 1, -1.
            // The stable sort keeps pins with equal poles in their former order.
            const unsigned left = static_cast<unsigned>(a.pole);
            const unsigned right = static_cast<unsigned>(b.pole);
            return left < right;
        });
    }
    // Released last, because submodel may be this same object and its pins are read above.
    if (found)
        found->Release();
}

}  // namespace vexdesk::edif
