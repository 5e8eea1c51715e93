#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Every dialog, property sheet and property page class of vexdesk by its
// class name, so that a tool can open any of them on its own: the factory,
// the template id and the template's symbol. The table lives in
// DialogRegistryTable.cpp, one line per class.

namespace vexdesk {

// A dialog made on its own, with whatever it shows kept alive beside it. To
// end one early, reset dialog before keep.
struct DialogInstance {
    // Goes after the dialog: a parse result, a document, the sheet of a page.
    std::shared_ptr<void> keep;
    std::unique_ptr<QWidget> dialog;
};

struct DialogRegistration {
    std::string className;
    // 0 for a property sheet or tool window, which has no template of its own.
    int templateId = 0;
    // Names the picture (see CaptureNameOfSymbol).
    std::string symbol;
    std::function<DialogInstance()> make;
};

const std::vector<DialogRegistration>& DialogRegistry();
// Null when no class of that exact name is registered.
const DialogRegistration* FindDialogRegistration(const std::vector<DialogRegistration>& registry,
                                                 const std::string& className);

}  // namespace vexdesk
