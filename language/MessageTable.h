/*
 * Fixes the numbers that tie message codes, severities and description groups to one table of
 * strings. A code yields its severity by range alone and its text by adding the code to
 * MessageTextStart, so renumbering a code changes both. Description groups follow the message
 * texts in the same table, and the formats of the describe namespace are direct indexes at its
 * end. The constants and the table's entries must therefore be changed together.
 */
#pragma once

#include <cstdint>
#include <string>

// Numbered parser messages. The code decides the severity (SeverityOfCode).
using MessageCode = int32_t;

namespace msg {
// Codes 1 to 5 are warnings. The text stands at MessageTextStart plus the code, so code 1 reads
// entry 5.
inline constexpr MessageCode StepMeaninglessForInitialState = 1;
inline constexpr MessageCode InitialStateInCascade = 2;
inline constexpr MessageCode OutputsDoNotMatch = 3;
inline constexpr MessageCode SolvedVariableRedeclared = 4;
inline constexpr MessageCode SubmodelWarnings = 5;
// Errors start here. Code 6 has no name but keeps its table entry, so 7 still reads entry 11.
// Codes up to 74 leave the scanner's reporting on, so several can be reported for one text.
inline constexpr MessageCode IdentifierNotDefined = 7;
inline constexpr MessageCode FunctionNotDefined = 8;
inline constexpr MessageCode SubmodelNotDefined = 9;
inline constexpr MessageCode SubmodelNameDiffers = 10;
inline constexpr MessageCode InvalidComponentSpecification = 11;
inline constexpr MessageCode ComponentNotInCatalog = 12;
// Not interchangeable with describe::CatalogNotFound: this is a code, read at entry 4 + 13 = 17,
// while the other is the table index 212 itself.
inline constexpr MessageCode CatalogNotFound = 13;
inline constexpr MessageCode CatalogSyntaxErrors = 14;
inline constexpr MessageCode InvalidPrefix = 15;
// Equal limits count too: an analysis range is reported when both ends are numbers and from >= to.
inline constexpr MessageCode LowerLimitNotLess = 16;
inline constexpr MessageCode NodeExpected = 17;
inline constexpr MessageCode InterfaceExpected = 18;
inline constexpr MessageCode BlockOutputsConnected = 19;
inline constexpr MessageCode IdentifierInvalidInContext = 20;
inline constexpr MessageCode ClassYElementExpected = 21;
inline constexpr MessageCode ClassZElementExpected = 22;
inline constexpr MessageCode CannotConnectInSeries = 23;
inline constexpr MessageCode InductorExpected = 24;
inline constexpr MessageCode CapacitorExpected = 25;
inline constexpr MessageCode InvalidStateVariable = 26;
inline constexpr MessageCode ElementExpected = 27;
inline constexpr MessageCode TransferBlockExpected = 28;
inline constexpr MessageCode ExplicitBlockExpected = 29;
inline constexpr MessageCode SourceElementExpected = 30;
inline constexpr MessageCode PolynomialExpected = 31;
inline constexpr MessageCode InvalidDelayInput = 32;
inline constexpr MessageCode InvalidStimulus = 33;
inline constexpr MessageCode InvalidOutputVariable = 34;
inline constexpr MessageCode NonNegativeNumberExpected = 35;
inline constexpr MessageCode StandardFunctionExpected = 36;
inline constexpr MessageCode UnknownFunctionParameter = 37;
inline constexpr MessageCode ParameterSpecificationExpected = 38;
inline constexpr MessageCode ExpressionOrParameterExpected = 39;
inline constexpr MessageCode LastRowExpected = 40;
inline constexpr MessageCode RowExtraItems = 41;
inline constexpr MessageCode RowMissingItems = 42;
inline constexpr MessageCode EvenArgumentCountRequired = 43;
inline constexpr MessageCode ArgumentCountExpected = 44;
inline constexpr MessageCode ReferencePrecedesSpecification = 45;
inline constexpr MessageCode FunctionFileNotFound = 46;
inline constexpr MessageCode FunctionFileSyntaxErrors = 47;
inline constexpr MessageCode FunctionTypeDiffers = 48;
inline constexpr MessageCode OnlyTabFunctionsFromFile = 49;
inline constexpr MessageCode FunctionAlreadySpecified = 50;
inline constexpr MessageCode ElementOrBranchExpected = 51;
inline constexpr MessageCode SubmodelFileNotFound = 52;
inline constexpr MessageCode SubmodelSyntaxErrors = 53;
inline constexpr MessageCode NodeConnectedToBranch = 54;
inline constexpr MessageCode NodeCountDiffers = 55;
inline constexpr MessageCode ParameterNotInSubmodel = 56;
inline constexpr MessageCode TooManyParameterValues = 57;
inline constexpr MessageCode ParameterIdentifierExpected = 58;
inline constexpr MessageCode InvalidPrintIdentifier = 59;
inline constexpr MessageCode InvalidAcPrintIdentifier = 60;
inline constexpr MessageCode InvalidSymbolicPrintIdentifier = 61;
inline constexpr MessageCode InvalidInitIdentifier = 62;
inline constexpr MessageCode InvalidModifyIdentifier = 63;
inline constexpr MessageCode OnlyConstantsModifiable = 64;
inline constexpr MessageCode ConstantExpressionExpected = 65;
inline constexpr MessageCode RunParameterExpected = 66;
inline constexpr MessageCode TransferFunctionExpected = 67;
inline constexpr MessageCode InitialResponseExpected = 68;
inline constexpr MessageCode MultipleStepsInCascade = 69;
inline constexpr MessageCode InvalidTimeCharacteristicInput = 70;
inline constexpr MessageCode DefinedAsInitialResponse = 71;
inline constexpr MessageCode AmbiguousIdentifier = 72;
inline constexpr MessageCode IdentifierUsedAlready = 73;
inline constexpr MessageCode SubmodelDefinedAlready = 74;
// First of the fatal codes. Reporting one turns the scanner's reporting flag off, so nothing more
// is reported until it is set again, and the command or statement being read is dropped instead of
// stored.
inline constexpr MessageCode NestingTooDeep = 75;
inline constexpr MessageCode InvalidCharacter = 76;
inline constexpr MessageCode AlphanumericExpected = 77;
inline constexpr MessageCode Expected = 78;
inline constexpr MessageCode Unexpected = 79;
inline constexpr MessageCode NumberSyntaxError = 80;
inline constexpr MessageCode NumberListSyntaxError = 81;
inline constexpr MessageCode UnexpectedEndOfFile = 82;
inline constexpr MessageCode UnknownSection = 83;
inline constexpr MessageCode IntegerExpected = 84;
inline constexpr MessageCode NumberExpected = 85;
inline constexpr MessageCode OperandExpected = 86;
inline constexpr MessageCode IdentifierExpected = 87;
// Can also be reported when an identifier stands where a certain word is required as a keyword.
inline constexpr MessageCode KeywordExpected = 88;
inline constexpr MessageCode TitleMustPrecedeSystem = 89;
inline constexpr MessageCode DefmacMustBeFirst = 90;
inline constexpr MessageCode ZeroExpected = 91;
inline constexpr MessageCode TypeExpected = 92;
inline constexpr MessageCode IdentifierOrAtExpected = 93;
inline constexpr MessageCode TypeNotInIdentifier = 94;
inline constexpr MessageCode TransferBlockSpecificationExpected = 95;

// The highest code in use. Its text is entry 4 + 95 = 99, right before OperatorDescriptionStart,
// so a further code needs every later group and format index moved up.
inline constexpr MessageCode Last = 95;
} // namespace msg

// Severities of parser messages; 3 only names the solver's run-time class.
inline constexpr int SeverityWarning = 0;
// Severities double as offsets into the prefix group: 1 and 2 have separate entries though both
// read "Error: ".
inline constexpr int SeverityError = 1;
inline constexpr int SeverityFatal = 2;
// SeverityOfCode never answers this value, whatever the code.
inline constexpr int SeverityRunTime = 3;

// code <= 5 warning, 6-74 error, >= 75 fatal (syntax).
constexpr int SeverityOfCode(int code)
{
    // The limits in numbers: 5 gives 0, 6 and 74 give 1, 75 gives 2. There is no range check: 0
    // and negative codes count as warnings, and codes above Last as fatal.
    return code <= 5 ? SeverityWarning : (code < 75 ? SeverityError : SeverityFatal);
}

// The one table of message texts, severity prefixes and descriptions. Null
// entries close the description groups; 0, 6 and 75 are empty messages.
inline constexpr int MessageTableSize = 218;
// The size is one more than the last format index, 217, so a new format at the end must raise it.
extern const char* const MessageTable[MessageTableSize];

// Positions of the groups in MessageTable; a group entry is start + code.
inline constexpr int SeverityPrefixStart = 0;
// Room for codes 0 to 95, entries 4 to 99; the four severity prefixes fill entries 0 to 3.
inline constexpr int MessageTextStart = 4;
// Each description group runs up to the next start, its closing null included: 16 entries here,
// 100 to 115.
inline constexpr int OperatorDescriptionStart = 100;
inline constexpr int FunctionDescriptionStart = 116;
inline constexpr int BlockDescriptionStart = 148;
inline constexpr int OperationDescriptionStart = 156;
inline constexpr int ControlParameterDescriptionStart = 164;
// This last group ends at entry 202, since the describe formats begin with 203.
inline constexpr int CommandDescriptionStart = 184;

// Item-description formats at the end of the table.
namespace describe {
// These are complete indexes, to be used without adding a group start. Each "{}" takes one
// argument, so UserFunctionOfType needs two and Parameter none.
inline constexpr int StandardParameter = 203;       // "standard parameter {}"
inline constexpr int UserFunctionOfType = 204;      // "user defined function of type {} ({})"
inline constexpr int ElementOfType = 205;           // "physical element of type {} ({})"
inline constexpr int CouplingOfType = 206;          // "inductive coupling of type {}"
inline constexpr int BlockOfType = 207;             // "basic block of type {} ({})"
inline constexpr int Parameter = 208;               // "parameter"
inline constexpr int EvaluatedVariable = 209;       // "evaluated variable"
inline constexpr int Submodel = 210;                // "submodel"
inline constexpr int InvalidComponent = 211;        // "invalid component specification"
inline constexpr int CatalogNotFound = 212;         // "catalog '{}' not found"
inline constexpr int ComponentFromCatalog = 213;    // "component model parameters from catalog file '{}'"
inline constexpr int SubmodelInstance = 214;        // "submodel '{}' of type '{}' from '{}'"
inline constexpr int SectionStart = 215;            // "beginning of the input data section {} ({})"
inline constexpr int Command = 216;                 // "command {} ({})"
inline constexpr int ControlParameter = 217;        // "computational control parameter {} - {}"
} // namespace describe

// Entry of the table; "" for a null entry or an index outside the table.
const char* GetMessageTableEntry(int index);
// The text of a message code; "" outside 0-95.
const char* GetMessageTemplate(MessageCode code);
// "Warning: ", "Error: ", "Error: ", "Run-time error: " by severity 0-3; "" otherwise.
const char* GetSeverityPrefix(int severity);
