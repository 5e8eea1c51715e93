#pragma once

#include <functional>
#include <string>

#include "language/ParseResults.h"
#include "vexdesk/analysis/AnalysisData.h"
#include "vexdesk/analysis/TextEdits.h"

// Rewriting one analysis (a run block: the commands up to and including a
// RUN) from the data of its sheet, as edits of the problem's text. Positions
// come from the parse of exactly that text. Every other command of the block
// and every other part of the text stays as written.

namespace vexdesk {

// The index of HOLD among the control parameters of a RUN.
inline constexpr int HoldParameterIndex = 18;

// Where a new analysis of a section kind (0-4) goes: marks 0 and 1, flag 1,
// after the last RUN of the last section of that kind, or behind a new
// section line before the closing statement.
bool EnsureAnalysisSection(CTextEdits& edits, int sectionKind, const CProblemInfo& problem);

// position: the RUN of an existing analysis, or the command count for a new
// one. False when an edit cannot be made; the edits are then unusable.
bool RewriteNonlinearAnalysis(CTextEdits& edits, int position, const CProblemInfo& problem,
                              const NonlinearSheetData& sheet);
bool RewriteAcAnalysis(CTextEdits& edits, int position, const CProblemInfo& problem, const AcSheetData& sheet);
bool RewriteOperatorFunctions(CTextEdits& edits, int position, const CProblemInfo& problem,
                              const OperatorFunctionsData& page);
bool RewriteTimeResponses(CTextEdits& edits, int position, const CProblemInfo& problem,
                          const TimeResponsesData& page);
bool RewriteFrequencyCharacteristics(CTextEdits& edits, int position, const CProblemInfo& problem,
                                     const FrequencyCharacteristicsData& page);

// The three semisymbolic kinds of one accepted group sheet, each rewritten
// at the last RUN of its last section, or made new (TRA and FRE only when
// they have something to print).
bool RewriteSemisymbolicGroup(CTextEdits& edits, const CProblemInfo& problem, const OperatorFunctionsData& functions,
                              const TimeResponsesData& responses, const FrequencyCharacteristicsData& characteristics);

// The group sheet's operator functions alone: the last RUN of the last PZ
// section is rewritten, or a new PZ analysis made; TRA and FRE stay as
// written (for a group sheet without their pages).
bool RewriteGroupOperatorFunctions(CTextEdits& edits, const CProblemInfo& problem,
                                   const OperatorFunctionsData& functions);

// The sheet's starting data taken from a parsed TR command: what no page
// shows (second stepped variable, SYNTH) rides along so a rewrite keeps it.
CarriedTrParts CarriedPartsOf(const CSectionCommand& trCommand, const CSystemInfo& system);

}  // namespace vexdesk

namespace vexdesk {

// The list of analyses as the user chooses from it: given the filter (-1
// all, 19 the semisymbolic kinds, 0-4 one kind), answers false on Cancel,
// else the chosen position and kind.
using AnalysisChooser = std::function<bool(int filter, int& position, int& kind)>;

// The analysis a command edits: a RUN position, the command count for a new
// analysis, -2 for the semisymbolic group, -1 when the user cancelled.
int PickAnalysis(const CProblemInfo& problem, int& kind, const AnalysisChooser& choose);

}  // namespace vexdesk
