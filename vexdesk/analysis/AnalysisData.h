#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "utils/StringHashMap.h"

struct TraPrintItem;

// What the analysis sheets hand to the command writers: plain data, filled by
// the pages and read by the writers and the rewrite, nothing else.

namespace vexdesk {

// Display name of a reference in the problem's "#main" system ("?" when it
// cannot be named).
using SymbolNamer = std::function<std::string(const SymbolRef&)>;
SymbolNamer MainSystemNamer(const CSystemInfo& system);

// Initial-values mode: how a run starts.
enum InitialValuesMode : int { ivClearLastSolution = 0, ivKeepLastSolution = 1, ivQuiescentPoint = 2 };

// One INIT or MODIFY item: the variable or parameter and its value text.
struct InitialValueEntry {
    SymbolRef variable;
    SourceValue value;
};

// A second stepped variable (name, point count, range) and SYNTH: no page
// shows them, the rewrite carries them from the parsed command.
struct CarriedTrParts {
    std::string secondName;
    std::string secondCount;
    std::string secondFrom;
    std::string secondTo;
    bool synthesis = false;
};

enum NonlinearMode : int { nmTransient = 0, nmStatic = 1, nmFourier = 2 };

struct NonlinearAnalysisData {
    int mode = nmTransient;
    SourceValue timeFrom;
    SourceValue timeTo;
    bool infinite = false;
    bool holdResults = false;
    bool sweeping = false;
    std::string sweptName;
    SourceValue sweptFrom;
    SourceValue sweptTo;
    SourceValue period;
    double harmonics = 10;
    double samples = 128;
    bool equidistant = false;
    double equidistantPoints = 0;
    CarriedTrParts carried;
};

struct NonlinearSheetData {
    NonlinearAnalysisData analysis;
    std::vector<SymbolRef> output;                 // desired variables
    int initialValuesMode = ivKeepLastSolution;
    std::vector<InitialValueEntry> initialValues;  // INIT
    bool parametersShown = false;                  // the system-parameters page
    std::vector<InitialValueEntry> parameters;     // MODIFY
    std::vector<IndexedValue> control;             // RUN parameters by number
};

// The frequency page of the numerical frequency analysis.
struct AcScaleData {
    int mode = 0;  // 0 range, 1 list
    int linear = 0;
    SourceValue from;
    SourceValue to;
    std::string list;
    double points = 501;
};

struct AcSheetData {
    AcScaleData scale;
    std::vector<SymbolRef> output;
};

// A response transform of the operator-functions page.
struct TransformRecord {
    std::string name;
    SymbolRef reference;  // kind -1 or 73: given by response and source
    std::string response;
    std::string source;
    bool coef = false;
};

struct OperatorFunctionsData {
    std::vector<TransformRecord> transforms;
    std::vector<InitialValueEntry> initialStates;
};

// A time-domain response: of a transfer function to a unit impulse or step,
// of an initial-state transform, or their sum.
struct TimeResponse {
    TimeResponse(bool numerical_ = false, bool semisymbolic_ = false)
        : numerical(numerical_), semisymbolic(semisymbolic_) {}

    bool numerical = false;     // PRINT
    bool semisymbolic = false;  // SYMB
    std::string transferFunction;
    std::string initialStateTransform;
    // Which of the transforms page's records the names are, -1 when not
    // known: a name the user typed twice there still tells them apart.
    int transferFunctionId = -1;
    int initialStateTransformId = -1;
    // 58 unit impulse, 59 unit step, 37 the BT block that prefixes the item,
    // -1 not set.
    SymbolRef excitation{skNone, -1};

    // The same excitation and both names equal ignoring case.
    bool SameAs(const TimeResponse& other) const;
    // An item of a TRA PRINT or SYMB command, both flags clear.
    static TimeResponse FromOutputItem(const TraPrintItem& item, const CSystemInfo& system);
};

struct TimeResponsesData {
    int timeCode = 0;  // 0 none, 1 user interval, 2 list
    SourceValue from;
    SourceValue to;
    std::string list;
    double points = 501;
    std::vector<TimeResponse> responses;
    std::vector<std::string> rows;  // first-column texts, in the order of responses
};

struct FrequencyCharacteristicsData {
    int mode = 0;  // 0 range, 1 list
    int userRange = 0;
    int scale = 1;  // 0 linear
    SourceValue from;
    SourceValue to;
    std::string list;
    double points = 501;
    std::vector<std::string> rows;     // the transfer-function list
    utils::StringHashMap<int> forms;   // row name (any case) -> form bits 0-7
};

bool HasResponseOutputs(const TimeResponsesData& page);
bool HasCharacteristicOutputs(const FrequencyCharacteristicsData& page);

// The number of points that PRINT states: 0 for the default 501.
int PrintPointsOf(double points);

}  // namespace vexdesk
