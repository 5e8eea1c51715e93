/*
 * Matches key presses to a view's table and runs commands through the target's own update pass.
 */
#include "scribant/ui/ViewKeys.h"

#include <QKeyEvent>

#include "platform/CommandTarget.h"

namespace scribant {

int CommandOfKey(const std::vector<ViewKey>& table, const QKeyEvent& event)
{
    // Other modifiers are masked off, so a keypad digit matches the entry of the plain digit.
    const QKeySequence pressed(
        static_cast<int>(event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) | event.key());
    for (const ViewKey& entry : table)
        if (QKeySequence(QString::fromLatin1(entry.keys), QKeySequence::PortableText) == pressed)
            return entry.command;
    return 0;
}

void RunIfEnabled(platform::CCommandTarget& target, int command)
{
    platform::CmdUI state(command);
    target.UpdateCommand(state);
    if (state.IsEnabled())
        target.ExecuteCommand(command);
}

}  // namespace scribant
