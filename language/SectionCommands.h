#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/TextPosition.h"
#include "utils/PointerArray.h"

// Kind of a section start or command; the run controller dispatches on it.
enum CommandKind : int32_t {
    ckSectionTr = 0,   // section starts 0-4
    ckSectionAc = 1,
    ckSectionPz = 2,
    ckSectionTra = 3,
    ckSectionFre = 4,
    ckTr = 5,          // TR, DC, DCTR, FOUR
    ckOptimize = 6,
    ckPrint = 7,
    ckInit = 8,
    ckModify = 9,
    ckSave = 10,
    ckLoad = 11,
    ckReset = 12,
    ckRun = 13,
    ckAc = 14,         // never created by the parser
    ckTran = 15,
    ckTime = 16,
    ckSymb = 17,
    ckFreq = 18,
};
inline constexpr int CommandKindCount = 19;

constexpr bool IsSectionStart(int kind) { return kind >= ckSectionTr && kind <= ckSectionFre; }
// The keyword shown for a kind ("TR", "AC", ...); "" outside 0-18.
const char* GetCommandKeyword(int kind);
// The description of a kind from the message table; "" outside 0-18.
const char* GetCommandDescription(int kind);

// The lines a command's Describe takes from the item describers: for a
// reference, and for an offset inside a value, in the problem's system.
class ICommandDescriber {
public:
    virtual ~ICommandDescriber() = default;
    virtual std::string DescribeSymbol(const SymbolRef& ref) const = 0;
    virtual std::string DescribeValueAt(const SourceValue& value, int offset) const = 0;
};

// A section start, RESET, and the base of every command.
class CSectionCommand {
public:
    explicit CSectionCommand(CommandKind kind_, const TextPosition& position_ = {})
        : kind(kind_), position(position_) {}
    virtual ~CSectionCommand() = default;
    CSectionCommand(const CSectionCommand&) = delete;
    CSectionCommand& operator=(const CSectionCommand&) = delete;

    // The line shown for a text offset inside the command. Without a
    // describer, references and values under the offset get the base text.
    virtual std::string& Describe(std::string& out, int offset, const ICommandDescriber* describer,
                                  int index) const;

    CommandKind kind;
    TextPosition position;  // from the keyword (or section name) to the end of its last token

protected:
    // "beginning of the input data section {} ({})" or "command {} ({})".
    std::string& DescribeBase(std::string& out) const;
};

// Modes of CTrCommand.
enum TrMode : int32_t { trPlain = 0, trDc = 1, trTr = 2, trDcTr = 3, trDcSweep = 4, trFour = 5 };

class CTrCommand : public CSectionCommand {
public:
    explicit CTrCommand(const TextPosition& position_ = {});

    std::string& Describe(std::string& out, int offset, const ICommandDescriber* describer,
                          int index) const override;

    int32_t mode = trPlain;
    SourceValue firstFrom;
    SourceValue firstTo;
    SourceValue secondFrom;
    SourceValue secondTo;
    SourceValue fourValue;
    SourceValue fourSecondValue;
    SourceValue fourThirdValue;
    bool synthesis = false;  // "SYNTH"
    bool infinite = false;   // "INFINITE"
    PositionedRef sweptVariable{SymbolRef(skTime, 0), {}};
    PositionedRef secondVariable;  // kind -1 when none
    SourceValue secondPointCount;
};

class CPrintCommand : public CSectionCommand {
public:
    explicit CPrintCommand(const TextPosition& position_ = {}) : CSectionCommand(ckPrint, position_) {}

    std::string& Describe(std::string& out, int offset, const ICommandDescriber* describer,
                          int index) const override;

    SourceValue pointCount;  // the integer in parentheses; UnsetValue when none
    std::vector<PositionedRef> variables;
};

// One item of PRINT or SYMB in *TRA.
struct TraPrintItem {
    SymbolRef function;  // the operator function
    SymbolRef cascade;   // the operator function cascaded after "+"
    SymbolRef input;     // the input prefix
};

// PRINT (kind 7) or SYMB (kind 17) in *TRA.
class CTraPrintCommand : public CSectionCommand {
public:
    explicit CTraPrintCommand(CommandKind kind_, const TextPosition& position_ = {})
        : CSectionCommand(kind_, position_) {}

    SourceValue pointCount;
    std::vector<TraPrintItem> items;
};

class CListCommand : public CSectionCommand {
public:
    explicit CListCommand(CommandKind kind_, const TextPosition& position_ = {})
        : CSectionCommand(kind_, position_) {}

    std::string& Describe(std::string& out, int offset, const ICommandDescriber* describer,
                          int index) const override;

    SourceValueList values;
    SourceValue from;
    SourceValue to;
    int32_t mode = 0;
};

enum FreqMode : int32_t { fmNone = 0, fmLin = 1, fmRange = 2, fmLinRange = 3, fmList = 4 };

class CFreqCommand : public CListCommand {
public:
    explicit CFreqCommand(const TextPosition& position_ = {}) : CListCommand(ckFreq, position_) {}
};

enum TimeMode : int32_t { tmNone = 0, tmRange = 1, tmList = 2 };

class CTimeCommand : public CListCommand {
public:
    explicit CTimeCommand(const TextPosition& position_ = {}) : CListCommand(ckTime, position_) {}
};

class CTranCommand : public CSectionCommand {
public:
    explicit CTranCommand(const TextPosition& position_ = {}) : CSectionCommand(ckTran, position_) {}

    std::vector<SymbolRef> functions;  // kind 61
};

// SAVE (kind 10) or LOAD (kind 11).
class CFileTransferCommand : public CSectionCommand {
public:
    explicit CFileTransferCommand(CommandKind kind_, const TextPosition& position_ = {})
        : CSectionCommand(kind_, position_) {}

    std::string fileName;  // empty when none was written
};

// INIT (kind 8) or MODIFY (kind 9).
class CInitCommand : public CSectionCommand {
public:
    explicit CInitCommand(CommandKind kind_, const TextPosition& position_ = {})
        : CSectionCommand(kind_, position_) {}

    std::string& Describe(std::string& out, int offset, const ICommandDescriber* describer,
                          int index) const override;

    qor_utils::pointer_array<InitRecord> items;
};

// A computation-control parameter set by RUN.
struct RunParameter {
    int32_t index = -1;  // 0-18, EPS ... HOLD
    SourceValue value;
    TextPosition position;
};

class CRunCommand : public CSectionCommand {
public:
    explicit CRunCommand(const TextPosition& position_ = {}) : CSectionCommand(ckRun, position_) {}

    std::string& Describe(std::string& out, int offset, const ICommandDescriber* describer,
                          int index) const override;

    qor_utils::pointer_array<RunParameter> parameters;
    std::string comment;  // the first documentation line after the command
};

// A goal of an optimisation: argument, target and weight, and either a goal
// expression or a goal variable.
class IOptimValue {
public:
    virtual ~IOptimValue() = default;
    virtual std::string& GetName(std::string& out, const CSystemInfo* system) const = 0;
    virtual const SourceValue* GetGoalValue() const = 0;
    virtual const SymbolRef* GetGoalVariable() const = 0;

    SourceValue argument;
    SourceValue target;
    SourceValue weight;
};

class COptimValue : public IOptimValue {
public:
    // The text of the goal expression.
    std::string& GetName(std::string& out, const CSystemInfo* system) const override;
    const SourceValue* GetGoalValue() const override { return &goal; }
    const SymbolRef* GetGoalVariable() const override { return nullptr; }

    SourceValue goal;
};

class CAcOptimValue : public IOptimValue {
public:
    // The display name of the goal variable; "?" when it has none.
    std::string& GetName(std::string& out, const CSystemInfo* system) const override;
    const SourceValue* GetGoalValue() const override { return nullptr; }
    const SymbolRef* GetGoalVariable() const override { return &goalVariable; }

    SymbolRef goalVariable;
};

class IOptimCommand {
public:
    virtual ~IOptimCommand() = default;
    virtual IOptimValue* GetGoal(int i) = 0;  // null outside the list
    virtual const IOptimValue* GetGoal(int i) const = 0;
    virtual int GetGoalCount() const = 0;
};

// An optimised parameter with its scale (no expression when not written).
struct OptimParameter {
    SymbolRef parameter;
    SourceValue scale;
};

class COptimCommand : public CSectionCommand, public IOptimCommand {
public:
    explicit COptimCommand(const TextPosition& position_ = {}) : CSectionCommand(ckOptimize, position_) {}

    IOptimValue* GetGoal(int i) override;
    const IOptimValue* GetGoal(int i) const override;
    int GetGoalCount() const override { return static_cast<int>(goals.size()); }

    std::vector<OptimParameter> parameters;
    qor_utils::pointer_array<COptimValue> goals;
};

class CAcOptimCommand : public CSectionCommand, public IOptimCommand {
public:
    explicit CAcOptimCommand(const TextPosition& position_ = {})
        : CSectionCommand(ckOptimize, position_) {}

    IOptimValue* GetGoal(int i) override;
    const IOptimValue* GetGoal(int i) const override;
    int GetGoalCount() const override { return static_cast<int>(goals.size()); }

    std::vector<OptimParameter> parameters;
    qor_utils::pointer_array<CAcOptimValue> goals;
};
