#pragma once

#include <string>

#include "diagram/SymbolLocator.h"
#include "vexdesk/ui/CSDialog.h"

class QListWidget;

namespace vexdesk {

// "Missing Symbol": the libraries that hold a symbol the diagram's own
// library no longer gives; OK (or a double click) takes the selected one,
// Skip leaves the symbol missing.
class CMissingSymbol : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 394;
    static constexpr int SymbolText = 1412;
    static constexpr int LibraryText = 1413;
    static constexpr int LibraryList = 1188;
    static constexpr int SkipButton = 1418;

    // The set stays the caller's and must outlive the dialog.
    CMissingSymbol(std::string symbol, std::string fileLibrary, const diagram::LibraryNameSet* libraries,
                   QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Empty until a library is selected.
    const std::string& GetChosenLibrary() const { return m_chosen; }
    QListWidget* List() const;

protected:
    void OnButton(int id) override;

private:
    void ReadSelection();

    std::string m_symbol;
    std::string m_fileLibrary;
    const diagram::LibraryNameSet* m_libraries;
    std::string m_chosen;
};

// The locator's questions in the program: the dialog, parented to the active
// window, and the message box.
class CMissingSymbolDialogChooser : public diagram::IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string& symbol, const std::string& library, const std::vector<std::string>& libraries,
                       std::string& chosen) override;
};

}  // namespace vexdesk
