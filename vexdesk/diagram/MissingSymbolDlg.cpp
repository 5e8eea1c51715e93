/*
 * Asks the user which library should supply a symbol that its original library lacks, and hands
 * the answer back as a string. The chooser at the end gathers the candidate names into a set, runs
 * the dialog modally over it and reports a choice only for OK with a non-empty name. Within the
 * dialog the list's selection drives both the chosen name and the OK button, so the two change
 * together.
 */
#include "vexdesk/diagram/MissingSymbolDlg.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>

namespace vexdesk {

namespace {

// Items with id -1 are fixed texts. The symbol and library labels start empty and are filled in
// OnInitDialog, which finds them by their ids.
platform::DialogTemplate MissingSymbolTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate dialog;
    dialog.id = CMissingSymbol::IDD;
    dialog.caption = "Missing Symbol";
    dialog.useCoordinates = true;
    dialog.width = 250;
    dialog.height = 212;
    // No library is proposed: another library's symbol of that name may be
    // another thing altogether, so OK waits for the user's pick and Skip is
    // the default.
    dialog.items = {
        {-1, ControlKind::Label,
         "The symbol was not found in an original library, but in one or more other libraries. Please select the "
         "library from which you want to use the symbol.",
         7, 7, 236, 34},
        {-1, ControlKind::Label, "Symbol:", 7, 46, 90, 8},
        {CMissingSymbol::SymbolText, ControlKind::Label, "", 100, 46, 143, 8},
        {-1, ControlKind::Label, "Original Library Name:", 7, 58, 90, 8},
        {CMissingSymbol::LibraryText, ControlKind::Label, "", 100, 58, 143, 8},
        {-1, ControlKind::Label, "Found in libraries:", 7, 72, 236, 8},
        {CMissingSymbol::LibraryList, ControlKind::ListBox, "", 7, 82, 180, 80},
        {platform::IDOK, ControlKind::Button, "OK", 193, 82, 50, 14, true},
        {CMissingSymbol::SkipButton, ControlKind::DefaultButton, "Skip", 193, 100, 50, 14},
        {-1, ControlKind::Label,
         "Skip takes none of these libraries: the parts of this symbol are kept as crossed-out boxes, written back "
         "unchanged when the diagram is saved, and cannot be simulated until a library holding the symbol is chosen.", 7, 168, 236,
         40},
    };
    return dialog;
}

}  // namespace

// The set is kept by pointer, not copied, so it must outlive the dialog; null leaves the list
// empty.
CMissingSymbol::CMissingSymbol(std::string symbol, std::string fileLibrary, const diagram::LibraryNameSet* libraries,
                               QWidget* parent)
    : CCSDialog(MissingSymbolTemplate(), parent), m_symbol(std::move(symbol)), m_fileLibrary(std::move(fileLibrary)),
      m_libraries(libraries)
{
}

QListWidget* CMissingSymbol::List() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(LibraryList));
}

bool CMissingSymbol::OnInitDialog()
{
    const bool result = CCSDialog::OnInitDialog();
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(SymbolText)))
        label->setText(QString::fromStdString(m_symbol));
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(LibraryText)))
        label->setText(QString::fromStdString(m_fileLibrary));
    QListWidget* list = List();
    list->clear();
    if (m_libraries)
        for (const std::string& name : *m_libraries)
            list->addItem(QString::fromStdString(name));
    list->setCurrentRow(-1);
    // The selection signal is connected only below, so this call sets the starting state: no pick,
    // an empty chosen name and OK disabled.
    ReadSelection();
    // The pick is the selection, not the list's current row: a list that
    // takes the focus makes its first row current without the user's
    // choosing it, and OK would then take that namesake.
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { ReadSelection(); });
    // The first click of the pair has already selected the row, so the chosen name is set before
    // OnOK runs.
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnOK(); });
    if (QWidget* skip = GetDlgItem(SkipButton))
        skip->setFocus(Qt::OtherFocusReason);
    return result;
}

void CMissingSymbol::ReadSelection()
{
    // With "A" and "B" listed, picking "B" stores "B" and enables OK; clearing the selection
    // empties the name and disables OK again.
    const QList<QListWidgetItem*> picked = List()->selectedItems();
    const QListWidgetItem* item = picked.isEmpty() ? nullptr : picked.front();
    m_chosen = item ? item->text().toStdString() : std::string();
    if (QWidget* ok = GetDlgItem(platform::IDOK))
        ok->setEnabled(item != nullptr);
}

void CMissingSymbol::OnButton(int id)
{
    // Skip has its own id but ends as IDCANCEL, so the chooser treats it like any other cancel.
    if (id == SkipButton) {
        EndDialog(platform::IDCANCEL);
        return;
    }
    CCSDialog::OnButton(id);
}

bool CMissingSymbolDialogChooser::ChooseLibrary(const std::string& symbol, const std::string& library,
                                                const std::vector<std::string>& libraries, std::string& chosen)
{
    // Equal names collapse into one row. Declared before the dialog, the set is also destroyed
    // after it.
    const diagram::LibraryNameSet names(libraries.begin(), libraries.end());
    CMissingSymbol dialog(symbol, library, &names, QApplication::activeWindow());
    if (dialog.DoModal() != platform::IDOK || dialog.GetChosenLibrary().empty())
        return false;
    // Written only on success; after false the caller's string is unchanged.
    chosen = dialog.GetChosenLibrary();
    return true;
}

}  // namespace vexdesk
