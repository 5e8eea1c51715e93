#include "solver/app/InitialConditionsFile.h"

#include <exception>
#include <iterator>
#include <locale>
#include <memory>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "solver/app/RunController.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "utils/CheckedStream.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

constexpr int SaveFailedMessage = 32;
constexpr int LoadFailedMessage = 31;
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
        utils::sofstream file(MakeInitFileName(path));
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
        file.close();
        if (!file) {
            const int code = errno;
            utils::ThrowWithSystemText("failed to write file\n" + MakeInitFileName(path) + "\n", code);
        }
    } catch (const std::exception& error) {
        m_output->WriteMessage(SaveFailedMessage).Arg(error.what());
    }
}

void CCommunicator::LoadSolution(const std::string& path)
{
    try {
        const std::string name = MakeInitFileName(path);
        utils::sifstream file(name);
        std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
