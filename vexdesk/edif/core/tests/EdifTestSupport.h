#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "language/InputDevice.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/StringUtils.h"
#include "vexdesk/edif/core/EdifAnalyser.h"
#include "vexdesk/edif/core/ImportContext.h"

// An import run without documents or dialogs: messages kept in a list, the
// document a text in memory, the clock fixed.
namespace edif_test {

class CListProcessor : public vexdesk::edif::IEdifErrorProcessor {
public:
    struct Entry {
        unsigned int id;
        std::string text;
        TextPosition position;
    };

    std::string& AddMessage(unsigned int id, const TextPosition& position) override
    {
        entries.push_back({id, utils::LoadStringResource(id), position});
        return entries.back().text;
    }
    int GetErrorCount() const override { return Count(true); }
    int GetWarningCount() const override { return Count(false); }
    std::string GetMessageText(int index) const override { return entries.at(static_cast<std::size_t>(index)).text; }
    int GetSeverity(int index) const override { return SeverityOf(entries.at(static_cast<std::size_t>(index)).id); }
    TextPosition GetMessagePosition(int index) const override
    {
        return entries.at(static_cast<std::size_t>(index)).position;
    }

    static int SeverityOf(unsigned int id)
    {
        if (id == 3280 || id == 3281)
            return 2;
        return id >= 3268 && id <= 3278 ? 1 : 0;
    }
    std::vector<unsigned int> Ids() const
    {
        std::vector<unsigned int> ids;
        for (const Entry& entry : entries)
            ids.push_back(entry.id);
        return ids;
    }

    // A deque: a text handed out stays where it is while later ones are added.
    std::deque<Entry> entries;

private:
    int Count(bool errors) const
    {
        int count = 0;
        for (const Entry& entry : entries)
            count += (SeverityOf(entry.id) > 0) == errors ? 1 : 0;
        return count;
    }
};

class CMemoryImportContext : public vexdesk::edif::IEdifImportContext {
public:
    std::string GetDocumentText() const override { return text; }
    std::string GetDocumentPath() const override { return path; }
    bool IsSubmodelDocument() const override { return submodel; }
    CSystemInfo* GetParsedSystem() override { return nullptr; }
    std::string GetUserMappingPath() const override { return {}; }
    std::string GetDefaultMappingPath() const override { return {}; }
    bool AskPartMapping(CSystemInfo*, const std::string&, const std::string&, vexdesk::edif::PartMapping&) override
    {
        return false;
    }
    bool WriteSubmodelText(const std::string&, const std::string&, std::string& error) override
    {
        error = "no files here";
        return false;
    }
    vexdesk::edif::IEdifErrorProcessor& GetErrorProcessor() override { return processor; }
    std::time_t Now() const override { return now; }

    std::string text;
    std::string path = "amp.prb";
    bool submodel = false;
    std::time_t now = 0;
    CListProcessor processor;
};

// The reader base on a netlist text, with nothing to run.
class CTestAnalyser : public vexdesk::edif::CEdifAnalyser {
public:
    CTestAnalyser(IInputDevice& device, vexdesk::edif::IEdifImportContext& context) : CEdifAnalyser(device, context) {}
    void Run() override {}
};

// Whether the text parses as a problem without an error (or, unless
// warnings are allowed, a warning).
inline bool ProblemParsesCleanly(const std::string& text, bool warningsAllowed = true)
{
    CProblemInfo* problem = ParseProblemText(text, "amp.prb");
    const bool clean = problem && problem->system->GetErrorCount() == 0 &&
                       (warningsAllowed || problem->system->GetWarningCount() == 0);
    if (problem)
        problem->SafeDelete();
    return clean;
}

// A document that is parsed as vexdesk parses it: the problem's system (or
// the submodel) with one reference for the caller. The overwrite question
// answers as told and counts how often it was asked.
class CParsedImportContext : public CMemoryImportContext {
public:
    ~CParsedImportContext() override { Drop(); }

    CSystemInfo* GetParsedSystem() override
    {
        Drop();
        CSystemInfo* system = nullptr;
        if (submodel) {
            m_submodel = ParseSystemText(text, path.c_str(), nullptr);
            system = m_submodel;
        } else {
            m_problem = ParseProblemText(text, path.c_str());
            system = m_problem ? m_problem->system : nullptr;
        }
        if (system)
            system->AddRef();
        return system;
    }
    bool AskOverwriteBuggyFile() override
    {
        ++overwriteQuestions;
        return overwriteAnswer;
    }

    bool overwriteAnswer = false;
    int overwriteQuestions = 0;

private:
    // Kept until the next parse: the analyser releases its reference first.
    void Drop()
    {
        if (m_problem)
            m_problem->SafeDelete();
        if (m_submodel)
            m_submodel->SafeDelete();
        m_problem = nullptr;
        m_submodel = nullptr;
    }

    CProblemInfo* m_problem = nullptr;
    CSystemInfo* m_submodel = nullptr;
};

// Part types mapped by a fixed table; a type it lacks takes the fallback,
// or, without one, ends the run as a refused question does.
class CFixedPartTypeTable : public vexdesk::edif::IPartTypeTable {
public:
    CFixedPartTypeTable(std::map<std::string, std::string, utils::TextLess> table, std::string fallback = {})
        : m_table(std::move(table)), m_fallback(std::move(fallback))
    {
    }
    void Read() override {}
    vexdesk::edif::PartMapping Resolve(const std::string& partType) override
    {
        vexdesk::edif::PartMapping mapping;
        const auto found = m_table.find(partType);
        if (found != m_table.end())
            mapping.mapping = found->second;
        else if (!m_fallback.empty())
            mapping.mapping = m_fallback;
        else
            throw vexdesk::edif::edif_error(utils::LoadStringResource(vexdesk::edif::IDS_EDIF_INTERRUPTED));
        return mapping;
    }
    void EnsurePartSubmodel(diagram::PartInstance&, const std::string&, const std::string&, bool) override {}

private:
    std::map<std::string, std::string, utils::TextLess> m_table;
    std::string m_fallback;
};

// A device, a context and an analyser over one netlist text.
struct ImportRun {
    explicit ImportRun(std::string netlist) : device(std::move(netlist)), analyser(device, context) {}

    CMemoryInputDevice device;
    CMemoryImportContext context;
    CTestAnalyser analyser;
};

}  // namespace edif_test
