/*
 * Shared engine of an EDIF import run: token-level reading helpers for the derived readers,
 * progress and cancel handling, and the closing steps that turn the written text into an outcome.
 * A reader calls BeginRun, walks the forms with ReadItems or ReadSubForms, calls EndRun, and ends
 * with Finish once the text is written. Ordinary problems go as messages to the context's error
 * processor, whose error count later decides whether the text may be used; fatal ones and a cancel
 * are thrown as edif_error. Long parses run on a worker thread through Beside while the calling
 * thread keeps telling the progress.
 */
#include "vexdesk/edif/core/EdifAnalyser.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <future>
#include <thread>
#include <type_traits>
#include <mutex>

#include "language/InputDevice.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

namespace vexdesk::edif {

namespace {

// Two placeholder styles are in use: "{}" is filled through utils::Formatter, while the "%i" marks
// of the version message are replaced by hand in CheckVersion.
const utils::StringTableEntry EdifStrings[] = {
    {IDS_EDIF_VERSION_NOT_SUPPORTED, "EDIF version %i.%i.%i not supported"},
    {IDS_EDIF_INTERRUPTED, "Interrupted on user's request"},
    {IDS_EDIF_CONVERSION_FAILED, "Conversion from OrCAD failed:\n{}"},
    {IDS_EDIF_INVALID_NETLIST, "The given netlist file is invalid."},
    {IDS_EDIF_SUMMARY_ERRORS, "{} error(s), {} warning(s), no changes were made"},
    {IDS_EDIF_SUMMARY_DONE, "Conversion successfuly completed"},
    {IDS_EDIF_SUMMARY_WARNINGS, "Conversion successfuly completed, {} warning(s)"},
    {IDS_EDIF_NO_LIBRARY, "Library declaration not found in netlist file - uncheck 'do not create external library "
                          "declaration' option in netlist dialog"},
    {IDS_EDIF_UNDEFINED_SYMBOL, "Cannot create instance of undefined symbol '{}'"},
    {IDS_EDIF_NO_VALUES, "Parts values are not specified, check 'output part properties' option in netlist dialog"},
    {IDS_EDIF_NOT_ANNOTATED, "Part '{}' is not annotated"},
    {IDS_EDIF_NOW_SYNTAX_ERRORS, "Destination file contains now syntax errors"},
    {IDS_EDIF_IDENTIFIER_EXPECTED, "Identifier expected"},
    {IDS_EDIF_ENDS_EARLY, "The netlist file ends early at line {}: it is cut short, nothing was imported."},
    {IDS_EDIF_NO_DESIGN, "No design found in the netlist: it holds no part instance, nothing was imported."},
    {IDS_EDIF_CYCLIC_REFERENCES, "Cannot find correct order of elements because of their cyclic references"},
    {IDS_EDIF_UNTERMINATED_STRING, "Unterminated string"},
    {IDS_EDIF_NET_RENAMED, "Net '{}' is connected to node '{}': another net already has its node name"},
    {IDS_EDIF_PART_WITHOUT_STATEMENT,
     "Part '{}' of type '{}' is written as an empty statement: that type has no statement form"},
};

// Leading decimal digits (with a sign) as a number; anything else, or a
// number out of range, 0.
int EdifLeadingInt(const std::string& text)
{
    // from_chars takes a minus sign but no plus, so a plus is stepped over first. "12ab" gives 12;
    // "ab", an empty text and "99999999999" give 0.
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    static_cast<void>(stop);
    return error == std::errc() ? value : 0;
}

}  // namespace

void RegisterEdifStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(EdifStrings); });
}

EdifDesign& CEdifCellList::Add(std::string name)
{
    // The index entry has to come first: it needs the size before the list grows, which is the new
    // cell's position, and the name before it is moved away. A repeated name still gets a cell of
    // its own.
    m_index.Add(name, m_cells.size());
    return m_cells.emplace_back(std::move(name));
}

EdifDesign* CEdifCellList::Find(const std::string& name)
{
    const long found = m_index.Find(name);
    return found < 0 ? nullptr : &m_cells[static_cast<std::size_t>(found)];
}

CEdifAnalyser::CEdifAnalyser(IInputDevice& device, IEdifImportContext& context)
    : m_context(context), m_device(device), m_scanner(device)
{
    // The texts must be registered before anything in the run loads one by its id.
    RegisterEdifStrings();
    m_scanner.SetErrorProcessor(&m_context.GetErrorProcessor());
    // The first token was scanned before the processor was attached; its
    // message goes out when it is accepted, so nothing is lost.
    m_system = m_context.GetParsedSystem();
}

CEdifAnalyser::~CEdifAnalyser()
{
    if (m_system)
        m_system->Release();
}

utils::Formatter CEdifAnalyser::ReportError(unsigned int id) { return ReportAt(id, m_scanner.GetPosition()); }

utils::Formatter CEdifAnalyser::ReportAt(unsigned int id, const TextPosition& position)
{
    // The formatter works on the string held by the processor, so arguments the caller chains on
    // are filled into the stored message itself.
    return utils::Formatter(&m_context.GetErrorProcessor().AddMessage(id, position));
}

void CEdifAnalyser::ReadSubForms(std::initializer_list<SubForm> forms)
{
    // The first entry with the keyword wins. A reader must leave the ")" of its own form: SkipList
    // stops there at once and ReadItems takes it. Had the reader taken it, SkipList would run on
    // over the sibling forms up to the parent's ")".
    ReadItems([this, forms](int keyword) {
        for (const SubForm& form : forms) {
            if (form.keyword == keyword) {
                form.read();
                break;
            }
        }
        // What a reader leaves of its form, or a form no reader takes.
        SkipList();
    });
}

std::string CEdifAnalyser::TakeToken(int kind)
{
    if (m_scanner.GetKind() != kind)
        return {};
    // Copied before Accept, which moves the scanner on to the next token.
    std::string text = m_scanner.GetTokenText();
    m_scanner.Accept(kind);
    return text;
}

void CEdifAnalyser::BeginRun()
{
    ReadMapping();
    if (!m_scanner.Accept(tkOpen) || !m_scanner.Accept(kwEdif) || !m_scanner.Accept(tkIdentifier))
        throw edif_error(utils::LoadStringResource(IDS_EDIF_INVALID_NETLIST));
}

void CEdifAnalyser::EndRun()
{
    // Tested before the ")" is accepted, so that a cut-short file is reported with the line where
    // it stops and not as a netlist without parts. The instance test relies on the readers calling
    // CountInstance.
    if (m_scanner.GetKind() == tkEnd) {
        std::string text = utils::LoadStringResource(IDS_EDIF_ENDS_EARLY);
        utils::Formatter(&text).Arg(m_scanner.GetPosition().line);
        throw edif_error(text);
    }
    m_scanner.Accept(tkClose);
    if (m_instances == 0)
        throw edif_error(utils::LoadStringResource(IDS_EDIF_NO_DESIGN));
}

void CEdifAnalyser::TellProgress()
{
    // At least 1, so an empty input does not divide by zero. Reading fills 0 to 50: position 300
    // of 1200 gives 12.
    const long long length = std::max(1, m_device.GetLength());
    Tell(static_cast<int>(m_device.GetPosition() * WritingStartsAt / length));
}

void CEdifAnalyser::TellWriting()
{
    const std::size_t items = std::max<std::size_t>(1, m_writeItems);
    // Updated statements are counted too, so the count may pass the estimate of three per part;
    // the cap keeps the result at 85 or below. With 4000 parts there are 12000 items, and 4096
    // done gives 50 + 11 = 61.
    const std::size_t done = std::min(m_writeDone, items);
    Tell(WritingStartsAt + static_cast<int>((CheckStartsAt - WritingStartsAt) * done / items));
}

void CEdifAnalyser::Tell(int percent)
{
    // Every cancel outside Beside ends the run here, by exception. Without a progress callback
    // nothing is told and the run cannot be cancelled.
    if (m_progress && !m_progress(percent))
        throw edif_error(utils::LoadStringResource(IDS_EDIF_INTERRUPTED));
}

template <class Result>
Result CEdifAnalyser::Beside(const std::function<Result()>& work, int percent)
{
    // With nobody to tell, the work runs directly on the calling thread.
    if (!m_progress)
        return work();
    std::packaged_task<Result()> task(work);
    std::future<Result> result = task.get_future();
    std::thread worker(std::move(task));
    bool goOn = true;
    try {
        goOn = m_progress(percent);
        // The callback stands before goOn so that it is still called after a cancel; one false
        // answer is remembered until the work ends, because the thread cannot be stopped midway.
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            goOn = m_progress(percent) && goOn;
    } catch (...) {
        // A std::thread destroyed while still joinable terminates the program, so it is joined
        // before the exception goes on. The join also keeps alive what the work captured by
        // reference.
        worker.join();
        throw;
    }
    worker.join();
    // An exception thrown by the work comes out here, on the calling thread, and then takes
    // precedence over a cancel.
    Result value = result.get();
    if (!goOn) {
        // What the work made is not wanted.
        if constexpr (std::is_pointer_v<Result>) {
            if (value)
                value->SafeDelete();
        }
        throw edif_error(utils::LoadStringResource(IDS_EDIF_INTERRUPTED));
    }
    return value;
}

void CEdifAnalyser::SkipList()
{
    // A loop with a depth count: a netlist may nest deeper than the stack.
    std::size_t depth = 0;
    // Entered inside a form. For the rest "a (b c) d)" the depth goes to 1 and back to 0, and the
    // last ")" is met at depth 0 and left for the caller. The end of the text also stops the loop,
    // at whatever depth.
    for (;;) {
        Tick();
        const int kind = m_scanner.GetKind();
        if (kind == tkOpen) {
            m_scanner.Accept(tkOpen);
            ++depth;
        } else if (kind == tkIdentifier || kind == tkText) {
            m_scanner.Accept(kind);
        } else if (kind == tkClose && depth > 0) {
            m_scanner.Accept(tkClose);
            --depth;
        } else {
            return;
        }
    }
}

void CEdifAnalyser::CheckVersion(int major, int minor, int release)
{
    m_scanner.Accept(kwEdifVersion);
    // Numbers that are absent stay 0, so "2" alone counts as 2 0 0.
    int read[3] = {0, 0, 0};
    for (int& number : read) {
        if (m_scanner.GetKind() != tkIdentifier)
            break;
        number = EdifLeadingInt(m_scanner.GetText());
        m_scanner.Accept(tkIdentifier);
    }
    SkipList();
    if (read[0] == major && read[1] == minor && read[2] == release)
        return;
    std::string& text = m_context.GetErrorProcessor().AddMessage(IDS_EDIF_VERSION_NOT_SUPPORTED,
                                                                 m_scanner.GetPosition());
    // The stored message is set to the raw text and each pass replaces the first "%i" left: 3, 0,
    // 0 become "EDIF version 3.0.0 not supported". The same text is then thrown, so it is both in
    // the message list and the reason the run ended.
    text = utils::LoadStringResource(IDS_EDIF_VERSION_NOT_SUPPORTED);
    for (const int number : read) {
        const std::size_t at = text.find("%i");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(number));
    }
    throw edif_error(text);
}

CProblemInfo* CEdifAnalyser::ParseProblemBeside(std::string text, const std::string& path)
{
    // Capturing the parameters by reference is sound because Beside returns only after the work
    // has ended. A non-null result belongs to the caller.
    return Beside<CProblemInfo*>(
        [&text, &path] { return ParseProblemText(std::move(text), path.c_str()); }, WritingStartsAt);
}

CSystemInfo* CEdifAnalyser::ParseSystemBeside(std::string text, const std::string& path)
{
    return Beside<CSystemInfo*>(
        [&text, &path] { return ParseSystemText(std::move(text), path.c_str(), nullptr); }, WritingStartsAt);
}

void CEdifAnalyser::Finish(utils::CTextFile& out, bool updatedInPlace)
{
    const bool asSubmodel = m_context.IsSubmodelDocument();
    const bool clean = m_system && m_system->GetErrorCount() == 0;
    // Gives a copy, so the worker threads never touch the buffer that this method goes on editing.
    const auto textOf = [&out] {
        return std::string(out.GetData() ? out.GetData() : "", static_cast<std::size_t>(out.GetLength()));
    };
    // The title is handled before the syntax check, so the check covers the inserted line as well.
    // It needs a document that is no submodel and whose own parse had no errors.
    if (!asSubmodel && clean && updatedInPlace) {
        // The positions are taken from the written text itself: the writer
        // keeps what stands before the statements, but a parse of the text
        // it wrote cannot be misplaced by anything it moved.
        const std::string path = m_context.GetDocumentPath();
        CProblemInfo* problem = Beside<CProblemInfo*>(
            [text = textOf(), path]() mutable { return ParseProblemText(std::move(text), path.c_str()); },
            CheckStartsAt);
        if (problem) {
            const TextPosition& title = problem->system->documentation;
            const int length = out.GetLength();
            // No title line yet: one is put in front of the system part, provided that position
            // lies within the text.
            if (!title.IsValid()) {
                const int at = problem->systemPart.from;
                if (at >= 0 && at <= length)
                    out.Insert(at, "*: " + m_title + "\r\n");
            } else if (title.from <= title.to && title.to <= length) {
                // A title the user wrote stays; an empty title line gets the netlist's.
                const std::string line = textOf().substr(static_cast<std::size_t>(title.from),
                                                         static_cast<std::size_t>(title.to - title.from));
                // "*:" followed by blanks counts as empty and is replaced; "*: Amplifier" is kept.
                if (utils::Trim(utils::StartsWith(line, "*:") ? line.substr(2) : line, " \t\r\n").empty())
                    out.Replace(title.from, title.to, "*: " + m_title);
            }
            problem->SafeDelete();
        }
    }
    IEdifErrorProcessor& processor = m_context.GetErrorProcessor();
    // Skipped once there are errors, since the text will not replace the document's anyway. The
    // progress told meanwhile is (85 + 100) / 2 = 92.
    if (processor.GetErrorCount() == 0) {
        const bool checked = Beside<bool>(
            [text = textOf(), path = m_context.GetDocumentPath(), asSubmodel]() mutable {
                CMemoryInputDevice device(std::move(text), path.c_str());
                return CheckSyntax(&device, asSubmodel);
            },
            (CheckStartsAt + 100) / 2);
        if (!checked)
            ReportError(IDS_EDIF_NOW_SYNTAX_ERRORS);
    }
    // The last point where a cancel is heard. It throws before m_outcome is set, so GetOutcome
    // then still shows an unfinished run.
    Tell(100);

    EdifImportOutcome outcome;
    outcome.finished = true;
    // Counted only now, so that a message from the syntax check is included.
    outcome.errors = processor.GetErrorCount();
    outcome.warnings = processor.GetWarningCount();
    if (outcome.errors > 0) {
        outcome.summary = utils::LoadStringResource(IDS_EDIF_SUMMARY_ERRORS);
        utils::Formatter(&outcome.summary).Arg(outcome.errors).Arg(outcome.warnings);
    } else if (outcome.warnings > 0) {
        outcome.summary = utils::LoadStringResource(IDS_EDIF_SUMMARY_WARNINGS);
        utils::Formatter(&outcome.summary).Arg(outcome.warnings);
    } else {
        outcome.summary = utils::LoadStringResource(IDS_EDIF_SUMMARY_DONE);
    }
    // Messages are fetched by index from 0: 2 errors and 1 warning give 3 lines, and the summary
    // makes 4.
    const int count = outcome.errors + outcome.warnings;
    outcome.lines.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i)
        outcome.lines.push_back(processor.GetMessageText(i));
    outcome.lines.push_back(outcome.summary);
    outcome.replaceText = outcome.errors == 0;
    // Filled even when there are errors; replaceText alone tells whether it is to be used.
    outcome.text = textOf();
    m_outcome = std::move(outcome);
}

// Takes ownership. To be called before BeginRun, which loads the table.
void CEdifAnalyser::SetPartTypeTable(std::unique_ptr<IPartTypeTable> table) { m_table = std::move(table); }

void CEdifAnalyser::ReadMapping()
{
    if (m_table)
        m_table->Read();
}

PartMapping CEdifAnalyser::ResolvePartType(const std::string& partType)
{
    // Without a table no type can be mapped, so the run ends with the same text as a cancel.
    if (!m_table)
        throw edif_error(utils::LoadStringResource(IDS_EDIF_INTERRUPTED));
    return m_table->Resolve(partType);
}

void CEdifAnalyser::EnsurePartSubmodel(diagram::PartInstance& part, const std::string& description,
                                       const std::string& folder, bool newSubmodel)
{
    if (m_table)
        m_table->EnsurePartSubmodel(part, description, folder, newSubmodel);
}

}  // namespace vexdesk::edif
