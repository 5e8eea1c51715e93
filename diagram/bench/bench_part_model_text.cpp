// Statements of placed parts: many small parts, and one submodel part whose
// single multilink pin carries every pole of a wide submodel (binding and
// statement), each timed from 10^3 to 10^5.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "diagram/Part.h"
#include "diagram/PartModelText.h"
#include "language/ParseResults.h"
#include "language/Parser.h"

namespace {

using namespace diagram;

// Times the writing of model statements for placed parts, once over many small parts and once for
// a single part with a very wide pin. The helpers build symbols and named nodes in memory, so no
// library or diagram file is read. Each benchmark connects pins by setting their node pointers
// directly, without a diagram or a connectivity pass. Symbols and nodes therefore have to stay
// alive as long as the parts that use them.
CDSymbol* BenchModelTextSymbol(const std::string& type, const std::vector<std::vector<std::string>>& pinKeys)
{
    auto* symbol = new CDSymbol("bench");
    symbol->SetName(type);
    symbol->SetType(type);
    // One inner list makes one pin, and each key in it one link of that pin, so a list of several
    // keys gives a multilink pin.
    for (std::size_t i = 0; i < pinKeys.size(); ++i) {
        CDSymbolPin& pin = symbol->GetPins().emplace_back();
        pin.name = "p" + std::to_string(i);
        for (const std::string& key : pinKeys[i])
            pin.attributes.emplace_back(key, "generic");
    }
    return symbol;
}

std::unique_ptr<CDNode> BenchModelTextNode(const std::string& name)
{
    auto node = std::make_unique<CDNode>(Point{0, 0});
    node->SetName(name);
    PinAttribute record("", "generic");
    record.name = name;
    node->GetLinkRecords().push_back(record);
    return node;
}

// Resistors, summers and expression blocks in a chain of numbered nodes.
void BM_WriteModelTextOfManyParts(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CDSymbol* symbols[] = {BenchModelTextSymbol("R", {{""}, {""}}), BenchModelTextSymbol("SU", {{""}, {""}, {""}}),
                           BenchModelTextSymbol("BS", {{""}, {""}, {""}})};
    std::vector<std::unique_ptr<CDNode>> nodes;
    // Part i uses nodes i to i + 2 at most, so the last part needs node count + 1.
    for (int i = 0; i < count + 2; ++i)
        nodes.push_back(BenchModelTextNode(std::to_string(i)));
    std::vector<std::unique_ptr<CDPart>> parts;
    for (int i = 0; i < count; ++i) {
        CDSymbol* symbol = symbols[i % 3];
        auto& part = parts.emplace_back(std::make_unique<CDPart>(symbol));
        part->SetName("P" + std::to_string(i));
        part->GetValueTag().SetText(i % 3 == 2 ? "\\1*\\2+\\0" : "1k");
        for (int pin = 0; pin < part->GetPinCount(); ++pin)
            part->GetPinConnection(pin) = nodes[static_cast<std::size_t>(i + pin) % nodes.size()].get();
    }
    for (auto _ : state) {
        std::size_t length = 0;
        for (const auto& part : parts)
            length += part->WriteModelText(nullptr).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The parts go first, as they still refer to the symbols released below.
    parts.clear();
    for (CDSymbol* symbol : symbols)
        symbol->SafeDelete();
}
BENCHMARK(BM_WriteModelTextOfManyParts)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

class BenchSubmodels : public ISubmodelProvider {
public:
    explicit BenchSubmodels(CSystemInfo* info) : m_info(info) {}
    CSystemInfo* GetSubmodelInfo(const std::string&, const std::string&) override
    {
        // One more reference for each caller, so that a caller's release does not use up the one
        // the benchmark holds.
        m_info->AddRef();
        return m_info;
    }

private:
    CSystemInfo* m_info;
};

// A submodel of n poles "p0k0" .. and a symbol with one multilink pin whose
// keys run the other way round.
void BM_BindAndWriteWideSubmodel(benchmark::State& state)
{
    const int poles = static_cast<int>(state.range(0));
    std::string text = "wide ";
    std::vector<std::string> keys;
    for (int i = 0; i < poles; ++i) {
        text += (i ? ", p0k" : "p0k") + std::to_string(i);
        // With 1000 poles the first key is k999 and the last k0, while the text lists p0k0 first,
        // so links cannot be paired by position.
        keys.push_back("k" + std::to_string(poles - 1 - i));
    }
    text += ";\nEO@;\n";
    CSystemInfo* info = ParseSystemText(text, nullptr, "wide");
    BenchSubmodels provider(info);
    CSubmodelProviderScope scope(&provider);
    CDSymbol* symbol = BenchModelTextSymbol("@wide", {keys});
    CDNode bus({0, 0});
    bus.SetName("B");
    for (const std::string& key : keys) {
        PinAttribute record(key, "generic");
        record.name = "B" + key;
        bus.GetLinkRecords().push_back(record);
    }
    for (auto _ : state) {
        // Made inside the loop, so that each iteration binds the part to the submodel again as
        // well as writing it.
        CDPart part(symbol, "bench.dia");
        part.GetPinConnection(0) = &bus;
        benchmark::DoNotOptimize(part.WriteModelText(nullptr).size());
    }
    state.SetItemsProcessed(state.iterations() * poles);
    symbol->SafeDelete();
    info->SafeDelete();
}
BENCHMARK(BM_BindAndWriteWideSubmodel)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
