#pragma once

#include "platform/CmdUI.h"

#include <functional>
#include <span>
#include <vector>

namespace platform {

// An object that can handle commands: a table of handlers by id range, the
// counterpart of a per-class message map. Later entries for the same id win,
// so a derived class overrides a base's entry by adding its own.
class CCommandTarget {
public:
    using CommandHandler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    CCommandTarget() = default;
    CCommandTarget(const CCommandTarget&) = delete;
    CCommandTarget& operator=(const CCommandTarget&) = delete;
    virtual ~CCommandTarget() = default;

    void OnCommand(int id, std::function<void()> handler);
    void OnCommandRange(int first, int last, CommandHandler handler);
    void OnUpdate(int id, UpdateHandler handler);
    void OnUpdateRange(int first, int last, UpdateHandler handler);

    // True when a command handler ran.
    virtual bool ExecuteCommand(int id);
    // True when an update handler ran.
    virtual bool UpdateCommand(CmdUI& ui);
    virtual bool HasCommandHandler(int id) const;

private:
    template <class Handler>
    struct Entry {
        int first;
        int last;
        Handler handler;
    };
    template <class Handler>
    static const Entry<Handler>* Find(const std::vector<Entry<Handler>>& entries, int id);

    std::vector<Entry<CommandHandler>> m_commands;
    std::vector<Entry<UpdateHandler>> m_updates;
};

// The route of one command through a chain of targets, most specific first
// (active view, its document, the child frame, the main frame, the
// application); null entries are skipped.
//
// A command goes to the first target with a handler for it. An update goes to
// the first target with an update handler; when no target has one, the
// command is enabled exactly when some target would handle it, so a command
// nobody handles is disabled.
bool RouteCommand(std::span<CCommandTarget* const> chain, int id);
void RouteUpdate(std::span<CCommandTarget* const> chain, CmdUI& ui);

}  // namespace platform
