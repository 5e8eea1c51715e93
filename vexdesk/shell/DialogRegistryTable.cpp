// Every dialog, property sheet and property page class of vexdesk, one line
// each: class name, template id, template symbol and a factory that makes
// it on its own. A new dialog class adds its line here; the registry test
// names every class missing from this table.

#include "vexdesk/shell/DialogRegistry.h"

#include "language/Parser.h"
#include "vexdesk/analysis/AcPages.h"
#include "vexdesk/analysis/AnalysisCommands.h"
#include "vexdesk/analysis/NonlinearPages.h"
#include "vexdesk/analysis/SemisymbFreqPage.h"
#include "vexdesk/analysis/SemisymbInitDlg.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/analysis/SemisymbTimePage.h"
#include "vexdesk/analysis/TransformPage.h"
#include "vexdesk/diagram/DiagramPlacePartDlg.h"
#include "vexdesk/diagram/DiagramPropsDlgs.h"
#include "vexdesk/diagram/MissingSymbolDlg.h"
#include "vexdesk/diagram/SynchronizeDlg.h"
#include "vexdesk/edif/NewPartDlg.h"
#include "vexdesk/edif/OrcadDatabaseDlg.h"
#include "vexdesk/edif/OrcadMessagesDlg.h"
#include "vexdesk/edif/OverwriteBuggyFileDlg.h"
#include "vexdesk/library/LibraryExportOptionsDlg.h"
#include "vexdesk/library/LibraryPinDlg.h"
#include "vexdesk/library/LibraryPropertiesDlg.h"
#include "vexdesk/library/LibraryTextProperties.h"
#include "vexdesk/plot/PlotCursorDlg.h"
#include "vexdesk/plot/PlotCustomRangesDlg.h"
#include "vexdesk/plot/PlotExportDlg.h"
#include "vexdesk/plot/PlotTextPropertiesDlg.h"
#include "vexdesk/plot/PlotVariablesDlg.h"
#include "vexdesk/results/OperatorFunctionsDlg.h"
#include "vexdesk/shell/AboutDlg.h"
#include "vexdesk/shell/BatchProcessor.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/FileNew.h"
#include "vexdesk/shell/MessageDetailsDlg.h"
#include "vexdesk/shell/PrefsSheet.h"
#include "vexdesk/shell/PrefsStylePages.h"
#include "vexdesk/shell/ProjectExportDlg.h"
#include "vexdesk/statements/FunctionDialog.h"
#include "vexdesk/statements/InsertModuleDlg.h"
#include "vexdesk/statements/StatementContext.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/statements/SupportDlg.h"
#include "vexdesk/statements/SystemParametersDlg.h"
#include "vexdesk/text/ErrorList.h"
#include "vexdesk/text/ExpressionDialog.h"
#include "vexdesk/tutor/MessageDialogs.h"
#include "vexdesk/tutor/MessageListDlg.h"
#include "vexdesk/ui/HintDlg.h"

#include <map>

namespace vexdesk {

namespace {

// A dialog that needs nothing beyond itself.
template <class T, class... Args>
DialogInstance RegMake(Args&&... args)
{
    // keep stays empty here, so this suits only dialogs that do not hold on to a pointer or
    // reference to an argument. Temporaries such as the TutorMessage{} of the message dialogs are
    // gone when the factory returns; a class that goes on using such an object belongs in RegWith.
    DialogInstance instance;
    // Forwarding keeps the type of nullptr, so it still converts to a parent or item pointer,
    // whereas a literal 0 would arrive as an int and not compile. A bare {} has no type to deduce,
    // which is why the table spells out arguments such as CBatchProcessor::Environment{}.
    instance.dialog = std::make_unique<T>(std::forward<Args>(args)...);
    // The dialog is now known only as a QWidget. Entries that fill it before handing it out, such
    // as the one of CAboutDlg, cast it back with static_cast, which is valid because T is the type
    // made just above.
    return instance;
}

// The dialog and what it shows, which outlives it.
template <class Keep>
DialogInstance RegWith(std::shared_ptr<Keep> keep, std::unique_ptr<QWidget> dialog)
{
    // The table passes keep by copy and builds the dialog from *keep in the same call. Arguments
    // are evaluated in no fixed order, so moving keep there could leave it null before the
    // dialog's constructor reads it. Copying the shared pointer avoids that at the price of one
    // reference count.
    DialogInstance instance;
    // Converting to shared_ptr<void> drops the type but not the deleter, so a problem still ends
    // with SafeDelete and a CPlots with PlotsDeleter.
    instance.keep = std::move(keep);
    // Members are destroyed in reverse order of declaration, so the dialog goes before what it
    // shows. Assigning to a live DialogInstance works the other way, keep first, so its dialog has
    // to be reset beforehand.
    instance.dialog = std::move(dialog);
    return instance;
}

// A small problem for the dialogs that show one's analyses.
std::shared_ptr<CProblemInfo> RegProblem()
{
    // Each call parses the text again, so two dialogs never share a problem and a change made
    // through one cannot show in the other. The text holds one resistor, one capacitor and one *TR
    // block with a PRINT line, which gives the analysis dialogs something to list.
    CProblemInfo* problem = ParseProblemText("*SYSTEM;\nR1 a, 0 = 1k;\nC1 a = 1u;\n*TR;\nTR 0 10m;\nPRINT V.C1;\n"
                                             "RUN;\n*END;\n",
                                             "dialog.prb");
    // The problem is released through SafeDelete instead of a plain delete, so the deleter has to
    // be given here, where the pointer is first owned. The test for null matters because a
    // shared_ptr built from a pointer and a deleter calls the deleter even when the pointer is
    // null.
    return std::shared_ptr<CProblemInfo>(problem, [](CProblemInfo* p) {
        if (p)
            p->SafeDelete();
    });
}

// Hints shown by the tool leave no trace in the settings.
class CRegHintSettings : public ui::IHintSettings {
public:
    // Stays empty even after WritePosition, since the class stores nothing. A hint opened by the
    // tool therefore starts without a remembered place each time, whatever the user's own settings
    // say.
    std::optional<QPoint> ReadPosition() override { return std::nullopt; }
    void ForgetPosition() override {}
    void WritePosition(QPoint) override {}
    // Dropping the name means that ticking the box in a hint opened by the tool does not silence
    // that hint in the program itself.
    void WriteDoNotShow(const std::string&) override {}
};

// An empty text that refuses edits.
class CRegStatementDocument : public IStatementDocument {
public:
    // The text reads as empty at all times, which fits ReplaceRange refusing each edit: an
    // accepted one would have to show up here.
    std::string GetText() const override { return {}; }
    std::string GetPathName() const override { return "dialog.prb"; }
    bool IsSubmodel() const override { return false; }
    // Refuses even an empty range. A caller has to take false as "not inserted" and must not count
    // on the text having changed.
    bool ReplaceRange(int, int, const std::string&) override { return false; }
    // There is no flag to set, because no edit is ever accepted.
    void SetModified() override {}
};

// For the pages whose constructor takes the module dialog they belong to. The page is handed out
// as the dialog, while the module dialog is only its companion and is not shown here.
template <class Page>
DialogInstance RegModulePage()
{
    // A fresh owner for each call, so pages opened one after another do not see each other's
    // entries. It is shared, not unique, because keep has to hold it behind a shared_ptr<void>.
    auto owner = std::make_shared<CInsertModuleDlg>();
    auto page = std::make_unique<Page>(*owner);
    // The owner goes into keep and so outlives the page that was constructed with a reference to
    // it. The page converts to a QWidget pointer, whose virtual destructor still destroys the
    // whole page.
    return RegWith(owner, std::move(page));
}

// Building the table makes no widget; it only stores the factories, and a dialog comes into being
// when make is called. The factories capture nothing, so each can be called repeatedly and gives a
// new, independent instance. Calling make needs a QApplication, as constructing a QWidget does,
// but reading names, ids and symbols does not.
std::vector<DialogRegistration> RegTable()
{
    // Fields are matched by position: class name, template id, symbol, factory. Class names are
    // written without their namespace, so ui::CHintDlg is listed as "CHintDlg". A sheet has id 0
    // but still a symbol, since the picture is named after it. Use RegMake when the constructor's
    // arguments suffice, RegWith when the dialog goes on using an object, and fill the dialog
    // inside the factory when it would otherwise come up blank, as CPrefsSheet does. The
    // initializer list is copied into the vector, so factories must be copyable.
    return {
        // Shell
        {"CAboutDlg", IDD_ABOUTBOX, "IDD_ABOUTBOX", [] { auto instance = RegMake<CAboutDlg>(); FillAboutDlg(static_cast<CAboutDlg&>(*instance.dialog)); return instance; }},
        {"CMessageDetailsDlg", IDD_MESSAGE_DETAILS, "IDD_MESSAGE_DETAILS", [] { return RegMake<CMessageDetailsDlg>(2); }},
        {"CFileNewDlg", IDD_FILE_NEW, "IDD_FILE_NEW", [] { auto instance = RegMake<CFileNewDlg>(); PrepareFileNewDlg(static_cast<CFileNewDlg&>(*instance.dialog)); return instance; }},
        {"CBatchProcessor", IDD_BATCH_PROCESSOR, "IDD_BATCH_PROCESSOR", [] { return RegMake<CBatchProcessor>(CBatchProcessor::Environment{}); }},
        {"CProjectExportDlg", IDD_PROJECT_EXPORT, "IDD_PROJECT_EXPORT", [] { return RegMake<CProjectExportDlg>(); }},
        {"CPrefsSheet", 0, "IDD_PREFERENCES", [] { auto instance = RegMake<CPrefsSheet>(); static_cast<CPrefsSheet&>(*instance.dialog).Fill(ReadOptionsValues(GetProgramDir())); return instance; }},
        {"CPrefsEditorPage", 364, "IDD_PREFS_EDITOR", [] { return RegMake<CPrefsEditorPage>(); }},
        {"CPrefsPlotPage", 367, "IDD_PREFS_PLOT", [] { return RegMake<CPrefsPlotPage>(); }},
        {"CPrefsDiagramPage", 362, "IDD_PREFS_DIAGRAM", [] { return RegMake<CPrefsDiagramPage>(); }},
        {"CPrefsToolsPage", 370, "IDD_PREFS_TOOLS", [] { return RegMake<CPrefsToolsPage>(); }},
        {"CPrefsDirsPage", 363, "IDD_PREFS_DIRS", [] { return RegMake<CPrefsDirsPage>(); }},
        // Toolkit and texts
        {"CHintDlg", ui::IDD_HINT, "IDD_HINT", [] { auto settings = std::make_shared<CRegHintSettings>(); return RegWith(settings, std::make_unique<ui::CHintDlg>(nullptr, *settings)); }},
        {"CExpressionDlg", IDD_EXPRESSION, "IDD_EXPRESSION", [] { return RegMake<CExpressionDlg>(); }},
        {"CListOfErrorsDlg", IDD_LIST_OF_ERRORS, "IDD_LIST_OF_ERRORS", [] { return RegMake<CListOfErrorsDlg>(); }},
        // Tutor messaging
        {"CMessageReceivedDlg", tutor::IDD_MESSAGE_RECEIVED, "IDD_MESSAGE_RECEIVED", [] { return RegMake<tutor::CMessageReceivedDlg>(tutor::TutorMessage{}, nullptr); }},
        {"CMessageSendDlg", tutor::IDD_MESSAGE_SEND, "IDD_MESSAGE_SEND", [] { auto directory = std::make_shared<std::map<std::string, std::string>>(); return RegWith(directory, std::make_unique<tutor::CMessageSendDlg>(*directory, nullptr)); }},
        {"CMessageReplyDlg", tutor::IDD_MESSAGE_REPLY, "IDD_MESSAGE_REPLY", [] { return RegMake<tutor::CMessageReplyDlg>(tutor::TutorMessage{}, nullptr); }},
        {"CMessageListDlg", 0, "IDD_MESSAGE_LIST", [] { return RegMake<tutor::CMessageListDlg>(nullptr); }},
        // Statements
        {"CInsertElementDlg", CInsertElementDlg::TemplateId, "IDD_INSERT_ELEMENT", [] { return RegMake<CInsertElementDlg>(); }},
        {"CInsertCouplingDlg", CInsertCouplingDlg::TemplateId, "IDD_INSERT_COUPLING", [] { return RegMake<CInsertCouplingDlg>(); }},
        {"CInsertBlockDlg", CInsertBlockDlg::TemplateId, "IDD_INSERT_BLOCK", [] { return RegMake<CInsertBlockDlg>(); }},
        {"CInsertEquationDlg", CInsertEquationDlg::TemplateId, "IDD_INSERT_EQUATION", [] { return RegMake<CInsertEquationDlg>(); }},
        {"CInsertEventDlg", CInsertEventDlg::TemplateId, "IDD_INSERT_EVENT", [] { return RegMake<CInsertEventDlg>(); }},
        {"CInsertFunctionDlg", CInsertFunctionDlg::TemplateId, "IDD_INSERT_FUNCTION", [] { return RegMake<CInsertFunctionDlg>(); }},
        {"CInsertFunctionAlteredPage", CInsertFunctionAlteredPage::TemplateId, "IDD_FUNCTION_ALTERED", [] { return RegMake<CInsertFunctionAlteredPage>(); }},
        {"CInsertFunctionRootPage", CInsertFunctionRootPage::TemplateId, "IDD_FUNCTION_ROOT", [] { return RegMake<CInsertFunctionRootPage>(); }},
        {"CInsertFunctionPolyPage", CInsertFunctionPolyPage::TemplateId, "IDD_FUNCTION_POLY", [] { return RegMake<CInsertFunctionPolyPage>(); }},
        {"CInsertFunctionTabPage", CInsertFunctionTabPage::TemplateId, "IDD_FUNCTION_TAB", [] { return RegMake<CInsertFunctionTabPage>(); }},
        {"CInsertFunctionPulsePage", CInsertFunctionPulsePage::TemplateId, "IDD_FUNCTION_PULSE", [] { return RegMake<CInsertFunctionPulsePage>(); }},
        {"CInsertFunctionAugmentingPage", CInsertFunctionAugmentingPage::TemplateId, "IDD_FUNCTION_AUGMENTING", [] { return RegMake<CInsertFunctionAugmentingPage>(); }},
        {"CInsertFunctionTrimmingPage", CInsertFunctionTrimmingPage::TemplateId, "IDD_FUNCTION_TRIMMING", [] { return RegMake<CInsertFunctionTrimmingPage>(); }},
        {"CInsertFunctionPeriodicityPage", CInsertFunctionPeriodicityPage::TemplateId, "IDD_FUNCTION_PERIODICITY", [] { return RegMake<CInsertFunctionPeriodicityPage>(); }},
        {"CInsertModuleDlg", CInsertModuleDlg::TemplateId, "IDD_INSERT_MODULE", [] { return RegMake<CInsertModuleDlg>(); }},
        {"CInsertModulePropertiesPage", CInsertModulePropertiesPage::TemplateId, "IDD_MODULE_PROPERTIES", [] { return RegModulePage<CInsertModulePropertiesPage>(); }},
        {"CInsertModuleInterfacePage", CInsertModuleInterfacePage::TemplateId, "IDD_MODULE_INTERFACE", [] { return RegModulePage<CInsertModuleInterfacePage>(); }},
        {"CInsertModuleParametersPage", CInsertModuleParametersPage::TemplateId, "IDD_MODULE_PARAMETERS", [] { return RegModulePage<CInsertModuleParametersPage>(); }},
        {"CSystemParametersDlg", CSystemParametersDlg::TemplateId, "IDD_SYSTEM_PARAMETERS", [] { auto document = std::make_shared<CRegStatementDocument>(); return RegWith(document, std::make_unique<CSystemParametersDlg>(*document, [] { return static_cast<CSystemInfo*>(nullptr); })); }},
        {"CUnknownIdentifierDlg", CUnknownIdentifierDlg::TemplateId, "IDD_UNKNOWN_IDENTIFIER", [] { return RegMake<CUnknownIdentifierDlg>(std::string("Unknown identifier")); }},
        {"CUnknownFunctionDlg", CUnknownFunctionDlg::TemplateId, "IDD_UNKNOWN_FUNCTION", [] { return RegMake<CUnknownFunctionDlg>(std::string("Unknown function")); }},
        // Analyses
        {"CAnalysisSelectDlg", 303, "IDD_ANALYSIS_SELECT", [] { auto problem = RegProblem(); return RegWith(problem, std::make_unique<CAnalysisSelectDlg>(nullptr, *problem, -1)); }},
        {"CNonlinearSheet", 0, "IDD_NONLINEAR", [] { auto problem = RegProblem(); return RegWith(problem, std::make_unique<CNonlinearSheet>(nullptr, problem.get())); }},
        {"CNonlinearAnalysisPage", 347, "IDD_NONLINEAR_ANALYSIS", [] { return RegMake<CNonlinearAnalysisPage>(); }},
        {"CNonlinearControlPage", 348, "IDD_NONLINEAR_CONTROL", [] { return RegMake<CNonlinearControlPage>(); }},
        {"CNonlinearInitPage", 349, "IDD_NONLINEAR_INIT", [] { return RegMake<CNonlinearInitPage>(); }},
        {"CNonlinearModifyPage", 402, "IDD_NONLINEAR_MODIFY", [] { return RegMake<CNonlinearModifyPage>(); }},
        {"CNonlinearOutputPage", 350, "IDD_NONLINEAR_OUTPUT", [] { return RegMake<CNonlinearOutputPage>(); }},
        {"CAcSheet", 0, "IDD_AC", [] { auto problem = RegProblem(); return RegWith(problem, std::make_unique<CAcSheet>(nullptr, problem.get())); }},
        {"CAcOutputPage", 301, "IDD_AC_OUTPUT", [] { return RegMake<CAcOutputPage>(); }},
        {"CAcScalePage", 302, "IDD_AC_SCALE", [] { return RegMake<CAcScalePage>(); }},
        {"CSemisymbSheet", 0, "IDD_SEMISYMB", [] { auto problem = RegProblem(); return RegWith(problem, std::make_unique<CSemisymbSheet>(nullptr, problem.get())); }},
        {"CSemisymbFreqPage", 373, "IDD_SEMISYMB_FREQ", [] { return RegMake<CSemisymbFreqPage>(); }},
        {"CSemisymbTimePage", 376, "IDD_SEMISYMB_TIME", [] { return RegMake<CSemisymbTimePage>(); }},
        {"CSemisymbFunctionsPage", 374, "IDD_SEMISYMB_FUNCTIONS", [] { return RegMake<CSemisymbFunctionsPage>(); }},
        {"CSemisymbInitDlg", 375, "IDD_SEMISYMB_INIT", [] { auto problem = RegProblem(); return RegWith(problem, std::make_unique<CSemisymbInitDlg>(*problem, nullptr)); }},
        // Plots and results
        {"CPlotTextPropertiesDlg", IDD_PLOT_TEXT_PROPERTIES, "IDD_PLOT_TEXT_PROPERTIES", [] { return RegMake<CPlotTextPropertiesDlg>(); }},
        {"CPlotCursorDlg", IDD_PLOT_CURSOR, "IDD_PLOT_CURSOR", [] { return RegMake<CPlotCursorDlg>(); }},
        {"CPlotExportDlg", 357, "IDD_PLOT_EXPORT", [] { return RegMake<CPlotExportDlg>(); }},
        {"CPlotPrintscalingDlg", 358, "IDD_PLOT_PRINTSCALING", [] { return RegMake<CPlotPrintscalingDlg>(); }},
        {"CPlotSelectImportDlg", 359, "IDD_PLOT_SELECT_IMPORT", [] { auto plots = std::shared_ptr<CPlots>(new CPlots, PlotsDeleter()); return RegWith(plots, std::make_unique<CPlotSelectImportDlg>(plots.get(), std::string(), std::string())); }},
        {"CPlotSelectvarsDlg", 360, "IDD_PLOT_SELECTVARS", [] { auto plots = std::shared_ptr<CPlots>(new CPlots, PlotsDeleter()); return RegWith(plots, std::make_unique<CPlotSelectvarsDlg>(plots.get(), std::string(), nullptr)); }},
        {"CPlotCustomRangesDlg", 356, "IDD_PLOT_CUSTOM_RANGES", [] { auto plot = std::make_shared<CPlot>(); return RegWith(plot, std::make_unique<CPlotCustomRangesDlg>(plot.get())); }},
        {"COperatorFunctionsDlg", 372, "IDD_OPERATOR_FUNCTIONS", [] { return RegMake<COperatorFunctionsDlg>(); }},
        // Diagrams
        {"CDiagramPlacePartDlg", IDD_DIAGRAM_PLACE_PART, "IDD_DIAGRAM_PLACE_PART", [] { return RegMake<CDiagramPlacePartDlg>(); }},
        {"CMissingSymbol", CMissingSymbol::IDD, "IDD_MISSING_SYMBOL", [] { auto libraries = std::make_shared<diagram::LibraryNameSet>(); return RegWith(libraries, std::make_unique<CMissingSymbol>("symbol", "library.lbr", libraries.get())); }},
        {"CSynchronizeDlg", CSynchronizeDlg::IDD, "IDD_SYNCHRONIZE", [] { return RegMake<CSynchronizeDlg>(); }},
        {"CDiagramTitleDlg", CDiagramTitleDlg::IDD, "IDD_DIAGRAM_TITLE", [] { return RegMake<CDiagramTitleDlg>(); }},
        {"CPartPropsElementDlg", CPartPropsElementDlg::IDD, "IDD_PART_PROPS_ELEMENT", [] { return RegMake<CPartPropsElementDlg>(nullptr, true, false); }},
        {"CPartPropsModuleDlg", CPartPropsModuleDlg::IDD, "IDD_PART_PROPS_MODULE", [] { return RegMake<CPartPropsModuleDlg>(nullptr, false); }},
        {"CPartPropsLabelDlg", CPartPropsLabelDlg::IDD, "IDD_PART_PROPS_LABEL", [] { return RegMake<CPartPropsLabelDlg>(); }},
        {"CBusEntryProperties", CBusEntryProperties::IDD, "IDD_BUS_ENTRY_PROPERTIES", [] { return RegMake<CBusEntryProperties>(); }},
        {"CTextNoteDlg", CTextNoteDlg::IDD, "IDD_TEXT_NOTE", [] { return RegMake<CTextNoteDlg>(); }},
        {"CModelViewerDialog", CModelViewerDialog::IDD, "IDD_MODEL_VIEWER", [] { return RegMake<CModelViewerDialog>(std::string("submodel.mod"), nullptr); }},
        // Symbol libraries
        {"CLibraryPropertiesDlg", CLibraryPropertiesDlg::IDD, "IDD_LIBRARY_PROPERTIES", [] { return RegMake<CLibraryPropertiesDlg>(); }},
        {"CLibraryTextProperties", CLibraryTextProperties::IDD, "IDD_LIBRARY_TEXT_PROPERTIES", [] { return RegMake<CLibraryTextProperties>(); }},
        {"CLibraryPinDlg", CLibraryPinDlg::IDD, "IDD_LIBRARY_PIN", [] { auto pin = std::make_shared<diagram::CDSymbolPin>(); return RegWith(pin, std::make_unique<CLibraryPinDlg>(pin.get())); }},
        {"CLibraryExportOptionsDlg", CLibraryExportOptionsDlg::IDD, "IDD_LIBRARY_EXPORT_PS", [] { return RegMake<CLibraryExportOptionsDlg>(); }},
        // Netlist import
        {"CNewPartDlg", edif::CNewPartDlg::TemplateId, "IDD_NEW_ORCAD_PART", [] { return RegMake<edif::CNewPartDlg>(nullptr, "RES", "", true); }},
        {"COrcadDatabaseDlg", edif::COrcadDatabaseDlg::TemplateId, "IDD_ORCAD_DATABASE", [] { return RegMake<edif::COrcadDatabaseDlg>(edif::MakeOrcadMappingPaths(GetDataDir(), GetProgramDir())); }},
        {"COrcadMessagesDlg", edif::COrcadMessagesDlg::TemplateId, "IDD_ORCAD_MESSAGES", [] { auto dialog = std::make_unique<edif::COrcadMessagesDlg>(); dialog->SetLines({"Conversion successfuly completed"}); DialogInstance instance; instance.dialog = std::move(dialog); return instance; }},
        {"COverwriteBuggyFileDlg", edif::COverwriteBuggyFileDlg::TemplateId, "IDD_OVERWRITE_BUGGY_FILE", [] { return RegMake<edif::COverwriteBuggyFileDlg>(); }},
    };
}

}  // namespace

// The registry is built on the first call and lives until the program ends. It is const and never
// grows, so references to it and pointers to its entries stay valid for callers that keep them.
const std::vector<DialogRegistration>& DialogRegistry()
{
    // A static inside the function is initialized once, even when several threads make the first
    // call, and does not depend on the order in which the globals of different source files are
    // set up.
    static const std::vector<DialogRegistration> registry = RegTable();
    return registry;
}

// Compares the whole name, case included: "CAcSheet" is found, "cacsheet" and "ui::CHintDlg" are
// not. Should two entries share a name, the first one wins. The result points into the vector
// passed in, so that vector must outlive it; do not pass a temporary.
const DialogRegistration* FindDialogRegistration(const std::vector<DialogRegistration>& registry,
                                                 const std::string& className)
{
    // The loop variable has to be a reference, because its address is returned. With a copy the
    // caller would get a pointer to an object that is gone when the loop ends.
    for (const DialogRegistration& registration : registry)
        if (registration.className == className)
            return &registration;
    // An unknown name is an ordinary outcome, not an error, so the caller must test for null
    // before using make. An empty registry ends here too.
    return nullptr;
}

}  // namespace vexdesk
