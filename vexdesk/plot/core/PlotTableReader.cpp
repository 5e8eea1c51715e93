#include "vexdesk/plot/core/PlotTableReader.h"

#include "utils/Convert.h"
#include "utils/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace vexdesk {

namespace {

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* SkipWhite(const char* p, const char* end)
{
    while (p != end && IsWhite(*p))
        ++p;
    return p;
}

const char* TokenEnd(const char* p, const char* end)
{
    while (p != end && !IsWhite(*p))
        ++p;
    return p;
}

// The words the solver writes for unset and non-finite values.
struct ValueWord {
    std::string_view text;
    double value;
};
constexpr ValueWord kValueWords[] = {
    {"N/A", std::numeric_limits<double>::quiet_NaN()},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
    {"inf", std::numeric_limits<double>::infinity()},
    {"-inf", -std::numeric_limits<double>::infinity()},
};

const ValueWord* FindValueWord(std::string_view token)
{
    for (const ValueWord& word : kValueWords)
        if (token == word.text)
            return &word;
    return nullptr;
}

// A value starts at p: digits (after an optional '-') followed by '.', so
// "12", "1e5" and ".5" do not, or one of the value words.
bool StartsValue(const char* p, const char* end)
{
    const char* q = p;
    if (q != end && *q == '-')
        ++q;
    const char* digits = q;
    while (q != end && IsDigit(*q))
        ++q;
    if (q != digits && q != end && *q == '.')
        return true;
    return FindValueWord(std::string_view(p, static_cast<std::size_t>(TokenEnd(p, end) - p))) != nullptr;
}

bool IsDataLine(const char* p, const char* end)
{
    return StartsValue(SkipWhite(p, end), end);
}

bool OpensTable(std::string_view line)
{
    return line.size() >= 2 && line[0] == '#' && line[1] == ' ';
}

// "#" starts a table; "!" starts the solver's error, after which the run
// wrote no more rows (a singular matrix's rows may follow).
bool IsBlockEnd(std::string_view line)
{
    return (!line.empty() && (line[0] == '#' || line[0] == '!')) || line.find("...") != std::string_view::npos;
}

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string TrimName(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// One read of one file: a 64 KB buffer, the current line and the progress.
class PlotFileReader {
public:
    PlotFileReader(int fd, std::uint64_t size, const std::atomic<bool>* cancel, const PlotProgress& progress)
        : m_fd(fd), m_size(size), m_cancel(cancel), m_progress(progress), m_buffer(new char[PlotReadChunk])
    {
        m_line.reserve(256);
    }

    PlotsPtr ReadPlotFile()
    {
        PlotsPtr plots(new CPlots);
        bool haveLine = false;
        for (;;) {
            if (!haveLine && !NextLine())
                break;
            haveLine = false;
            if (!OpensTable(m_line))
                continue;
            const Ending ending = ReadTable(*plots);
            if (ending == Ending::Stop)
                break;
            haveLine = ending == Ending::NextTable;
        }
        if (Cancelled() || plots->empty())
            return nullptr;
        return plots;
    }

private:
    enum class Ending { Continue, NextTable, Stop };
    enum class LineState { Line, EndOfFile, Failed };

    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    // The next line into m_line; false at the end of the file, after a read
    // failure or when the read is cancelled.
    bool NextLine()
    {
        if (Cancelled())
            return false;
        m_state = ReadLine();
        if (m_state != LineState::Line)
            return false;
        ReportProgress();
        return true;
    }

    // Without its LF and every CR; the bytes of an unterminated last line
    // are dropped (a row cut off by a stopped run would read as a wrong
    // value).
    LineState ReadLine()
    {
        m_line.clear();
        m_lineStart = m_consumed;
        for (;;) {
            if (m_position == m_filled) {
                ssize_t count = 0;
                do
                    count = ::read(m_fd, m_buffer.get(), PlotReadChunk);
                while (count < 0 && errno == EINTR);
                if (count < 0)
                    return LineState::Failed;
                if (count == 0)
                    return LineState::EndOfFile;
                m_position = 0;
                m_filled = static_cast<std::size_t>(count);
            }
            const char* start = m_buffer.get() + m_position;
            const std::size_t available = m_filled - m_position;
            const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
            const std::size_t length = lf ? static_cast<std::size_t>(lf - start) : available;
            Append(start, length);
            const std::size_t taken = lf ? length + 1 : length;
            m_position += taken;
            m_consumed += taken;
            if (lf)
                return LineState::Line;
        }
    }

    void Append(const char* bytes, std::size_t length)
    {
        const std::size_t room = PlotMaxLineLength - std::min(m_line.size(), PlotMaxLineLength);
        const std::size_t kept = std::min(length, room);
        const char* end = bytes + kept;
        for (const char* p = bytes; p != end;) {
            const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
            const char* stop = cr ? cr : end;
            m_line.append(p, static_cast<std::size_t>(stop - p));
            p = cr ? cr + 1 : end;
        }
    }

    void ReportProgress()
    {
        if (!m_progress || m_size == 0)
            return;
        // The file may grow while it is read.
        const int percent = static_cast<int>(std::min<std::uint64_t>(m_consumed * 100 / m_size, 100));
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            m_progress(percent);
        }
    }

    Ending ReadTable(CPlots& plots)
    {
        auto plot = std::make_unique<CPlot>();
        const std::string_view rest = std::string_view(m_line).substr(2);
        plot->title = std::string(rest.substr(std::min(rest.find_first_not_of(" \t"), rest.size())));
        // The line after the title is passed over.
        if (!NextLine() || !NextLine())
            return Ending::Stop;
        for (std::size_t dots; (dots = m_line.find("...")) != std::string::npos;) {
            auto variable = std::make_unique<PlotVariable>();
            variable->name = TrimName(std::string_view(m_line).substr(dots + 3));
            plot->variables.push_back(std::move(variable));
            if (!NextLine())
                return Ending::Stop;
        }
        if (plot->variables.empty())
            return Ending::Continue;

        std::size_t k = 0;
        std::uint64_t firstRowStart = 0;
        for (;;) {
            if (!NextLine()) {
                // The end of the file ends the data; a failed or cancelled
                // read loses the table.
                if (m_state != LineState::EndOfFile || Cancelled())
                    return Ending::Stop;
                break;
            }
            if (IsBlockEnd(m_line) || IsBlank(m_line))
                break;
            if (!IsDataLine(m_line.data(), m_line.data() + m_line.size()))
                continue;
            std::vector<double>& first = plot->variables[0]->values;
            if (k == 0 && first.empty())
                firstRowStart = m_lineStart;
            DealRow(*plot, k);
            if (k == 0 && first.size() == 1)
                Reserve(*plot, m_consumed - firstRowStart, firstRowStart);
        }
        // An incomplete last row loses this table only.
        if (k == 0 && plot->variables[0]->values.size() >= 2) {
            for (const auto& variable : plot->variables)
                if (variable->values.capacity() - variable->values.size() > variable->values.size() / 8)
                    variable->values.shrink_to_fit();
            plots.push_back(plot.release());
        }
        if (m_state == LineState::EndOfFile)
            return Ending::Stop;
        return OpensTable(m_line) ? Ending::NextTable : Ending::Continue;
    }

    // Room for as many rows as the first one's length gives up to the end of
    // the file, so the values are not copied as they grow; never more values
    // than the file has bytes.
    void Reserve(CPlot& plot, std::uint64_t rowBytes, std::uint64_t start) const
    {
        const std::uint64_t remaining = m_size > start ? m_size - start : 0;
        const std::uint64_t count = plot.variables.size();
        const std::uint64_t rows = std::min(remaining / std::max<std::uint64_t>(rowBytes, 1), remaining / (8 * count));
        for (const auto& variable : plot.variables)
            variable->values.reserve(static_cast<std::size_t>(rows) + 1);
    }

    // Deals the values of one data line to the variables from k on; a row
    // may wrap onto the next line, but a line never runs into the next row.
    void DealRow(CPlot& plot, std::size_t& k)
    {
        const std::size_t count = plot.variables.size();
        const char* p = m_line.data();
        const char* end = p + m_line.size();
        for (;;) {
            p = SkipWhite(p, end);
            const char* tokenEnd = TokenEnd(p, end);
            const std::string_view token(p, static_cast<std::size_t>(tokenEnd - p));
            const ValueWord* word = FindValueWord(token);
            plot.variables[k]->Append(word ? word->value : utils::FromString<double>(std::string(token)));
            p = tokenEnd;
            if (++k == count) {
                k = 0;
                return;
            }
            if (!IsDataLine(p, end))
                return;
        }
    }

    int m_fd;
    std::uint64_t m_size;
    const std::atomic<bool>* m_cancel;
    const PlotProgress& m_progress;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_position = 0;
    std::size_t m_filled = 0;
    std::uint64_t m_consumed = 0;
    std::uint64_t m_lineStart = 0;
    int m_lastPercent = -1;
    std::string m_line;
    LineState m_state = LineState::Line;
};

}  // namespace

PlotsPtr LoadPlotsFromFile(const std::string& path, const std::atomic<bool>* cancel, const PlotProgress& progress)
{
    // Without O_NONBLOCK a FIFO would block the open until a writer came.
    const utils::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    PlotFileReader reader(file.Get(), static_cast<std::uint64_t>(status.st_size), cancel, progress);
    return reader.ReadPlotFile();
}

}  // namespace vexdesk
