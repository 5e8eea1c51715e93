#include "solver/app/InitialConditionsFile.h"

#include <cstdint>
#include <exception>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "solver/app/RunController.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

constexpr int SaveFailedMessage = 32;
constexpr int LoadFailedMessage = 31;
// The parser's offsets are 32-bit; a file of one pair per solved variable
// stays far below this.
constexpr std::uint64_t MaxInitFileBytes = std::uint64_t{64} << 20;
// Names are padded or cut to this width.
constexpr std::size_t NameWidth = 20;

// Restores the parser's system however the parse ends.
class SystemSwap {
public:
    SystemSwap(CMorvexParser& parser, CSystemInfo* scratch) : m_parser(parser), m_saved(parser.GetSystem())
    {
        parser.SetSystem(scratch);
    }
    ~SystemSwap() { m_parser.SetSystem(m_saved); }
    SystemSwap(const SystemSwap&) = delete;
    SystemSwap& operator=(const SystemSwap&) = delete;

private:
    CMorvexParser& m_parser;
    CSystemInfo* m_saved;
};

bool StartsPair(const CScanner& scanner)
{
    const int next = scanner.GetKind(NextSlot);
    return scanner.GetKind() == TokIdentifier && (next == TokNumber || next == TokPlus || next == TokMinus);
}

}  // namespace

std::string MakeInitFileName(const std::string& path)
{
    return utils::GetBaseName(path, false) == utils::GetBaseName(path, true) ? path + ".init" : path;
}

bool IsInitialisableSymbol(const SymbolRef& symbol, const CSystemInfo& system)
{
    switch (symbol.kind) {
    case skNode:
    case skReference:
    case skPole:
    case skBtState:
        return true;
    case skElementThrough: {
        SymbolRef element = symbol;
        element.kind = skElement;
        const ElementRecord* record = system.GetElement(element);
        if (!record)
            return false;
        return record->type != etC && record->type != etG && record->type != etJ && record->type != etFJ;
    }
    default:
        return false;
    }
}

std::vector<InitialValueRecord> ParseInitialValues(CMorvexParser& parser, CSystemInfo& system)
{
    std::vector<InitialValueRecord> records;
    auto scratch = std::make_unique<CSystemInfo>("");
    SystemSwap swap(parser, scratch.get());
    CScanner& scanner = parser.GetScanner();
    while (StartsPair(scanner)) {
        const ScanToken& name = scanner.Current();
        const SymbolRef symbol = system.ResolveVariable(name.text, CMorvexParser::AllVisible, name.position, nullptr);
        scanner.Accept(TokIdentifier);
        SourceValue value;
        if (!parser.ParseNumber(value, false, false))
            break;
        if (IsInitialisableSymbol(symbol, system))
            records.push_back({symbol, value.value});
    }
    return records;
}

void CCommunicator::SaveSolution(const std::string& path)
{
    try {
        std::ostringstream file;
        file.imbue(std::locale::classic());
        const int count = m_database->GetSolvedVariableCount();
        file << ": Initial conditions file for problem\n";
        file << ":  " << ProblemTitle() << '\n';
        file << ": Number of equations: " << count << '\n';
        for (int k = 0; k < count; ++k) {
            const std::string name = m_database->GetReferenceName({ikVariable, k + 1});
            file << utils::PadRight(name, NameWidth, ' ').substr(0, NameWidth) << ' '
                 << m_database->GetSolvedVariable(k).value << '\n';
        }
        // A pipe or a device named like the file is left alone: writing to it
        // would hold the run.
        const std::string name = MakeInitFileName(path);
        const utils::FileCheck written = utils::WriteRegularFile(name, file.str());
        if (written.refusal == utils::FileRefusal::CannotWrite)
            throw std::runtime_error("failed to write file\n" + name + "\n" + written.reason);
        if (!written)
            throw std::runtime_error("failed to create file\n" + name + "\n" + written.reason);
    } catch (const std::exception& error) {
        m_output->WriteMessage(SaveFailedMessage).Arg(error.what());
    }
}

void CCommunicator::LoadSolution(const std::string& path)
{
    try {
        const std::string name = MakeInitFileName(path);
        std::string text;
        if (const utils::FileCheck read = utils::ReadRegularFile(name, MaxInitFileBytes, text); !read)
            throw std::runtime_error("failed to open file\n" + name + "\n" + read.reason);
        CMemoryInputDevice device(std::move(text), name.c_str());
        CMorvexParser parser(&device);
        CSystemInfo& system = *m_database->GetProblem()->system;
        for (const InitialValueRecord& record : ParseInitialValues(parser, system)) {
            const int entry = m_database->ResolveReference(record.symbol, 0);
            if (entry != -1)
                m_database->GetNodeRecord(entry).value = record.value;
        }
    } catch (const std::exception& error) {
        m_output->WriteMessage(LoadFailedMessage).Arg(error.what());
    }
}

}  // namespace qor_solver
