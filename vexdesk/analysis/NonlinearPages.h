#pragma once

#include <vector>

#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/NonlinearRules.h"

namespace vexdesk {

class CDropDownEdit;
class CTreeListCtrl;
class CTreeListItem;

// "Analysis": the mode with its range, the equidistant results and Hold.
class CNonlinearAnalysisPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CNonlinearAnalysisPage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    // Enables the controls by the states of the radio buttons and boxes.
    void UpdateControls();
    // The page's fields as the writers read them.
    NonlinearAnalysisData GetData() const;

    int mode = nmTransient;
    bool equidistant = false;
    bool hold = false;
    bool sweeping = false;
    SourceValue timeFrom;
    SourceValue timeTo;
    SourceValue sweptFrom;
    SourceValue sweptTo;
    SourceValue points;
    SourceValue harmonics;
    SourceValue period;
    std::string parameter;
    bool infinite = false;
    SourceValue samples;
    // Not shown: carried from the loaded TR command.
    CarriedTrParts carried;

private:
    CDropDownEdit* m_parameterEdit = nullptr;
};

// "Computation Control": the RUN's control parameters against their
// defaults. Variant 1 lists all of them, 0 only WPRINT.
class CNonlinearControlPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CNonlinearControlPage(CAnalysisSheet* sheet = nullptr, int variant = 1);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    // A "Value" cell was edited.
    void OnValueEdited(CTreeListItem* row);
    CTreeListCtrl* Tree() const { return m_tree; }

    std::vector<IndexedValue> parameters;

private:
    CTreeListCtrl* m_tree = nullptr;
    int m_variant;
};

// "Initial Values": the initial-values mode and the INIT assignments.
// Variant 0 nonlinear, 1 numerical frequency (no mode buttons); the variant
// is also the section kind whose INIT commands it reads.
class CNonlinearInitPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CNonlinearInitPage(CAnalysisSheet* sheet = nullptr, int variant = 0);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnValueEdited(CTreeListItem* row);
    CTreeListCtrl* Tree() const { return m_tree; }

    std::vector<InitialValueEntry> entries;
    int initialValuesMode = ivKeepLastSolution;

private:
    CTreeListCtrl* m_tree = nullptr;
    int m_variant;
};

// "System Parameters": the MODIFY assignments.
class CNonlinearModifyPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CNonlinearModifyPage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnValueEdited(CTreeListItem* row);
    CTreeListCtrl* Tree() const { return m_tree; }

    std::vector<InitialValueEntry> entries;

private:
    CTreeListCtrl* m_tree = nullptr;
};

// "Desired Variables": the PRINT variables, checked in a tree of variables
// or of differentiated variables.
class CNonlinearOutputPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CNonlinearOutputPage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    // Shows the tree that the radio buttons choose.
    void OnTreeChoice();
    void OnCheckChanged(CTreeListItem* row);
    CTreeListCtrl* Tree(bool differentiated) const { return differentiated ? m_diffTree : m_tree; }

    std::vector<SymbolRef> selection;

private:
    CTreeListCtrl* m_tree = nullptr;
    CTreeListCtrl* m_diffTree = nullptr;
};

// "Nonlinear Analysis": analysis, desired variables, initial values, system
// parameters (only after an earlier RUN) and computation control.
class CNonlinearSheet : public CAnalysisSheet {
    Q_OBJECT
public:
    CNonlinearSheet(QWidget* parent = nullptr, const CProblemInfo* problem = nullptr, int position = 0);

    void GetData(AnalysisSheetData& data) const override;
    bool ShowsParameters() const { return m_parametersShown; }

    CNonlinearAnalysisPage* analysisPage;
    CNonlinearOutputPage* outputPage;
    CNonlinearInitPage* initPage;
    CNonlinearModifyPage* modifyPage;
    CNonlinearControlPage* controlPage;

private:
    bool m_parametersShown = false;
};

// Makes the nonlinear sheet the one of kind 0.
void RegisterNonlinearSheet();

}  // namespace vexdesk
