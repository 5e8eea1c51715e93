/*
 * Turns the solver's text replies into grid rows and plot samples. The first filling creates the
 * rows and one plot series per primary; later refreshes walk those rows in step with the reply
 * lines and replace their values, so the filling has to come first. A sample stores the time and
 * the primary lines, and the refresh then fills the Primaries page from these stored lines without
 * asking again. All exchanges share one channel, so each reply must be read to its end before the
 * next command goes out.
 */
#include "debugger/core/DebugPages.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "utils/StringUtils.h"

namespace debugger {

namespace {

// Name, a middle field that is not used here, and the value at index 2.
constexpr std::size_t VariableFields = 3;
constexpr std::size_t PrimaryFields = 6;

// The lines of one reply; more than MaxReplyBytes in all is a bad reply.
class CReply {
public:
    // The command goes out on construction, so create the object only when the previous reply has
    // been read completely.
    CReply(ILineChannel& channel, const std::string& command) : m_channel(channel) { m_channel.Send(command); }
    std::string ReadLine()
    {
        std::string line = m_channel.ReadLine();
        // The extra 1 stands for the line's "\n", so that even a flood of empty lines reaches the
        // limit.
        m_bytes += line.size() + 1;
        if (m_bytes > MaxReplyBytes)
            throw CBadReply("The solver sent a reply longer than 64 MiB.");
        return line;
    }
    // The count line of a list reply.
    std::size_t ReadCount() { return ParseCount(ReadLine()); }

private:
    ILineChannel& m_channel;
    std::size_t m_bytes = 0;
};

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    utils::SplitString(fields, line, ':');
    return fields;
}

}  // namespace

bool EndsSolution(const std::string& reply)
{
    // Compares the exact text: "0.0" goes on, while "-1.0", or even "0", counts as ended.
    return !reply.empty() && reply != StepAccepted;
}

std::size_t ParseCount(const std::string& line)
{
    std::istringstream stream(line);
    // The classic locale keeps the global locale's digit grouping out of the parsing.
    stream.imbue(std::locale::classic());
    long long count = 0;
    if (!(stream >> count))
        return 0;
    // The limit itself passes: 1000000 is accepted and 1000001 throws. The message quotes at most
    // 40 characters of the line.
    if (count < 0 || count > MaxReplyLines)
        throw CBadReply("The solver sent a bad count: " + line.substr(0, 40));
    return static_cast<std::size_t>(count);
}

double ParseTime(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    // Extraction can leave a huge value behind when a number overflows; testing fail() turns that
    // into 0 as well.
    return stream.fail() ? 0.0 : value;
}

void PlotSeries::Add(double value)
{
    if (values.empty()) {
        // The first value sets both bounds. Starting from the default 0.0 would give the values 5
        // and 7 a range from 0 to 7.
        minimum = maximum = value;
    } else {
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
    }
    values.push_back(value);
}

CDebugPages::CDebugPages()
    : m_variables(VGS_HEADER), m_primaries(VGS_HEADER), m_statistics(VGS_HEADER), m_userVars(VGS_HEADER)
{
}

// Appends without clearing, so a second call would add every row again.
void CDebugPages::Populate(ILineChannel& channel)
{
    CReply variables(channel, "varlist\n");
    for (std::size_t n = variables.ReadCount(); n > 0; --n) {
        const std::vector<std::string> fields = Fields(variables.ReadLine());
        if (fields.size() == VariableFields)
            m_variables.AppendRow(MakeRow(fields[0], fields[2].c_str()));
    }

    CReply primaries(channel, "primaries\n");
    for (std::size_t n = primaries.ReadCount(); n > 0; --n) {
        const std::vector<std::string> fields = Fields(primaries.ReadLine());
        if (fields.size() != PrimaryFields)
            continue;
        VarGridRowPtr row = MakeRow(fields[0]);
        // Replaces the single name column with all six fields, the name still first.
        row->columns = fields;
        m_primaries.AppendRow(std::move(row));
    }
    // The time and one series per primary row.
    m_plot.series.assign(static_cast<std::size_t>(m_primaries.RowCount()) + 1, PlotSeries());

    CReply statistics(channel, "stat\n");
    // This reply has no count; an empty line ends it, hence the limit on rows below.
    for (std::string line = statistics.ReadLine(); !line.empty(); line = statistics.ReadLine()) {
        if (static_cast<std::size_t>(m_statistics.RowCount()) >= MaxStatisticsLines)
            throw CBadReply("The solver sent more than " + std::to_string(MaxStatisticsLines) + " statistics.");
        // Keeps only the label before the first colon. The value stays empty until a refresh fills
        // it.
        m_statistics.AppendRow(MakeRow(utils::GetToken(line, 0, ':'), ""));
    }
}

// Changes no grid row; the texts it stores are what Refresh copies to the Primaries page.
void CDebugPages::CollectSample(ILineChannel& channel)
{
    m_primaryLines.clear();
    m_timeText = CReply(channel, "getw time\n").ReadLine();
    CReply primaries(channel, "primaries\n");
    const std::size_t count = primaries.ReadCount();
    const double t = ParseTime(m_timeText);
    std::vector<PlotSeries>& series = m_plot.series;
    // Without a first filling there is no series yet, and the time needs series 0.
    if (series.empty())
        series.resize(1);
    // A repeated time, say 0.5 after 0.5, first drops the last value of every series that has one,
    // so the new sample takes its place. The exact comparison works because the same text parses
    // to the same double.
    if (!series[0].values.empty() && series[0].values.back() == t)
        for (PlotSeries& one : series)
            if (!one.values.empty())
                one.RemoveLast();
    series[0].Add(t);
    // Starts at 1 to match the series: the first primary line belongs to series 1. Lines beyond
    // the series are still stored, but not plotted.
    for (std::size_t i = 1; i <= count; ++i) {
        std::string line = primaries.ReadLine();
        const std::vector<std::string> fields = Fields(line);
        m_primaryLines.push_back(std::move(line));
        if (fields.size() == PrimaryFields && i < series.size())
            series[i].Add(ParseTime(fields[1]));
    }
}

void CDebugPages::Refresh(ILineChannel& channel)
{
    // Must run first: the Primaries loop below reads the lines it stores.
    CollectSample(channel);

    CReply variables(channel, "varlist\n");
    CVarGridRow* row = m_variables.FirstRow();
    for (std::size_t n = variables.ReadCount(); n > 0; --n) {
        const std::string line = variables.ReadLine();
        // Out of rows, but the remaining lines must still be read or they would be taken for the
        // next reply.
        if (!row)
            continue;
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() == VariableFields) {
            row->SetColumnText(1, fields[2]);
            // A watched variable is found by name, so one reply updates both pages.
            if (const auto watched = m_userVarMap.find(fields[0]); watched != m_userVarMap.end())
                watched->second->SetColumnText(1, fields[2]);
        }
        // Advances for a malformed line too, which keeps the later lines on their own rows.
        row = row->next;
    }

    std::size_t walked = 0;
    CVarGridRow* primary = m_primaries.FirstRow();
    for (; primary && walked < m_primaryLines.size(); primary = primary->next, ++walked) {
        const std::vector<std::string> fields = Fields(m_primaryLines[walked]);
        if (fields.size() == PrimaryFields)
            for (std::size_t column = 1; column < PrimaryFields; ++column)
                primary->SetColumnText(column, fields[column]);
    }

    channel.Send("stat " + std::to_string(walked) + "\n");
    // Reads one line per row made by the first filling. Nine rows take nine lines, and the read
    // after the loop takes the empty end line.
    for (CVarGridRow* statistic = m_statistics.FirstRow(); statistic; statistic = statistic->next) {
        const std::string line = channel.ReadLine();
        const std::size_t colon = line.find(':');
        // Cuts at the first colon only: "Orders:1:0:0" shows "1:0:0".
        if (colon != std::string::npos)
            statistic->SetColumnText(1, line.substr(colon + 1));
    }
    channel.ReadLine();
}

void CDebugPages::WatchVariable(const CVarGridRow* row)
{
    if (!row || m_userVarMap.count(row->GetName()))
        return;
    CVarGridRow* watched = m_userVars.AppendRow(MakeRow(row->GetName(), row->GetValue().c_str()));
    // The map points at the row inside the User Vars grid, so an entry must go when its row does.
    m_userVarMap[row->GetName()] = watched;
}

void CDebugPages::UnwatchVariable(CVarGridRow* row)
{
    if (!row)
        return;
    // Comes before the removal, because the name is read from the row and the map must not keep a
    // pointer to a removed one.
    m_userVarMap.erase(row->GetName());
    m_userVars.RemoveRow(row);
}

}  // namespace debugger
