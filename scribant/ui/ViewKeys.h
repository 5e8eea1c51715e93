#pragma once

#include <QKeySequence>

#include <vector>

class QKeyEvent;

namespace platform {
class CCommandTarget;
}

namespace scribant {

// A view's own keys: the key in portable text form and its command.
struct ViewKey {
    const char* keys;
    int command;
};

// The command of the key event in the table; 0 when the key is none of
// its keys.
int CommandOfKey(const std::vector<ViewKey>& table, const QKeyEvent& event);

// Runs the command on the target when its update pass enables it.
void RunIfEnabled(platform::CCommandTarget& target, int command);

}  // namespace scribant
