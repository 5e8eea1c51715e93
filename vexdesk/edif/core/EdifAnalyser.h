#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagram/PartInstance.h"
#include "vexdesk/edif/core/EdifDesign.h"
#include "vexdesk/edif/core/EdifScanner.h"
#include "vexdesk/edif/core/ImportContext.h"

class CProblemInfo;
class CSystemInfo;
class IInputDevice;

namespace vexdesk::edif {

// How an import run ended, for the command that started it.
struct EdifImportOutcome {
    // The run reached its end: lines are the message list to show. False
    // when an error ended it before; error is then that error's text and
    // nothing else of the outcome is set.
    bool finished = false;
    // No errors: the document's whole text is to become text (one undo step).
    bool replaceText = false;
    std::string text;
    // Every message's text in the order added, then the summary line.
    std::vector<std::string> lines;
    std::string summary;
    int errors = 0;
    int warnings = 0;
    std::string error;
};

// Told now and then through a run with how far it has come (0 to 100): the
// reading of the netlist takes the first half, the ordering and writing of
// the statements the next part and the check of the written text the rest.
// False stops the run with "Interrupted on user's request"; the document is
// then left as it was.
using ImportProgress = std::function<bool(int percent)>;

// The part-type mapping table of an import run (COrcadMapping over
// "OrcadToMorvex.ini"), to which the analyser forwards.
class IPartTypeTable {
public:
    virtual ~IPartTypeTable() = default;
    // Loads the table.
    virtual void Read() = 0;
    // The mapping of the part type, asking the user for one the table lacks
    // and appending the answer; raises when the user refuses.
    virtual PartMapping Resolve(const std::string& partType) = 0;
    // The submodel of an "@" part: written when new, else found and checked;
    // orders the part's pins by its poles.
    virtual void EnsurePartSubmodel(diagram::PartInstance& part, const std::string& description,
                                    const std::string& folder, bool newSubmodel) = 0;
};

// Netlist cells in reading order, found by name ignoring case (the first of
// equal names). Their addresses stay while the list grows.
class CEdifCellList {
public:
    EdifDesign& Add(std::string name);
    EdifDesign* Find(const std::string& name);
    std::deque<EdifDesign>& Cells() { return m_cells; }
    std::size_t Size() const { return m_cells.size(); }

private:
    std::deque<EdifDesign> m_cells;
    CNoCaseFirstIndex m_index;
};

// Raised to end an import; the text is shown to the user.
class edif_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of the EDIF readers: the scanner, list skipping, the version check,
// messages at the current token and the state one import run shares.
class CEdifAnalyser : public diagram::IPartImporter {
public:
    // Takes the document's parsed system from the context (released at the end).
    CEdifAnalyser(IInputDevice& device, IEdifImportContext& context);
    ~CEdifAnalyser() override;
    CEdifAnalyser(const CEdifAnalyser&) = delete;
    CEdifAnalyser& operator=(const CEdifAnalyser&) = delete;

    // Message id at the current token.
    utils::Formatter ReportError(unsigned int id) override;
    // A message at a given position (a statement of the text being updated).
    utils::Formatter ReportAt(unsigned int id, const TextPosition& position);
    // The whole import; raises edif_error to end it.
    virtual void Run() = 0;

    // The common end of a run over the written text: the title line (when
    // the writer updated the text in place), the syntax check, the summary
    // and the outcome (GetOutcome).
    void Finish(utils::CTextFile& out, bool updatedInPlace);
    const EdifImportOutcome& GetOutcome() const { return m_outcome; }

    // The items of the current form, after its fixed items: each "(" form
    // goes to dispatch with its keyword (CurrentKeyword) and the ")" that
    // closes it is taken; a stray identifier or text is skipped alone, so
    // the forms after it are still read. Stops at the form's ")",
    // which is left, or at the end.
    template <class Dispatch>
    void ReadItems(Dispatch&& dispatch)
    {
        for (;;) {
            const int kind = m_scanner.GetKind();
            if (kind == tkClose || kind == tkEnd)
                return;
            Tick();
            if (!m_scanner.Accept(tkOpen)) {
                m_scanner.Accept(kind);
                continue;
            }
            dispatch(m_scanner.CurrentKeyword());
            m_scanner.Accept(tkClose);
        }
    }
    // The reader of a sub-form, entered on its keyword.
    struct SubForm {
        int keyword;
        std::function<void()> read;
    };
    // ReadItems with the sub-forms of the listed keywords read by their
    // readers (what a reader leaves of its form is skipped) and every other
    // form skipped.
    void ReadSubForms(std::initializer_list<SubForm> forms);

    // The current token's text when it is of the kind (taken), else empty.
    std::string TakeToken(int kind);
    std::string TakeIdentifier() { return TakeToken(tkIdentifier); }
    std::string TakeText() { return TakeToken(tkText); }
    // The start of both readers: the mapping table read, then "(", EDIF and
    // the design's name, else the error that the netlist is invalid.
    void BeginRun();

    // The ")" that closes the EDIF form, after its items: raises when the
    // text ends before it (a netlist cut short) or when no instance was
    // read (nothing to import: the text's elements would all go).
    void EndRun();
    // An instance form was read.
    void CountInstance() { ++m_instances; }
    void SetProgress(ImportProgress progress) { m_progress = std::move(progress); }
    // One more item read: every few thousand the progress is told.
    void Tick()
    {
        if (m_progress && (++m_ticks & 0xFFF) == 0)
            TellProgress();
    }
    // Once the netlist is read: the statements of about this many parts are
    // to be ordered (two passes) and written.
    void BeginWriting(std::size_t parts) { m_writeItems = 3 * parts; }
    // One part ordered or written, or a statement of the text updated.
    void TickWriting()
    {
        if (m_progress && (++m_writeDone & 0xFFF) == 0)
            TellWriting();
    }

    // Skips items up to the ")" closing the current list, which is left.
    void SkipList();
    // Reads an EDIFVERSION form; raises when the version differs.
    void CheckVersion(int major, int minor, int release);

    // Forwarded to the table set by SetPartTypeTable: without one nothing is
    // read, every part type is refused and submodels are not checked.
    void SetPartTypeTable(std::unique_ptr<IPartTypeTable> table);
    void ReadMapping();
    PartMapping ResolvePartType(const std::string& partType);
    void EnsurePartSubmodel(diagram::PartInstance& part, const std::string& description, const std::string& folder,
                            bool newSubmodel) override;

    EdifScanner& Scanner() { return m_scanner; }
    IEdifImportContext& Context() { return m_context; }
    // Null when the document has no parse.
    CSystemInfo* GetSystem() const { return m_system; }
    CEdifCellList& Cells() { return m_cells; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }

    // A parse of a text for the writer, on a thread of its own while the
    // progress is told (see Beside); null when the text does not parse.
    CProblemInfo* ParseProblemBeside(std::string text, const std::string& path);
    CSystemInfo* ParseSystemBeside(std::string text, const std::string& path);

    // The progress at each share of a run, in percent.
    static constexpr int WritingStartsAt = 50;
    static constexpr int CheckStartsAt = 85;

private:
    void TellProgress();
    void TellWriting();
    void Tell(int percent);
    // The work on a thread of its own while the progress is told the
    // percent every few milliseconds, so that the window keeps answering. The
    // work must touch nothing the run shares; a Cancel is heard when it ends.
    template <class Result>
    Result Beside(const std::function<Result()>& work, int percent);

    IEdifImportContext& m_context;
    IInputDevice& m_device;
    EdifScanner m_scanner;
    CEdifCellList m_cells;
    CSystemInfo* m_system = nullptr;
    std::unique_ptr<IPartTypeTable> m_table;
    std::string m_title;
    EdifImportOutcome m_outcome;
    long long m_instances = 0;
    ImportProgress m_progress;
    unsigned m_ticks = 0;
    std::size_t m_writeItems = 0;
    std::size_t m_writeDone = 0;
};

// Message ids of the reader base.
inline constexpr unsigned int IDS_EDIF_VERSION_NOT_SUPPORTED = 3113;
inline constexpr unsigned int IDS_EDIF_INTERRUPTED = 3148;
inline constexpr unsigned int IDS_EDIF_CONVERSION_FAILED = 3067;
inline constexpr unsigned int IDS_EDIF_INVALID_NETLIST = 3068;
inline constexpr unsigned int IDS_EDIF_SUMMARY_ERRORS = 3072;
inline constexpr unsigned int IDS_EDIF_SUMMARY_DONE = 3073;
inline constexpr unsigned int IDS_EDIF_SUMMARY_WARNINGS = 3074;
inline constexpr unsigned int IDS_EDIF_NO_LIBRARY = 3268;
inline constexpr unsigned int IDS_EDIF_UNDEFINED_SYMBOL = 3269;
inline constexpr unsigned int IDS_EDIF_NO_VALUES = 3270;
inline constexpr unsigned int IDS_EDIF_NOT_ANNOTATED = 3272;
inline constexpr unsigned int IDS_EDIF_NOW_SYNTAX_ERRORS = 3279;
inline constexpr unsigned int IDS_EDIF_IDENTIFIER_EXPECTED = 3281;
inline constexpr unsigned int IDS_EDIF_ENDS_EARLY = 3303;
inline constexpr unsigned int IDS_EDIF_NO_DESIGN = 3304;
// Registers the texts of the import's own messages (idempotent).
void RegisterEdifStrings();

}  // namespace vexdesk::edif
