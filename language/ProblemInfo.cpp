/*
 * Keeps the parsed commands as one flat list and answers position queries over it. Sections are
 * not nested objects: a section is a section-start command plus what follows up to the next one,
 * so the queries walk the list and test kinds with IsSectionStart and ckRun. Searches give an
 * index, or -1 for no match. CInfoHolder pins a system and a problem through their reference
 * counts.
 */
#include "language/ParseResults.h"
#include "language/SectionCommands.h"

CProblemInfo::CProblemInfo() : system(new CSystemInfo("#main"))
{
    system->problem = this;
}

CProblemInfo::~CProblemInfo()
{
    for (CSectionCommand* command : commands)
        delete command;
    if (system) {
        // A holder may keep the system beyond the problem: no dangling back link.
        system->problem = nullptr;
        system->SafeDelete();
    }
}

bool CProblemInfo::AddCommand(CSectionCommand* command, bool withoutSyntaxError)
{
    if (!command)
        return false;
    // A rejected command is deleted here, so the caller must not use the pointer after a false
    // result.
    if (!withoutSyntaxError) {
        delete command;
        return false;
    }
    commands.push_back(command);
    return true;
}

namespace {

bool StopsSearch(int kind, int mode)
{
    if (mode == 0)
        return IsSectionStart(kind) || kind == ckRun;
    if (mode == 1)
        return IsSectionStart(kind);
    return false;
}

// The first command of kind met going by step from index first; -1 when the
// list ends or mode stops the search first.
int SearchCommand(const std::vector<CSectionCommand*>& commands, int first, int step, int kind, int mode)
{
    for (int i = first; i >= 0 && i < static_cast<int>(commands.size()); i += step) {
        const int found = commands[static_cast<std::size_t>(i)]->kind;
        // The match is tested before the stop, so a search for ckRun in mode 0 finds a run instead
        // of ending on it.
        if (found == kind)
            return i;
        if (StopsSearch(found, mode))
            return -1;
    }
    return -1;
}

}  // namespace

int CProblemInfo::FindPreviousCommand(int start, int kind, int mode) const
{
    const int count = GetCommandCount();
    // The search begins before start, so start equal to the count examines the last command first.
    if (start > count)
        start = count;
    return SearchCommand(commands, start - 1, -1, kind, mode);
}

int CProblemInfo::FindNextCommand(int start, int kind, int mode) const
{
    return SearchCommand(commands, start < -1 ? 0 : start + 1, 1, kind, mode);
}

int CProblemInfo::FindRunBlockStart(int index) const
{
    if (index < 0 || index >= GetCommandCount())
        return -1;
    // With a section start at 0 and a run at 3, index 5 gives 4 and index 3 gives 1.
    for (int i = index - 1; i >= 0; --i) {
        const int kind = commands[i]->kind;
        if (IsSectionStart(kind) || kind == ckRun)
            return i + 1;
    }
    return 0;
}

int CProblemInfo::FindLastRunOfSection(int sectionKind) const
{
    const int count = GetCommandCount();
    int section = -1;
    for (int i = count - 1; i >= 0; --i)
        if (commands[i]->kind == sectionKind && IsSectionStart(sectionKind)) {
            section = i;
            break;
        }
    if (section < 0)
        return -1;
    // A section without a run yields its own index, not -1.
    int result = section;
    for (int i = section + 1; i < count && !IsSectionStart(commands[i]->kind); ++i)
        if (commands[i]->kind == ckRun)
            result = i;
    return result;
}

int CProblemInfo::GetSectionKindAt(int index) const
{
    const int count = GetCommandCount();
    if (count == 0 || index < 0 || index > count)
        return -1;
    // The position just past the end is accepted and belongs to the last command's section.
    if (index == count)
        index = count - 1;
    for (int i = index; i >= 0; --i)
        if (IsSectionStart(commands[i]->kind))
            return commands[i]->kind;
    return -1;
}

int CProblemInfo::FindSingleRunOfSection(int sectionKind) const
{
    const int count = GetCommandCount();
    int section = -1;
    int run = -1;
    for (int i = 0; i < count; ++i) {
        const int kind = commands[i]->kind;
        if (IsSectionStart(kind))
            section = kind;
        else if (kind == ckRun && section == sectionKind) {
            // A second run in sections of this kind gives the count, which is no valid index and
            // so differs from -1, none found.
            if (run >= 0)
                return count;
            run = i;
        }
    }
    return run;
}

// ---- CInfoHolder --------------------------------------------------------------------

CInfoHolder::CInfoHolder(CSystemInfo* system, CProblemInfo* problem) : m_system(system), m_problem(problem)
{
    if (m_system)
        m_system->AddRef();
    if (m_problem)
        m_problem->AddRef();
}

CInfoHolder::~CInfoHolder()
{
    if (m_system)
        m_system->Release();
    if (m_problem)
        m_problem->Release();
}
