/*
 * Keeps handler tables by id range and routes commands and update requests along a chain of
 * targets. Registration appends entries, and lookup runs from the newest back, which is what lets
 * a later entry override an earlier one. The Route functions stop at the first target that reports
 * it ran a handler.
 */
#include "platform/CommandTarget.h"

#include <utility>

namespace platform {

template <class Handler>
const CCommandTarget::Entry<Handler>* CCommandTarget::Find(const std::vector<Entry<Handler>>& entries, int id)
{
    // After entries 100-199 and then 150-150, id 150 finds the second and 151 the first. Both ends
    // of a range are included.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (id >= it->first && id <= it->last)
            return &*it;
    return nullptr;
}

void CCommandTarget::OnCommand(int id, std::function<void()> handler)
{
    OnCommandRange(id, id, [handler = std::move(handler)](int) { handler(); });
}

void CCommandTarget::OnCommandRange(int first, int last, CommandHandler handler)
{
    m_commands.push_back({first, last, std::move(handler)});
}

void CCommandTarget::OnUpdate(int id, UpdateHandler handler)
{
    OnUpdateRange(id, id, std::move(handler));
}

void CCommandTarget::OnUpdateRange(int first, int last, UpdateHandler handler)
{
    m_updates.push_back({first, last, std::move(handler)});
}

bool CCommandTarget::ExecuteCommand(int id)
{
    const auto* entry = Find(m_commands, id);
    if (!entry)
        return false;
    // A copy: the handler may replace the table it came from.
    CommandHandler handler = entry->handler;
    handler(id);
    return true;
}

bool CCommandTarget::UpdateCommand(CmdUI& ui)
{
    const auto* entry = Find(m_updates, ui.Id());
    if (!entry)
        return false;
    UpdateHandler handler = entry->handler;
    handler(ui);
    return true;
}

bool CCommandTarget::HasCommandHandler(int id) const
{
    return Find(m_commands, id) != nullptr;
}

bool RouteCommand(std::span<CCommandTarget* const> chain, int id)
{
    for (CCommandTarget* target : chain)
        if (target && target->ExecuteCommand(id))
            return true;
    return false;
}

void RouteUpdate(std::span<CCommandTarget* const> chain, CmdUI& ui)
{
    for (CCommandTarget* target : chain)
        if (target && target->UpdateCommand(ui))
            return;
    // A second pass is needed because an update handler further down the chain takes precedence
    // over a mere command handler nearer the front.
    for (CCommandTarget* target : chain) {
        if (target && target->HasCommandHandler(ui.Id())) {
            ui.Enable(true);
            return;
        }
    }
    ui.Enable(false);
}

}  // namespace platform
