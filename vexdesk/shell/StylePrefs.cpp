/*
 * Carries fonts and property numbers of the plot and diagram styles between the settings store and
 * the style arrays in memory. A read takes face and size from the store but the property numbers
 * from the gdc arrays, so LoadStoredStyleSets has to run first if stored numbers are to show up. A
 * write updates the arrays and stores them in the same step, and the JSON function prints whatever
 * the arrays hold at that moment.
 */
#include "vexdesk/shell/StylePrefs.h"

#include "platform/gdc/styles/DiagramStyles.h"
#include "platform/gdc/styles/PlotStyles.h"
#include "vexdesk/shell/SettingsTable.h"

namespace vexdesk {

namespace {

constexpr int kPlotTabRecord = 9;
constexpr int kDiagramTabRecord = 23;
constexpr int kFaceKey = 0;
constexpr int kSizeKey = 1;
// Style sections 0..3 are the plot kinds, 4..7 the diagram kinds.
constexpr int kDiagramSections = gdc::OutputKindCount;

template <std::size_t N>
StyleRecord ReadRecord(int section, const std::array<int, N>& set)
{
    return {GetStyleSetting(section, kFaceKey), GetStyleSettingInt(section, kSizeKey),
            std::vector<int>(set.begin(), set.end())};
}

template <std::size_t N>
void WriteRecord(int section, const StyleRecord& record, std::array<int, N>& set, const std::string& properties)
{
    WriteStyleSetting(section, kFaceKey, record.face);
    WriteStyleSettingInt(section, kSizeKey, record.size);
    // A record shorter than the set leaves the remaining slots as they were, and surplus entries
    // are dropped. With N = 12 and 10 entries, slots 10 and 11 keep their numbers, yet all 12 are
    // stored below.
    for (std::size_t i = 0; i < N && i < record.entries.size(); ++i)
        set[i] = record.entries[i];
    WriteIntArray(properties, set.data(), static_cast<int>(N));
}

}  // namespace

StylePrefs ReadStylePrefs()
{
    StylePrefs prefs;
    prefs.plotTab = GetSettingInt(kPlotTabRecord);
    prefs.diagramTab = GetSettingInt(kDiagramTabRecord);
    for (int k = 0; k < gdc::OutputKindCount; ++k) {
        prefs.plot[k] = ReadRecord(k, gdc::PlotPropertySet[k]);
        prefs.diagram[k] = ReadRecord(kDiagramSections + k, gdc::DiagramPropertySets[k]);
    }
    return prefs;
}

void WriteStylePrefs(const StylePrefs& prefs)
{
    WriteSettingInt(kPlotTabRecord, prefs.plotTab);
    for (int k = 0; k < gdc::OutputKindCount; ++k)
        WriteRecord(k, prefs.plot[k], gdc::PlotPropertySet[k], gdc::PlotPropertiesSection(k));
    WriteSettingInt(kDiagramTabRecord, prefs.diagramTab);
    for (int k = 0; k < gdc::OutputKindCount; ++k)
        WriteRecord(kDiagramSections + k, prefs.diagram[k], gdc::DiagramPropertySets[k],
                    gdc::DiagramPropertiesSection(k));
    // The palette is not part of prefs: the current table in memory is what gets stored, converted
    // to int because WriteIntArray takes ints.
    int colours[gdc::ColourCount];
    for (int i = 0; i < gdc::ColourCount; ++i)
        colours[i] = static_cast<int>(gdc::ColourTable[i]);
    WriteIntArray(gdc::ColourSection, colours, gdc::ColourCount);
}

namespace {

template <typename Container>
std::string JsonArray(const Container& values)
{
    std::string json = "[";
    // Once a value is in, the text is longer than its opening bracket, so the comma precedes all
    // values but the first: 3 and 7 give [3,7], and an empty container gives [].
    for (const auto& value : values)
        json += (json.size() > 1 ? "," : "") + std::to_string(value);
    return json + "]";
}

template <typename Set>
std::string JsonSets(const Set (&sets)[gdc::OutputKindCount])
{
    std::string json = "[";
    for (int k = 0; k < gdc::OutputKindCount; ++k)
        json += (k > 0 ? "," : "") + JsonArray(sets[k]);
    return json + "]";
}

}  // namespace

std::string StyleSetsJson()
{
    return "{\"colours\":" + JsonArray(gdc::ColourTable) + ",\"plot\":" + JsonSets(gdc::PlotPropertySet) +
           ",\"diagram\":" + JsonSets(gdc::DiagramPropertySets) + "}";
}

void LoadStoredStyleSets()
{
    gdc::LoadStyleSets([](const std::string& section, int* values, int n) { ReadIntArray(section, values, n); });
}

}  // namespace vexdesk
