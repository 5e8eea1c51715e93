#pragma once

#include <string>

#include "language/ParseResults.h"
#include "language/SectionCommands.h"

// One line of explanation for an offset of a parsed text: the message
// reported there, or the declared item, reference or value under the offset.
// Every function answers an empty text when there is nothing to say.

// The message at the offset, else the local submodel or the item declared there.
std::string DescribeAt(const CSystemInfo& system, int offset);
// The system part goes to the system; after it, a message or the command
// holding the offset.
std::string DescribeAt(const CProblemInfo& problem, int offset);

// The line for a reference of the system: its name, kind and description.
std::string DescribeSymbol(const CSystemInfo& system, const SymbolRef& ref);
// The line for the reference or built-in function under an offset inside a
// value compiled in the system; empty on numbers, operators and blanks.
std::string DescribeValueAt(const CSystemInfo& system, const SourceValue& value, int offset);

// Describers of the records declared in the system, by index in their list;
// the offset lies inside the item's statement.
std::string DescribeElement(int offset, const CSystemInfo& system, int index);
std::string DescribeCoupling(int offset, const CSystemInfo& system, int index);
std::string DescribeBlock(int offset, const CSystemInfo& system, int index);
std::string DescribeDefinition(int offset, const CSystemInfo& system, int index);
std::string DescribeUserFunction(int offset, const CSystemInfo& system, int index);
std::string DescribeSubmodelInstance(int offset, const CSystemInfo& system, int index);

// The describer that commands of a problem use for their references and values.
class CSystemDescriber : public ICommandDescriber {
public:
    explicit CSystemDescriber(const CSystemInfo& system) : m_system(system) {}

    std::string DescribeSymbol(const SymbolRef& ref) const override;
    std::string DescribeValueAt(const SourceValue& value, int offset) const override;

private:
    const CSystemInfo& m_system;
};
