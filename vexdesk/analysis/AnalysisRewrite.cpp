/*
 * Turns the data of an analysis sheet into edits of the problem text. A public rewrite function
 * lists the commands it manages as a plan, and Rewrite either applies it to the block of an
 * existing RUN or, when the position is the command count, writes a new analysis. Commands whose
 * kind is not in the plan stay untouched. Two marks guide insertion: mark 0 takes the mode command
 * and what must precede it, mark 1 the rest up to the RUN. A false result means that an edit was
 * refused or the position did not fit, and edits recorded before that are not undone here.
 */
#include "vexdesk/analysis/AnalysisRewrite.h"

#include <algorithm>
#include <array>

#include "language/SectionCommands.h"
#include "language/Vocabulary.h"
#include "vexdesk/analysis/AnalysisWriters.h"
#include "vexdesk/text/StatementText.h"

namespace vexdesk {

namespace {

// One command kind that a rewrite writes, replaces or deletes.
struct Planned {
    // A command is matched to the first plan entry of its kind, so a plan should name a kind once.
    int kind;
    std::string text;           // empty: existing ones are deleted, none is written
    bool modeCommand = false;   // a missing one goes at mark 0
    bool keepExisting = false;  // left as written, never written new
};

// PRINT takes at least one item: without a selection no PRINT is written and
// an existing one goes, rather than a command that no longer reads back.
std::string PrintText(const std::vector<SymbolRef>& selection, int n, const SymbolNamer& name)
{
    return selection.empty() ? std::string() : WritePrintCommand(selection, n, name);
}

std::string Finished(const std::string& text)
{
    // The semicolon is added before wrapping so that it counts towards the line length. An empty
    // text would become a lone ";", which is why callers test for empty text first.
    return WrapStatementText(text + ";", 0);
}

TextSpan SpanOf(const CSectionCommand& command)
{
    return {command.position.from, command.position.to};
}

// As SkipBlanksAndComments, over the original text.
int SkipBlanksAndCommentsIn(std::string_view text, int position)
{
    // Goes to the end of the current line at most: blanks, a comment from ":" onwards, and one
    // line break. From the start of "  : note" plus a line break and "RUN" it stops at 9, on the
    // R. If another command follows on the same line, it stops there.
    const int length = static_cast<int>(text.size());
    while (position < length) {
        const char c = text[position];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++position;
        } else if (c == ':') {
            while (position < length && text[position] != '\n')
                ++position;
        } else {
            break;
        }
    }
    if (position < length && text[position] == '\n')
        ++position;
    return position;
}

bool DeleteCommand(CTextEdits& edits, const TextSpan& span)
{
    // The blanks, comment and line break after the command go with it, so no empty line is left
    // behind. A command that follows on the same line is kept.
    return edits.Erase(span.start, SkipBlanksAndCommentsIn(edits.Original(), span.end));
}

bool ValidCommand(const CProblemInfo& problem, int index)
{
    return index >= 0 && index < problem.GetCommandCount() && problem.commands[index] != nullptr;
}

// A TR written as ";" right after the section line has no page mode: it is
// left as written and stands for the block's mode command.
bool IsPlainTr(const CSectionCommand& command)
{
    return command.kind == ckTr && static_cast<const CTrCommand&>(command).mode == trPlain;
}

// The RUN before the analysis at the position (for a new one: the last RUN
// of the last TR section, where it goes) held its results.
bool ContinuesHoldSession(const CProblemInfo& problem, int position)
{
    // Looks at the command directly before the block: if the block starts at 2, that is command 1.
    // A block at the very start has none, and if a section line stands there the kind test below
    // answers false.
    int previous = -1;
    if (position >= problem.GetCommandCount()) {
        previous = problem.FindLastRunOfSection(ckSectionTr);
    } else {
        const int first = problem.FindRunBlockStart(position);
        previous = first > 0 ? first - 1 : -1;
    }
    if (!ValidCommand(problem, previous) || problem.commands[previous]->kind != ckRun)
        return false;
    for (const RunParameter* parameter : static_cast<const CRunCommand*>(problem.commands[previous])->parameters)
        if (parameter && parameter->index == HoldParameterIndex)
            return true;
    return false;
}

bool BlockHas(const CProblemInfo& problem, int position, int kind)
{
    // A new analysis has no block yet. For an existing one, a negative block start ends the loop
    // at once.
    if (position >= problem.GetCommandCount())
        return false;
    for (int i = problem.FindRunBlockStart(position); i >= 0 && i < position; ++i)
        if (problem.commands[i] && problem.commands[i]->kind == kind)
            return true;
    return false;
}

// Works on the commands between the start of the block and its RUN in three steps: replace or
// delete those present, add a RESET if one is wanted, and insert planned commands that were not
// met. A null runText leaves the RUN as written, with its parameters.
bool RewriteExisting(CTextEdits& edits, const CProblemInfo& problem, int run, std::vector<Planned>& plan,
                     const std::string* runText, bool reset)
{
    if (!ValidCommand(problem, run) || problem.commands[run]->kind != ckRun)
        return false;
    const int first = problem.FindRunBlockStart(run);
    const CSectionCommand& runCommand = *problem.commands[run];
    // Mark 0 stands before the first command of the block and mark 1 before the RUN. If the block
    // consists of the RUN alone, both are at the same place.
    edits.SetMark(0, problem.commands[first]->position.from, 0);
    edits.SetMark(1, runCommand.position.from, 0);
    if (runText && !edits.Replace(runCommand.position.from, runCommand.position.to, Finished(*runText)))
        return false;

    // A kept RESET stays where it was: SAVE or LOAD around it depend on its
    // place, so only a block without one gets a new RESET at its start.
    int keptReset = -1;
    if (reset)
        for (int i = first; i < run && keptReset < 0; ++i)
            if (problem.commands[i]->kind == ckReset)
                keptReset = i;
    std::vector<bool> met(plan.size(), false);
    // Goes backwards so that the command nearest the RUN, the one the loaders read for TR and
    // PRINT, receives the new text and earlier ones of its kind are deleted. With PRINT at 2 and 4
    // and the RUN at 5, command 4 is replaced and command 2 erased. RESET commands other than the
    // kept one go the same way when the plan names ckReset.
    for (int i = run - 1; i >= first; --i) {
        const CSectionCommand& command = *problem.commands[i];
        if (i == keptReset)
            continue;
        auto found = std::find_if(plan.begin(), plan.end(), [&](const Planned& p) { return p.kind == command.kind; });
        if (found == plan.end())
            continue;
        const std::size_t k = static_cast<std::size_t>(found - plan.begin());
        const bool firstMet = !met[k];
        // Marked before the test for commands that are left alone, so that a plain TR counts as
        // present and no second mode command is inserted below.
        met[k] = true;
        if (found->keepExisting || (found->modeCommand && IsPlainTr(command)))
            continue;
        const bool ok = firstMet && !found->text.empty()
                            ? edits.Replace(command.position.from, command.position.to, Finished(found->text))
                            : DeleteCommand(edits, SpanOf(command));
        if (!ok)
            return false;
    }
    if (reset && keptReset < 0 && !edits.Insert(problem.commands[first]->position.from, "RESET;\r\n"))
        return false;
    // What was not met in the block is added now. Entries with empty text have nothing to write,
    // and keepExisting entries are never created.
    for (std::size_t k = 0; k < plan.size(); ++k)
        if (!met[k] && !plan[k].keepExisting && !plan[k].text.empty())
            if (!edits.InsertAtMark(plan[k].modeCommand ? 0 : 1, Finished(plan[k].text) + "\r\n"))
                return false;
    return true;
}

bool WriteNew(CTextEdits& edits, const CProblemInfo& problem, int sectionKind, const std::vector<Planned>& plan,
              const std::string& runText, bool reset)
{
    // Must come first, because it sets the marks used by the insertions below and writes the
    // section line if that is needed.
    if (!EnsureAnalysisSection(edits, sectionKind, problem))
        return false;
    if (reset && !edits.InsertAtMark(0, "RESET;\r\n"))
        return false;
    // Mode commands go in a pass of their own at mark 0, ahead of the others at mark 1. A
    // nonlinear analysis with everything filled in is written as RESET, TR, PRINT, INIT, MODIFY
    // and RUN, and the RUN has to come last because it closes the block.
    for (const Planned& p : plan)
        if (p.modeCommand && !p.text.empty() && !edits.InsertAtMark(0, Finished(p.text) + "\r\n"))
            return false;
    for (const Planned& p : plan)
        if (!p.modeCommand && !p.keepExisting && !p.text.empty() &&
            !edits.InsertAtMark(1, Finished(p.text) + "\r\n"))
            return false;
    return edits.InsertAtMark(1, Finished(runText) + "\r\n");
}

bool Rewrite(CTextEdits& edits, int position, const CProblemInfo& problem, int sectionKind,
             std::vector<Planned> plan, const std::string* runText, bool reset)
{
    // Sheets without control data pass no RUN text, so a new analysis of theirs gets a bare RUN
    // while an existing RUN is kept as it is.
    if (position >= problem.GetCommandCount())
        return WriteNew(edits, problem, sectionKind, plan, runText ? *runText : std::string("RUN"), reset);
    return RewriteExisting(edits, problem, position, plan, runText, reset);
}

}  // namespace

bool EnsureAnalysisSection(CTextEdits& edits, int sectionKind, const CProblemInfo& problem)
{
    // The bounds also protect the lookup in SectionCommandNames below.
    if (sectionKind < ckSectionTr || sectionKind > ckSectionFre)
        return false;
    const int last = problem.FindLastRunOfSection(sectionKind);
    // Without such a section, a new one starts right after the system part, and both marks are set
    // there before its section line is inserted.
    if (last < 0) {
        const int end = problem.systemPart.to;
        edits.SetMark(0, end, 1);
        edits.SetMark(1, end, 1);
        return edits.InsertAtMark(0, std::string("*") + SectionCommandNames[sectionKind] + ";\r\n");
    }
    if (!ValidCommand(problem, last))
        return false;
    // The command found can be the section line itself instead of a RUN. In both cases the new
    // analysis goes after it.
    const CSectionCommand& command = *problem.commands[last];
    int end = command.position.to;
    if (IsSectionStart(command.kind)) {
        // A section start spans its keyword; its ";" follows.
        const std::string_view text = edits.Original();
        while (end < static_cast<int>(text.size()) && (text[end] == ' ' || text[end] == '\t'))
            ++end;
        if (end < static_cast<int>(text.size()) && text[end] == ';')
            ++end;
    }
    // Moves past the rest of the line, so that a trailing comment stays with its command and the
    // new text starts on the next line.
    const int position = SkipBlanksAndCommentsIn(edits.Original(), end);
    edits.SetMark(0, position, 1);
    edits.SetMark(1, position, 1);
    return true;
}

bool RewriteNonlinearAnalysis(CTextEdits& edits, int position, const CProblemInfo& problem,
                              const NonlinearSheetData& sheet)
{
    // The system is dereferenced without a test, so the problem must have one.
    const SymbolNamer name = MainSystemNamer(*problem.system);
    const NonlinearAnalysisData& page = sheet.analysis;
    const int points = page.equidistant ? static_cast<int>(page.equidistantPoints) : 0;
    // PRINT has to remain the second entry, because the HOLD case below reaches it as plan[1].
    // RESET is listed with empty text so that unwanted ones are deleted; writing one is controlled
    // by the reset argument of Rewrite.
    std::vector<Planned> plan = {
        {ckTr, WriteTrCommand(page, sheet.initialValuesMode), true},
        {ckPrint, PrintText(sheet.output, points, name)},
        {ckInit, sheet.initialValues.empty() ? std::string() : WriteInitCommand(sheet.initialValues, name)},
        // Without its page the sheet never saw the block's MODIFY.
        {ckModify, sheet.parameters.empty() ? std::string() : WriteModifyCommand(sheet.parameters, name), false,
         !sheet.parametersShown},
        {ckReset, std::string()},
    };
    // A block that continues a HOLD session cannot change the desired
    // variables: the solver ignores a PRINT there with a warning. One that
    // has none gets none.
    if (ContinuesHoldSession(problem, position) && !BlockHas(problem, position, ckPrint))
        plan[1].keepExisting = true;
    // The RUN text is always passed here, so control values and HOLD in an existing RUN are
    // replaced by those of the sheet.
    const std::string run = WriteRunCommand(&sheet.control, page.holdResults);
    return Rewrite(edits, position, problem, ckSectionTr, std::move(plan), &run,
                   sheet.initialValuesMode == ivClearLastSolution);
}

bool RewriteAcAnalysis(CTextEdits& edits, int position, const CProblemInfo& problem, const AcSheetData& sheet)
{
    const SymbolNamer name = MainSystemNamer(*problem.system);
    // The sheet has no initial-values and no control data: INIT and the
    // RUN's parameters and HOLD stay as written.
    std::vector<Planned> plan = {
        {ckFreq, WriteAcFreqCommand(sheet.scale), true},
        {ckPrint, PrintText(sheet.output, PrintPointsOf(sheet.scale.points), name)},
        {ckInit, std::string(), false, true},
    };
    return Rewrite(edits, position, problem, ckSectionAc, std::move(plan), nullptr, false);
}

bool RewriteOperatorFunctions(CTextEdits& edits, int position, const CProblemInfo& problem,
                              const OperatorFunctionsData& page)
{
    const SymbolNamer name = MainSystemNamer(*problem.system);
    // PRINT is not in this plan, so one found in the block stays. An empty list of initial states
    // deletes an INIT, in contrast to the AC sheet, which keeps it.
    std::vector<Planned> plan = {
        {ckTran, WriteTranCommand(page.transforms, name), true},
        {ckInit, page.initialStates.empty() ? std::string() : WriteInitCommand(page.initialStates, name)},
    };
    return Rewrite(edits, position, problem, ckSectionPz, std::move(plan), nullptr, false);
}

bool RewriteTimeResponses(CTextEdits& edits, int position, const CProblemInfo& problem,
                          const TimeResponsesData& page)
{
    // PRINT and SYMB come from the same writer, told apart by the point count, where -1 stands for
    // SYMB. If the writer returns an empty text, the command is deleted or not written.
    std::vector<Planned> plan = {
        {ckTime, WriteTimeCommand(page), true},
        {ckPrint, WriteResponseOutputCommand(page, PrintPointsOf(page.points))},
        {ckSymb, WriteResponseOutputCommand(page, -1)},
    };
    return Rewrite(edits, position, problem, ckSectionTra, std::move(plan), nullptr, false);
}

bool RewriteFrequencyCharacteristics(CTextEdits& edits, int position, const CProblemInfo& problem,
                                     const FrequencyCharacteristicsData& page)
{
    // The RUN is left alone and no RESET is requested; any in the block stays, since ckReset is
    // not in the plan.
    std::vector<Planned> plan = {
        {ckFreq, WriteCharacteristicsFreqCommand(page), true},
        {ckPrint, WriteCharacteristicsPrintCommand(page, PrintPointsOf(page.points))},
    };
    return Rewrite(edits, position, problem, ckSectionFre, std::move(plan), nullptr, false);
}

bool RewriteSemisymbolicGroup(CTextEdits& edits, const CProblemInfo& problem, const OperatorFunctionsData& functions,
                              const TimeResponsesData& responses, const FrequencyCharacteristicsData& characteristics)
{
    struct Target {
        int kind;
        long long position;
    };
    std::array<Target, 3> targets{};
    for (int kind = ckSectionPz; kind <= ckSectionFre; ++kind) {
        const int last = problem.FindLastRunOfSection(kind);
        // A missing section gets a position beyond any real command index, so the sort below puts
        // it first. With PZ at 5, FRE at 9 and TRA missing, the order is TRA, FRE, PZ.
        targets[kind - ckSectionPz] = {kind, last < 0 ? 1000000000LL + (kind - ckSectionPz) : last};
    }
    std::sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) { return a.position > b.position; });
    const int count = problem.GetCommandCount();
    for (const Target& target : targets) {
        // The position can also be that of a section line without a RUN, or the large number given
        // to a missing section. Both are then treated as a new analysis.
        const bool isRun = target.position < count && problem.commands[target.position]->kind == ckRun;
        const int position = isRun ? static_cast<int>(target.position) : count;
        bool ok = true;
        switch (target.kind) {
        case ckSectionPz:
            ok = RewriteOperatorFunctions(edits, position, problem, functions);
            break;
        case ckSectionTra:
            // An existing analysis is rewritten even with no outputs chosen, so that its old
            // output commands go. A new one is not created without outputs. The operator functions
            // above have no such condition and are always written.
            if (isRun || HasResponseOutputs(responses))
                ok = RewriteTimeResponses(edits, position, problem, responses);
            break;
        default:
            if (isRun || HasCharacteristicOutputs(characteristics))
                ok = RewriteFrequencyCharacteristics(edits, position, problem, characteristics);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool RewriteGroupOperatorFunctions(CTextEdits& edits, const CProblemInfo& problem,
                                   const OperatorFunctionsData& functions)
{
    const int count = problem.GetCommandCount();
    const int last = problem.FindLastRunOfSection(ckSectionPz);
    // As in the whole group, a section line without a RUN leads to a new analysis in that section.
    const bool isRun = last >= 0 && last < count && problem.commands[last]->kind == ckRun;
    return RewriteOperatorFunctions(edits, isRun ? last : count, problem, functions);
}

CarriedTrParts CarriedPartsOf(const CSectionCommand& trCommand, const CSystemInfo& system)
{
    CarriedTrParts parts;
    if (trCommand.kind != ckTr)
        return parts;
    const auto& tr = static_cast<const CTrCommand&>(trCommand);
    // Synthesis is taken for trFour alone and the second variable for the other modes alone, so
    // the two never occur together. A command of another kind yields empty parts.
    parts.synthesis = tr.mode == trFour && tr.synthesis;
    if (tr.secondVariable.ref.kind != skNone && tr.mode != trFour) {
        parts.secondName = system.GetSymbolName(tr.secondVariable.ref, true, "?");
        parts.secondCount = tr.secondPointCount.text;
        parts.secondFrom = tr.secondFrom.text;
        parts.secondTo = tr.secondTo.text;
    }
    return parts;
}

}  // namespace vexdesk

namespace vexdesk {

int PickAnalysis(const CProblemInfo& problem, int& kind, const AnalysisChooser& choose)
{
    const int count = problem.GetCommandCount();
    bool list = false;
    // This kind covers the sections from ckSectionPz to ckSectionFre. The list is offered if at
    // least one of them answers with the command count; otherwise the result is -2, which callers
    // can tell from the -1 of a refused choice.
    if (kind == 19) {
        for (int k = ckSectionPz; k <= ckSectionFre; ++k)
            list = list || problem.FindSingleRunOfSection(k) == count;
        if (!list)
            return -2;
    } else if (kind >= ckSectionTr && kind <= ckSectionFre) {
        // The answer has three meanings: negative sends the caller to a new analysis at the
        // command count, a smaller index is the one RUN to open, and the count itself means the
        // user must choose from the list.
        const int single = problem.FindSingleRunOfSection(kind);
        if (single < 0)
            return count;
        if (single < count)
            return single;
        list = true;
    } else {
        return -1;
    }
    int position = -1;
    int chosen = kind;
    // The choice goes into local variables, so kind keeps its value when the chooser is empty or
    // declines. It is changed just after an accepted choice.
    if (!choose || !choose(kind, position, chosen))
        return -1;
    kind = chosen;
    return position;
}

}  // namespace vexdesk
