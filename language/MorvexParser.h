#pragma once

#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "language/ErrorProcessor.h"
#include "language/ExpressionCode.h"
#include "language/InputDevice.h"
#include "language/ParseResults.h"
#include "language/Scanner.h"
#include "language/TextPosition.h"
#include "utils/StringUtils.h"

// Recursive-descent parser of the modelling language: one object parses one
// text into one result. The class is spread over several sources: the core
// (scanner, reporting, deferred values) in MorvexParser.cpp, expressions in
// ParserExpressions.cpp, names in ParserNames.cpp; the entry points and the
// statement and section grammars add their own Parser*.cpp files.
//
// Values are compiled in one of two modes. Without a resolver (the first pass
// over a system body) an expression is only checked, its text and position
// are kept and the value is deferred; CompileDeferredValues later parses each
// deferred value again from its own text with names resolved against the
// system and positions moved back into the file. With a resolver (values
// after the system body, catalogues, single values) the code is generated at
// once.
class CMorvexParser {
public:
    // Reference offset at which every declared item is visible.
    static constexpr int AllVisible = INT_MAX;
    // Submodels read one inside another on one thread: local submodels and
    // those the host parses for an instance. Each level takes stack, so one
    // nested deeper is refused, as an expression nested too deep is; a text
    // nested up to the limit parses on a 1 MB stack.
    static constexpr int MaxSubmodelNesting = 256;

    // Owns a scanner over the device; the device must outlive the parser.
    explicit CMorvexParser(IInputDevice* device);
    // Borrows another parser's scanner (a local submodel read in place).
    explicit CMorvexParser(CScanner& scanner);
    virtual ~CMorvexParser();
    CMorvexParser(const CMorvexParser&) = delete;
    CMorvexParser& operator=(const CMorvexParser&) = delete;

    CScanner& GetScanner() const { return *m_scanner; }
    IInputDevice* GetDevice() const { return m_scanner->GetDevice(); }

    // The result being built; not owned.
    CProblemInfo* GetProblem() const { return m_problem; }
    CSystemInfo* GetSystem() const { return m_system; }
    void SetProblem(CProblemInfo* problem) { m_problem = problem; }
    void SetSystem(CSystemInfo* system) { m_system = system; }

    // Names are resolved and code generated against resolver; messages about
    // names go to errors (null: none). A null resolver selects deferral.
    void SetResolver(CSystemInfo* resolver, IMorvexErrorProcessor* errors);
    CSystemInfo* GetResolver() const { return m_resolver; }

    // ---- Reporting ----------------------------------------------------------
    // Through the scanner's error processor while the scanner's reporting flag
    // is set; a fatal code clears the flag. The formatter fills the stored
    // text's "{}" and is empty when nothing was reported.
    utils::Formatter ReportAt(MessageCode code, const TextPosition& position);
    utils::Formatter ReportAtToken(MessageCode code);

    // ---- Expressions --------------------------------------------------------
    // One expression at the current token into target.
    void ParseExpressionValue(SourceValue& target);
    // Comma-separated expressions, each into a new value appended to target.
    void ParseValueList(SourceValueList& target);
    // An optional sign and a numeric constant; false when no number follows.
    bool ParseNumber(SourceValue& target, bool integerRequired, bool enterConstant);
    // Folded value of the code rooted at root in the code system.
    double EvaluateConstant(int root, bool substituteDefinitions) const;

    // ---- Deferred values (second pass) --------------------------------------
    std::size_t GetDeferredCount() const { return m_deferred.size(); }
    // Forgets the values deferred after the first count ones (a dropped
    // statement leaves nothing behind). Values must stay alive until they are
    // compiled or dropped.
    void DropDeferredValues(std::size_t count);
    // Compiles every deferred value in the order written, against the system,
    // reporting name messages into it; empties the list. The caller enables
    // reporting and detaches this scanner's error processor beforehand.
    void CompileDeferredValues();
    // Parses value.text again as one expression against the system: its code,
    // flags and folded value are set, its text and position kept; positions in
    // its messages are file positions (value.position is where the text
    // starts).
    void CompileDeferredValue(SourceValue& value);

    // ---- Names --------------------------------------------------------------
    // The current identifier resolved as a variable with every item visible;
    // messages at the token through the scanner's error processor when
    // reporting is asked for. The token is not consumed.
    SymbolRef ResolveTokenIdentifier(bool reporting);

    // ---- Entry points and grammars (defined in their own sources) -----------
    CProblemInfo* ParseProblem();
    CSystemInfo* ParseSystem(const char* expectedName);
    void ParseStatements();

protected:
    const ScanToken& Current() const { return m_scanner->Current(); }

    // The system that receives generated code: the resolver when set, else
    // the system being built.
    CSystemInfo* CodeSystem() const { return m_resolver ? m_resolver : m_system; }
    bool IsGeneratingCode() const { return m_resolver != nullptr; }

    // A position found in the text being read, as a position in the file.
    TextPosition ToFilePosition(const TextPosition& position) const;
    // File offset of a reference at a token position, for the order rule.
    int ReferenceOffset(const TextPosition& position) const;
    // From the start of a construct to the end of the last accepted token.
    TextPosition RangeFrom(const TextPosition& start) const;
    std::string CopySource(const TextPosition& range) const;

    // Name messages (resolution, argument counts, context): through the
    // resolution error processor at file positions, while reporting is on.
    utils::Formatter ReportResolution(MessageCode code, const TextPosition& position);
    IMorvexErrorProcessor* ResolutionErrors() const;

    // Grammar levels; each answers the root node of what it parsed, -1 when
    // it generated none.
    int ParseExpression();
    int ParseLogical();
    int ParseRelation();
    int ParseSum();
    int ParseTerm();
    int ParsePower();
    int ParsePrimary();
    int ParseOperand();
    int ParseFunctionCall();
    int ParseVariableLeaf(bool checkContext);
    // Whether the current '*' starts the next analysis section or "*END"
    // rather than multiplying (see ParseTerm).
    bool IsSectionStartAhead() const;

    int AppendNode(const SymbolRef& node);
    int AppendConstant(double value);
    int AppendBinary(int op, int left, int right);

    CScanner* m_scanner;
    std::unique_ptr<CScanner> m_ownedScanner;
    CProblemInfo* m_problem = nullptr;
    CSystemInfo* m_system = nullptr;
    // Accumulated flags of the expression being parsed.
    bool m_isConstant = true;
    bool m_isNumeric = true;
    bool m_isSimple = true;
    // Expressions being parsed, one per open parenthesis or call plus the
    // outermost; a parenthesis or call nested deeper than MaxExpressionDepth
    // is refused instead of overflowing the stack.
    static constexpr int MaxExpressionDepth = 1000;
    int m_expressionDepth = 0;
    // Offset of the token where an operand was last found missing.
    int m_missingOperandAt = -1;
    IMorvexErrorProcessor* m_resolveErrors = nullptr;
    CSystemInfo* m_resolver = nullptr;
    // Set while re-reading a deferred value: its position is kept and the
    // positions of its text are shifted by m_basePosition.
    bool m_keepPosition = false;
    std::vector<SourceValue*> m_deferred;
    // Where the text being re-read starts in the file; the default lies beyond
    // any text.
    TextPosition m_basePosition{67108864, 0, 1, 0};
    // Shared by the parsers of one result (the second pass uses one per value).
    std::shared_ptr<CConstantPool> m_constantPool = std::make_shared<CConstantPool>();

    // --- entry points and external files ---
public:
    // Takes the command: appends it to the problem when the scanner's
    // reporting flag is still set (no fatal message in its text), otherwise
    // deletes it. Answers whether it was appended.
    bool AddCommand(CSectionCommand* command);
    // The whole device as an external function file (TAB or TAB3D data), at
    // reference count 0.
    CFunctionInfo* ParseFunctionSpecification(const std::string& name);
    // The whole device as a component catalogue, at reference count 0.
    CCatalog* ParseCatalog(const std::string& name);

protected:
    void ParseListStatement();
    void ParseItemDescriptions();
    // One "[" number { "," number } "]" row; its numbers go to row.
    void ParseFunctionRow(std::vector<double>& row);
    // One component up to its ';'; appended when free of fatal messages.
    void ParseCatalogComponent(CCatalog& catalog, CSystemInfo& scratch);
    // --- end entry points and external files ---

    // --- analysis section grammar ---
public:
    // One analysis section at its keyword (its '*' accepted): the section
    // start and the commands up to the next '*' or the end of the text.
    // sectionKeyword is KwTr, KwAc, KwPz, KwTra or KwFre; others read nothing.
    // Needs the problem and its system set; names resolve against the system.
    void ParseSectionByKeyword(int sectionKeyword);
    void ParseTrSection();
    void ParseAcSection();
    void ParsePzSection();
    void ParseTraSection();
    void ParseFreSection();

protected:
    // The section keyword, ';' and the section start; false without a problem.
    bool BeginAnalysisSection(int sectionKeyword, int sectionKind);
    void ParseSectionCommands(int sectionKind);
    // False when the keyword is no command of the section.
    bool ParseSectionCommand(int sectionKind, int keyword);
    // Requires the ';', sets the command's position from start and appends
    // it when its text held no syntax error (else deletes it).
    bool EndAnalysisCommand(CSectionCommand* command, const TextPosition& start, std::string* comment = nullptr);
    IMorvexErrorProcessor* AnalysisErrors() const;
    void ConsumeToken();
    bool IsVariableToken() const;
    bool IsSignedNumberStart() const;
    // value [","] value; 16 when both are numbers and from >= to.
    void ParseAnalysisRange(SourceValue& from, SourceValue& to);
    // [ "(" integer ")" ]
    void ParseOptionalPointCount(SourceValue& count);
    // Whether a second sweep (variable "(" ...) follows the first range.
    bool StartsSecondSweep() const;
    // variable "(" integer ")" range after the first range of TR, DCTR and DC.
    void ParseSecondSweep(PositionedRef& variable, SourceValue& pointCount, SourceValue& from, SourceValue& to,
                          bool timeOnly);
    bool CheckSweptVariable(const SymbolRef& ref, const TextPosition& position, bool timeOnly);
    void ParseTrModeCommand(int mode);
    void ParseDcCommand();
    void ParseFourCommand();
    void ParseTrPrintCommand();
    void ParseAcPrintCommand();
    void ParseFrePrintCommand();
    // PRINT of AC quantities (*AC) or of operator functions (*FRE).
    void ParsePrintCommand(bool operatorFunctions);
    void ParseTraPrintCommand(int commandKind);
    void ParseInitCommand(int sectionKind);
    void ParseModifyCommand();
    void ParseFileTransferCommand(int commandKind);
    void ParseResetCommand();
    void ParseRunCommand();
    void ParseOptimizeCommand(int sectionKind);
    void ParseFreqCommand(int sectionKind);
    void ParseTimeCommand();
    void ParseTranCommand();
    // The current identifier as an AC quantity checked as *AC PRINT does;
    // appendable answers whether it may be listed.
    SymbolRef ParseAcQuantity(bool& appendable);
    // parameter [ "(" scale ")" ] of OPTIMIZE.
    void ParseOptimParameter(SymbolRef& parameter, SourceValue& scale);
    // "(" argument ")" "=" target [ "(" weight ")" ] of a goal.
    void ParseGoalTail(SourceValue& argument, SourceValue& target, SourceValue& weight);
    // The expression of a *TR goal, ending before the argument's "(" even
    // when a name stands right before it.
    void ParseGoalValue(SourceValue& goal);
    // --- end analysis section grammar ---

    // --- system section grammar ---
    // ParseSystem and ParseStatements (declared above) are defined with this
    // block: ParseStatements reads a system body up to '*', "EO@" or the end
    // of the text and then compiles its deferred values (second pass).
protected:
    // What a statement may leave behind: nodes declared by use, usage bits
    // added to nodes and poles, deferred values. A dropped statement is
    // rolled back to its mark.
    struct StatementMark {
        std::size_t nodes = 0;
        std::size_t usageLog = 0;
        std::size_t deferred = 0;
    };
    struct UsageChange {
        NodeRecord* record;
        int32_t usage;  // before the change
    };

    StatementMark MarkStatement() const;
    void RollBackStatement(const StatementMark& mark);
    // Whether the statement may be stored (no fatal message in it and ';'
    // current); the ';' is then required.
    bool FinishStatement();
    void AppendDeclaration(int kind, std::size_t index);
    // Stores a kept statement's record in list, declared as kind, its range
    // running from start.
    template <class Record>
    void StoreDeclaration(std::unique_ptr<Record> record, const TextPosition& start,
                          qor_utils::pointer_array<Record>& list, int kind)
    {
        record->position = RangeFrom(start);
        list.push_back(record.release());
        AppendDeclaration(kind, list.size() - 1);
    }
    // Stores the record when FinishStatement allows it, else rolls the
    // statement back to mark; whether it was stored.
    template <class Record>
    bool FinishDeclaration(const StatementMark& mark, std::unique_ptr<Record> record, const TextPosition& start,
                           qor_utils::pointer_array<Record>& list, int kind)
    {
        if (!FinishStatement()) {
            RollBackStatement(mark);
            return false;
        }
        StoreDeclaration(std::move(record), start, list, kind);
        return true;
    }

    void ParseSubmodelHeader();
    void ParseLocalSubmodel();
    void ParseBodyStatement();
    void ParseTypedStatement();
    // An element, coupling or block named name whose type is typeText, the
    // current token standing after the name (and the explicit type).
    void ParseItemOfType(const TextPosition& start, const std::string& name, const std::string& typeText,
                         bool byPrefix);
    void BuildSeriesRelation();

    bool IsNodeToken() const;
    // The node at the current identifier or number, declared by use; usage
    // bits go to a node or pole of this system. Consumes the token.
    PositionedRef ParseNodeReference(int32_t usage, bool interfaceMode);

    void ParseElement(const TextPosition& start, const std::string& name, int type);
    void ParseCoupling(const TextPosition& start, const std::string& name, int type);
    void ParseInductor(PositionedRef& inductor);
    void ParseBlock(const TextPosition& start, const std::string& name, int type);
    void ParseTransferBlock(const TextPosition& start, const std::string& name);
    // A POLY or ROOT user function named by the current identifier.
    void ParsePolynomialReference(PositionedRef& target);
    void ParseTimedBlock(const TextPosition& start, const std::string& name, int type);
    // An identifier standing for the keyword word (88 when it is another one).
    bool AcceptWordKeyword(const char* word, bool reportMissing);
    void ParseImplicitEquation();
    void ParseDefinition();
    void ParseUserFunction();
    void ParseFunctionFile(FunctionRecord& function, bool& dataFromFile);
    // "[" value { "," value } "]" into new values (owned by the caller).
    void ParseValueRow(std::vector<SourceValue*>& row);
    void ParseEvents();
    void ParseIntervals();
    // keyword item { "," item } ";" where an item starts with its name and
    // readItem reads the rest into its record (defined with its users).
    template <class Record, class ReadItem>
    void ParseNamedItems(int keyword, qor_utils::pointer_array<Record>& list, int kind, ReadItem readItem);
    void ParseSysvar();
    void ParseInitStatement();
    void ParseInstance(const TextPosition& start, const std::string& name);
    void ParseInstanceParameters(InstanceRecord& instance, const CSystemInfo* submodel);

    // Submodels read one inside another on this thread (see
    // MaxSubmodelNesting), counted for the lifetime of the scope.
    struct SubmodelNesting {
        SubmodelNesting() { ++s_submodelNesting; }
        ~SubmodelNesting() { --s_submodelNesting; }
        SubmodelNesting(const SubmodelNesting&) = delete;
        SubmodelNesting& operator=(const SubmodelNesting&) = delete;
    };
    static bool IsSubmodelNestingFull() { return s_submodelNesting >= MaxSubmodelNesting; }
    // At the submodel refused for its depth, and at each instance above it,
    // so that the problem says why rather than blaming a file's syntax.
    void ReportNestingTooDeep();
    static bool NestsTooDeep(const CSystemInfo& submodel);
    inline static thread_local int s_submodelNesting = 0;
    // Reads over a refused local submodel, from its DEFMAC to the "EO@" ";"
    // that closes it, without parsing it.
    void SkipLocalSubmodel();

    std::vector<UsageChange> m_usageLog;
    // A local submodel's header documentation is searched from here on: the
    // point past its DEFMAC, with its line and column.
    TextPosition m_headerSearchFrom{0, 0, 1, 0};
    // The system whose DEFMAC this parser reads; null at the top.
    CSystemInfo* m_localParent = nullptr;
    // --- end system section grammar ---
};
