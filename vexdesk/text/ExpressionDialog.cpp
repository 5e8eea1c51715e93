/*
 * Offers the names, functions and operators an expression can use in three lists and puts the
 * double-clicked one into a target window. CExpressionContent holds a counted reference to the
 * parse information, fills the lists from it and turns a row back into text; CExpressionDlg owns
 * the lists and hands that text to the target. Information that arrives while the dialog is hidden
 * waits in m_pendingInfo until showEvent. Rows carry SymbolRef values whose indices mean something
 * only together with the held information, so rows and information have to change together. The
 * layout is read in the constructor and written in the destructor.
 */
#include "vexdesk/text/ExpressionDialog.h"

#include "vexdesk/ui/CSDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "language/ParseResults.h"
#include "language/Vocabulary.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

enum : unsigned int {
    IDS_SUBMODELS = 397,
    IDS_DESCRIPTION = 3184,
    IDS_ELEMENT_ACROSS = 3207,
    IDS_ELEMENT_PARAMETERS = 3209,
    IDS_ELEMENT_THROUGH = 3210,
    IDS_NODES = 3213,
    IDS_EXTERNAL_PARAMETERS = 3214,
    IDS_SOLVED = 3218,
    IDS_EVALUATED = 3223,
    IDS_MORVEX_FUNCTIONS = 3225,
    IDS_USER_FUNCTIONS = 3264,
    IDS_INDEPENDENT = 3282,
    IDS_TIME = 3283,
    IDS_FREQ = 3284,
    IDS_TEMP = 3285,
    IDS_VARIABLE = 3286,
};

const utils::StringTableEntry kExpressionDialogStrings[] = {
    {IDS_SUBMODELS, "Submodels:"},
    {IDS_DESCRIPTION, "Description"},
    {IDS_ELEMENT_ACROSS, "Element across variables:"},
    {IDS_ELEMENT_PARAMETERS, "Element parameters:"},
    {IDS_ELEMENT_THROUGH, "Element through variables:"},
    {IDS_NODES, "Nodes/branches:"},
    {IDS_EXTERNAL_PARAMETERS, "External parameters:"},
    {IDS_SOLVED, "Solved variables:"},
    {IDS_EVALUATED, "Evaluated variables:"},
    {IDS_MORVEX_FUNCTIONS, "Morvex functions:"},
    {IDS_USER_FUNCTIONS, "User functions"},
    {IDS_INDEPENDENT, "Independent variables:"},
    {IDS_TIME, "for Num. Nonlin. Analysis"},
    {IDS_FREQ, "for Num. Freq. Analysis"},
    {IDS_TEMP, "ambient parameter"},
    {IDS_VARIABLE, "Variable"},
};

const char* const kLayoutKey = "Software\\QOR\\vexdesk\\Layout\\Dialogs\\Expression";

// The symbol doubles as the row's text, which InsertionFor inserts unchanged.
struct OperatorRow {
    const char* symbol;
    const char* description;
};
const OperatorRow kOperators[] = {
    {"+", "addition"},       {"-", "substraction"},  {"*", "multiplication"}, {"/", "division"},
    {"**", "power"},         {"=", "equal"},         {"<>", "not equal"},     {"<", "less than"},
    {"<=", "less or equal"}, {">", "greater than"},  {">=", "greater or equal"}, {"&", "logical AND"},
    {"|", "logical OR"},     {"%", "differentiation"},
};

// The standard functions offered: the first entries of the front end's table.
constexpr int kOfferedFunctions = 21;

// Registers first, because the content functions can ask for strings without a dialog having been
// constructed.
std::string Text(unsigned int id)
{
    RegisterExpressionStrings();
    return utils::LoadStringResource(id);
}

// An item that starts exactly at the caret counts as after it: with the caret at 120, from 120 is
// greyed and from 119 is not.
bool AtOrAfter(const TextPosition& position, int caret) { return position.from >= caret; }

// Appends rows of one group, the heading going in before the first.
class GroupWriter {
public:
    GroupWriter(CTreeListModel& list, CTreeListItem* parent, unsigned int heading)
        : m_list(list), m_parent(parent), m_heading(heading)
    {
    }
    // The heading waits for the first row, so an empty group leaves no trace. FillSymbols depends
    // on this: it removes a submodel node that has no children, and an early heading would keep
    // the node alive.
    void Add(const SymbolRef& ref, std::string name, const std::string& description, bool greyed)
    {
        if (!m_headed) {
            m_list.AppendItem(TreeListNewHeading(Text(m_heading)), m_parent);
            m_headed = true;
        }
        // The row gets its own copy of the reference, so the caller's may be a temporary.
        CTreeListItem* row = m_list.AppendItem(
            TreeListNewItemWithObject(std::make_unique<SymbolRef>(ref), name, description.c_str()), m_parent);
        row->greyed = greyed;
    }

private:
    // Held by reference: the list must outlive the writer, which is meant for one block of
    // FillSymbols.
    CTreeListModel& m_list;
    CTreeListItem* m_parent;
    unsigned int m_heading;
    bool m_headed = false;
};

// The cast is unchecked, so leaf rows that carry an object in these lists must carry a SymbolRef.
// Headings and submodel nodes yield null.
const SymbolRef* RefOf(const CTreeListItem* row)
{
    return row && row->kind == CTreeListItem::Leaf ? static_cast<const SymbolRef*>(row->GetObject()) : nullptr;
}

}  // namespace

void RegisterExpressionStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kExpressionDialogStrings); });
}

// ---- Content ----------------------------------------------------------------------------

CExpressionContent::~CExpressionContent() { Release(); }

// Clearing the pointer makes a second call harmless, as when Clear is followed by the destructor.
void CExpressionContent::Release()
{
    if (m_info)
        m_info->Release();
    m_info = nullptr;
}

void CExpressionContent::FillOperators(CTreeListModel& operators)
{
    for (const OperatorRow& row : kOperators)
        operators.AppendItem(TreeListNewItem(row.symbol, row.description));
}

// Appends without emptying the list, so callers that refill must delete the old rows first. The "(
// )" row gets kind skNone, by which InsertionFor recognizes plain parentheses.
void CExpressionContent::FillFixedFunctions(CTreeListModel& functions)
{
    functions.AppendItem(TreeListNewHeading(Text(IDS_MORVEX_FUNCTIONS)));
    functions.AppendItem(TreeListNewItemWithObject(std::make_unique<SymbolRef>(skNone, 0), "( )"));
    // Sorts indices instead of names, because each row's reference needs the function's place in
    // FunctionNames, not its place in the list.
    std::vector<int> order(kOfferedFunctions);
    for (int i = 0; i < kOfferedFunctions; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        // The string_view wrapping makes this a comparison by characters.
        return std::string_view(FunctionNames[a]) < std::string_view(FunctionNames[b]);
    });
    for (int index : order)
        functions.AppendItem(TreeListNewItemWithObject(std::make_unique<SymbolRef>(skBuiltinFunction, index),
                                                       std::string(FunctionNames[index]) + "( )"));
}

void CExpressionContent::SetSystemInfo(CTreeListModel& variables, CTreeListModel& functions, CSystemInfo* info,
                                       int caret)
{
    // Taken before Release: if info is the one already held, releasing first could drop its last
    // reference.
    if (info)
        info->AddRef();
    Release();
    m_info = info;
    // A null info gives up the reference but leaves the rows standing; InsertionFor then answers
    // only for operators, plain parentheses and built-in functions.
    if (!info)
        return;
    variables.DeleteAllItems();
    functions.DeleteAllItems();
    // The fixed functions go in before FillSymbols so that user functions and submodel nodes
    // follow them. m_info must already be set here, since FillSymbols reads the descriptions
    // through it.
    FillFixedFunctions(functions);
    FillSymbols({}, variables, variables.GetRootItem(), functions, functions.GetRootItem(), *info, 0, caret,
                false);
    variables.SelectItem(nullptr, 0, false, false);
    functions.SelectItem(nullptr, 0, false, false);
}

void CExpressionContent::Clear(CTreeListModel& variables, CTreeListModel& functions)
{
    Release();
    variables.DeleteAllItems();
    functions.DeleteAllItems();
    FillFixedFunctions(functions);
}

// Adds the symbols of one system and calls itself for its submodels. Instance 0 is the top level,
// whose rows go straight under the given parents; another instance first gets a node named prefix
// in both lists. The result tells whether this level left something in the variables list, which
// the caller needs to place the "Submodels:" heading.
bool CExpressionContent::FillSymbols(const std::string& prefix, CTreeListModel& variables,
                                     CTreeListItem* variablesParent, CTreeListModel& functions,
                                     CTreeListItem* functionsParent, const CSystemInfo& system, int instance,
                                     int caret, bool greyed)
{
    CTreeListItem* variablesNode = nullptr;
    CTreeListItem* functionsNode = nullptr;
    // The nodes must exist before their children can be appended; those that stay empty are taken
    // out again at the end.
    if (instance != 0) {
        variablesNode = variables.AppendItem(TreeListNewNode(prefix), variablesParent);
        functionsNode = functions.AppendItem(TreeListNewNode(prefix), functionsParent);
        variablesNode->greyed = functionsNode->greyed = greyed;
        variablesParent = variablesNode;
        functionsParent = functionsNode;
    }
    const bool top = instance == 0;
    // Two references are in play. The name is looked up in this system by kind and index alone,
    // which gives it without the submodel's path. The stored reference also carries the instance,
    // so that m_info can find the same symbol from the top level, here for the description and
    // later in InsertionFor.
    auto row = [&](GroupWriter& group, int kind, int index, bool grey) {
        const std::string name = system.GetSymbolName(SymbolRef(kind, index), true, "?");
        const SymbolRef ref(kind, index, instance);
        group.Add(ref, name, m_info->GetSymbolDescription(ref), grey);
    };

    {
        // Pins first (branches are the ones declared with "I."), then the inner nodes.
        GroupWriter group(variables, variablesParent, IDS_NODES);
        // A null pin record still gets a row, as a pole, so that row indices match the pin table.
        // Pins, nodes and solved variables are passed false and stay ungreyed even inside a greyed
        // submodel.
        for (std::size_t i = 0; i < system.pins.size(); ++i)
            row(group, system.pins[i] && system.pins[i]->isBranch ? skBranch : skPole, static_cast<int>(i), false);
        for (std::size_t i = 0; i < system.nodes.size(); ++i)
            row(group, skNode, static_cast<int>(i), false);
    }
    {
        GroupWriter group(variables, variablesParent, IDS_EXTERNAL_PARAMETERS);
        for (std::size_t i = 0; i < system.formalParameters.size(); ++i)
            row(group, skFormalParameter, static_cast<int>(i), greyed);
    }
    {
        GroupWriter group(variables, variablesParent, IDS_SOLVED);
        // Null records are skipped here, because the variables to list are inside the record.
        for (const SysvarRecord* sysvar : system.sysvars)
            if (sysvar)
                for (const SymbolRef& variable : sysvar->variables)
                    row(group, variable.kind, variable.index, false);
    }
    // The caret is compared only with positions of the top level. Inside a submodel the inherited
    // flag decides, so elements there are grey exactly when the instance that contains them is.
    const auto elementGreyed = [&](std::size_t i) {
        return greyed || (top && system.elements[i] && AtOrAfter(system.elements[i]->position, caret));
    };
    // Each element is listed three times, once under each heading, with the kind telling the rows
    // apart.
    for (auto [heading, kind] : {std::pair{IDS_ELEMENT_ACROSS, skElementAcross},
                                 std::pair{IDS_ELEMENT_THROUGH, skElementThrough},
                                 std::pair{IDS_ELEMENT_PARAMETERS, skElement}}) {
        GroupWriter group(variables, variablesParent, heading);
        for (std::size_t i = 0; i < system.elements.size(); ++i)
            row(group, kind, static_cast<int>(i), elementGreyed(i));
    }
    {
        GroupWriter group(variables, variablesParent, IDS_EVALUATED);
        for (std::size_t i = 0; i < system.definitions.size(); ++i)
            row(group, skDefinition, static_cast<int>(i),
                greyed || (top && system.definitions[i] && AtOrAfter(system.definitions[i]->position, caret)));
    }
    // These belong to no submodel, so they appear once. Index -1 marks that there is no table
    // entry behind them, and name and description are given directly.
    if (top) {
        GroupWriter group(variables, variablesParent, IDS_INDEPENDENT);
        group.Add(SymbolRef(skTime, -1), "time", Text(IDS_TIME), false);
        group.Add(SymbolRef(skFrequency, -1), "freq", Text(IDS_FREQ), false);
        group.Add(SymbolRef(skTemperature, -1), "temp", Text(IDS_TEMP), false);
    }

    if (!system.functions.empty()) {
        functions.AppendItem(TreeListNewHeading(Text(IDS_USER_FUNCTIONS)), functionsParent);
        for (std::size_t i = 0; i < system.functions.size(); ++i) {
            const FunctionRecord* function = system.functions[i];
            const std::string name = function ? function->name : std::string("?");
            CTreeListItem* item = functions.AppendItem(
                TreeListNewItemWithObject(
                    std::make_unique<SymbolRef>(skUserFunction, static_cast<int>(i), instance), name + "( )"),
                functionsParent);
            // A null function record is named "?" above and has no position to compare, so only
            // the inherited flag can grey it.
            item->greyed = greyed || (top && function && AtOrAfter(function->position, caret));
        }
    }

    CTreeListItem* firstInstanceNode = nullptr;
    for (std::size_t i = 0; i < system.instances.size(); ++i) {
        const InstanceRecord* record = system.instances[i];
        CSystemInfo* submodel = record ? system.FindSubmodel(record->submodelName) : nullptr;
        const int entry = system.TopLevelInstanceIndex(static_cast<int>(i));
        // Instances whose submodel is not found, or which have no top-level index, are left out
        // together with everything below them.
        if (!submodel || entry < 0)
            continue;
        // Greyness passes downwards: once an instance is at or after the caret, its nested
        // instances are greyed too.
        const bool childGreyed = greyed || (top && AtOrAfter(record->position, caret));
        // Remembered before the recursion, because the new node will be appended right behind it.
        // If the parent had no children yet, the new node is its first child.
        CTreeListItem* last = variablesParent->lastChild;
        // Instance numbers add up along the nesting: entry 2 inside instance 3 is filled as
        // instance 5. The node is looked up only when the call returns true, since otherwise it
        // has been removed again.
        if (FillSymbols(record->name, variables, variablesParent, functions, functionsParent, *submodel,
                        instance + entry, caret, childGreyed) &&
            !firstInstanceNode)
            firstInstanceNode = last ? last->next : variablesParent->firstChild;
    }
    // The heading goes in last, because only now is it known whether a submodel node survived and
    // which one comes first.
    if (firstInstanceNode)
        variables.InsertItemBefore(firstInstanceNode, TreeListNewHeading(Text(IDS_SUBMODELS)), variablesParent);

    if (instance == 0)
        return true;
    // Noted before the removal, after which variablesNode must not be touched.
    const bool keepsVariables = variablesNode->firstChild != nullptr;
    if (!keepsVariables)
        variables.RemoveItem(variablesNode, true);
    // Judged separately from the variables: a submodel without user functions loses its node here
    // but can keep the one in the variables list.
    if (!functionsNode->firstChild)
        functions.RemoveItem(functionsNode, true);
    return keepsVariables;
}

// Turns a row into the text to insert and the number of characters the caret then moves back. A
// function called f gives "f()" with 1, which puts the caret between the parentheses; variables
// and operators give 0. Headings and nodes give nothing.
std::optional<ExpressionInsertion> CExpressionContent::InsertionFor(ExpressionPane pane,
                                                                    const CTreeListItem* row) const
{
    if (!row || row->kind != CTreeListItem::Leaf)
        return std::nullopt;
    if (pane == ExpressionPane::Operators)
        return ExpressionInsertion{row->GetText(), 0};
    const SymbolRef* ref = RefOf(row);
    if (!ref)
        return std::nullopt;
    if (pane == ExpressionPane::Functions) {
        if (ref->kind == skNone)
            return ExpressionInsertion{"()", 1};
        // Built-in names come from the static table, so these rows work without held information.
        // The range check keeps a bad index from reading past the table.
        if (ref->kind == skBuiltinFunction && ref->index >= 0 && ref->index < FunctionCount)
            return ExpressionInsertion{std::string(FunctionNames[ref->index]) + "()", 1};
    }
    // The other names come from the held information: without it (released
    // by an empty refill) the row's reference may no longer name anything.
    if (!m_info)
        return std::nullopt;
    // Asked with the full reference, instance included, so a submodel's symbol is resolved from
    // the top level.
    const std::string name = m_info->GetSymbolName(*ref, true, "?");
    if (pane == ExpressionPane::Functions)
        return ExpressionInsertion{name + "()", 1};
    return ExpressionInsertion{name, 0};
}

// ---- Layout in the profile --------------------------------------------------------------

ExpressionLayout ExpressionLayout::Read()
{
    ExpressionLayout layout;
    // Out-of-range values, including large ones that turn negative in the cast, fall back to 2,
    // which shows all three panes.
    layout.mode = static_cast<int>(utils::ReadRegistryDword(kLayoutKey, "visibility", 2));
    if (layout.mode < 0 || layout.mode > 2)
        layout.mode = 2;
    layout.anchor1 = static_cast<int>(utils::ReadRegistryDword(kLayoutKey, "anchor1", Absent));
    layout.anchor2 = static_cast<int>(utils::ReadRegistryDword(kLayoutKey, "anchor2", Absent));
    const std::string position = utils::ReadRegistryString(kLayoutKey, "position", "");
    // Only a text with all four numbers counts. After a partial match some fields are already
    // changed, so they must not be used unless hasRect is set.
    layout.hasRect = std::sscanf(position.c_str(), "[%d,%d,%d,%d]", &layout.left, &layout.top, &layout.right,
                                 &layout.bottom) == 4;
    return layout;
}

// Without a rectangle the stored position is left as it was, while mode and anchors are written in
// either case. The text has the form Read scans, for example "[100,50,740,400]".
void ExpressionLayout::Write() const
{
    if (hasRect)
        utils::WriteRegistryString(kLayoutKey, "position",
                                   "[" + std::to_string(left) + "," + std::to_string(top) + "," +
                                       std::to_string(right) + "," + std::to_string(bottom) + "]");
    utils::WriteRegistryDword(kLayoutKey, "visibility", static_cast<std::uint32_t>(mode));
    utils::WriteRegistryDword(kLayoutKey, "anchor1", static_cast<std::uint32_t>(anchor1));
    utils::WriteRegistryDword(kLayoutKey, "anchor2", static_cast<std::uint32_t>(anchor2));
}

// ---- Window -----------------------------------------------------------------------------

namespace {

// The text view takes insertions as statement text.
class InputViewTarget : public IExpressionTarget {
public:
    // Does not own the view; WithTarget creates the adapter for a single call.
    explicit InputViewTarget(CInputView* view) : m_view(view) {}
    void InsertExpressionText(const std::string& text, int moveBack) override
    {
        m_view->InsertStatementText(text, moveBack);
    }
    void UndoExpressionInsert() override { m_view->UndoInsert(); }

private:
    CInputView* m_view;
};

}  // namespace

CExpressionDlg::CExpressionDlg(QWidget* parent) : QDialog(parent)
{
    RegisterExpressionStrings();
    setWindowTitle(QStringLiteral("Expressions"));
    auto* outer = new QHBoxLayout(this);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter, 1);

    struct PaneSpec {
        int labelId;
        const char* label;
        int listId;
        std::uint32_t style;
        const char* key;
    };
    // The order is fixed: the index is cast to ExpressionPane below and used directly as
    // m_lists[0] to m_lists[2] elsewhere, so variables, functions and operators must keep their
    // places.
    const PaneSpec specs[3] = {
        {1380, "&Variables:", IDC_EXPR_VARIABLES, TLS_HEADER, "Layout\\HeaderTabs\\ExpressionDlg\\Variables"},
        {1311, "&Functions:", IDC_EXPR_FUNCTIONS, 0, "Layout\\HeaderTabs\\ExpressionDlg\\Functions"},
        {1335, "&Operators:", IDC_EXPR_OPERATORS, 0, "Layout\\HeaderTabs\\ExpressionDlg\\Operators"},
    };
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QWidget(m_splitter);
        auto* column = new QVBoxLayout(m_panes[i]);
        column->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QString::fromUtf8(specs[i].label), m_panes[i]);
        column->addWidget(label);
        auto* placeholder = new QWidget(m_panes[i]);
        placeholder->setProperty("dialogControlId", specs[i].listId);
        column->addWidget(placeholder, 1);
        m_lists[i] = new CTreeListCtrl(m_panes[i]);
        m_lists[i]->CreateFromPlaceholder(placeholder, specs[i].style, specs[i].key);
        // Lets the label's mnemonic, such as Alt+V, move the focus to the list.
        label->setBuddy(m_lists[i]);
        m_splitter->addWidget(m_panes[i]);
        const auto pane = static_cast<ExpressionPane>(i);
        connect(m_lists[i], &CTreeListCtrl::doubleClicked, this,
                [this, pane](int, CTreeListItem* row) { InsertRow(pane, row); });
    }
    m_lists[0]->AddColumnRelative(Text(IDS_VARIABLE), 0.3);
    m_lists[0]->AddColumnRelative(Text(IDS_DESCRIPTION), 1.0);
    m_lists[1]->AddColumnRelative("", 1.0);
    m_lists[2]->AddColumnRelative("", 0.25);
    m_lists[2]->AddColumnRelative("", 1.0);
    // Operators do not depend on a parse, so this is their only fill. The fixed functions are
    // offered from the start and are put back on each refill.
    CExpressionContent::FillOperators(m_lists[2]->Model());
    CExpressionContent::FillFixedFunctions(m_lists[1]->Model());

    auto* buttons = new QVBoxLayout;
    auto* undo = new QPushButton(QStringLiteral("&Undo"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    m_less = new QPushButton(QStringLiteral("<<"), this);
    m_more = new QPushButton(QStringLiteral(">>"), this);
    buttons->addWidget(undo);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_less);
    arrows->addWidget(m_more);
    buttons->addLayout(arrows);
    outer->addLayout(buttons);
    connect(undo, &QPushButton::clicked, this, [this] { UndoInsert(); });
    connect(help, &QPushButton::clicked, this, [this] {
        ShowDialogHelp(IDD_EXPRESSION);
        emit helpRequested(IDD_EXPRESSION);
    });
    // Takes the same route as Escape and the window's close.
    connect(close, &QPushButton::clicked, this, &CExpressionDlg::reject);
    connect(m_less, &QPushButton::clicked, this, [this] {
        if (m_mode > 0)
            SetMode(m_mode - 1);
    });
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_mode < 2)
            SetMode(m_mode + 1);
    });

    const ExpressionLayout layout = ExpressionLayout::Read();
    // The window is not visible yet, so SetMode changes no width here and the stored rectangle is
    // applied afterwards.
    SetMode(layout.mode);
    if (layout.hasRect)
        setGeometry(layout.left, layout.top, layout.right - layout.left, layout.bottom - layout.top);
    // The handles can only be placed once the splitter has its width.
    if (layout.anchor1 != ExpressionLayout::Absent && layout.anchor2 != ExpressionLayout::Absent)
        m_pendingAnchors = {layout.anchor1, layout.anchor2};
}

void CExpressionDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_pendingInfo) {
        // Moved into a local first, because SetSystemInfo resets m_pendingInfo and would give up
        // this reference before the content has taken its own. The local releases it at the end of
        // the block. The widget already counts as visible during its show event, so the call is
        // not deferred again.
        const std::unique_ptr<CSystemInfo, InfoRelease> info = std::move(m_pendingInfo);
        SetSystemInfo(info.get(), m_pendingCaret);
    }
    if (m_pendingAnchors) {
        // Activating the layout gives the splitter its real width, from which ApplyAnchors works
        // out the last pane.
        if (QLayout* outer = this->layout())
            outer->activate();
        ApplyAnchors(m_pendingAnchors->first, m_pendingAnchors->second);
        // Applied on the first show only; later shows keep what the user has dragged.
        m_pendingAnchors.reset();
    }
}

// The child widgets still exist while this body runs, so SaveLayout can measure the splitter.
CExpressionDlg::~CExpressionDlg() { SaveLayout(); }

CTreeListCtrl* CExpressionDlg::List(ExpressionPane pane) const { return m_lists[static_cast<int>(pane)]; }

void CExpressionDlg::SetTargetWindow(QObject* target) { m_target = target; }

// Runs the action on the target and returns whether there was one to run it on. A target that
// implements the interface itself goes first; an input view is wrapped in an adapter that lives
// only for this call, so the action must not keep the reference.
bool CExpressionDlg::WithTarget(const std::function<void(IExpressionTarget&)>& action) const
{
    // A target that has been closed gets nothing.
    QObject* target = m_target.data();
    if (!target)
        return false;
    if (auto* direct = dynamic_cast<IExpressionTarget*>(target)) {
        action(*direct);
        return true;
    }
    if (auto* view = qobject_cast<CInputView*>(target)) {
        InputViewTarget adapter(view);
        action(adapter);
        return true;
    }
    return false;
}

// Gives back one counted reference instead of deleting, since others may hold the same
// information.
void CExpressionDlg::InfoRelease::operator()(CSystemInfo* info) const { info->Release(); }

void CExpressionDlg::SetSystemInfo(CSystemInfo* info, int caret)
{
    // While hidden, only the latest information is kept and the lists are not built. A null info
    // is not deferred: it drops the waiting one and goes on to the content.
    if (info && !isVisible()) {
        info->AddRef();
        m_pendingInfo.reset(info);
        m_pendingCaret = caret;
        // Rows of an older text must not stand for the held information.
        if (m_content.GetSystemInfo())
            m_content.Clear(m_lists[0]->Model(), m_lists[1]->Model());
        return;
    }
    // Information still waiting is older than this and must not replace it at the next show.
    m_pendingInfo.reset();
    m_content.SetSystemInfo(m_lists[0]->Model(), m_lists[1]->Model(), info, caret);
    for (CTreeListCtrl* list : m_lists)
        list->viewport()->update();
}

void CExpressionDlg::ClearSystemInfo()
{
    m_pendingInfo.reset();
    m_content.Clear(m_lists[0]->Model(), m_lists[1]->Model());
    for (CTreeListCtrl* list : m_lists)
        list->viewport()->update();
}

void CExpressionDlg::SetMode(int mode)
{
    const int width = this->width();
    int paneWidths = 0;
    // Runs before the visibility changes, since it compares each pane's present state with the
    // wanted one. Going from mode 2 to 1 with a third pane 180 wide turns a window width of 900
    // into 720. The size hint serves for a pane that has not been laid out yet.
    for (int i = 1; i < 3; ++i)
        if (m_panes[i]->isVisible() != (mode >= i) && isVisible())
            paneWidths += (mode >= i ? 1 : -1) * std::max(m_panes[i]->width(), m_panes[i]->sizeHint().width());
    m_mode = std::clamp(mode, 0, 2);
    m_panes[1]->setVisible(m_mode > 0);
    m_panes[2]->setVisible(m_mode > 1);
    // Widening the window widens the last shown pane only.
    for (int i = 0; i < 3; ++i)
        m_splitter->setStretchFactor(i, i == m_mode ? 1 : 0);
    m_less->setVisible(m_mode > 0);
    m_more->setVisible(m_mode < 2);
    if (paneWidths != 0)
        resize(width + paneWidths, height());
}

bool CExpressionDlg::InsertRow(ExpressionPane pane, const CTreeListItem* row)
{
    // Without a target there is no need to work out the text. The result is false as well for rows
    // that insert nothing.
    if (!m_target)
        return false;
    const std::optional<ExpressionInsertion> insertion = m_content.InsertionFor(pane, row);
    return insertion && WithTarget([&](IExpressionTarget& target) {
               target.InsertExpressionText(insertion->text, insertion->moveBack);
           });
}

bool CExpressionDlg::UndoInsert()
{
    return WithTarget([](IExpressionTarget& target) { target.UndoExpressionInsert(); });
}

// Gives the right edge of the pane before handle index, in the dialog's coordinates. With the
// splitter at 9, sizes 300, 200 and 150 and a handle of 5, Anchor(1) is 309 and Anchor(2) is 309 +
// 200 + 5 = 514.
int CExpressionDlg::Anchor(int index) const
{
    const QList<int> sizes = m_splitter->sizes();
    int x = m_splitter->x();
    for (int i = 0; i < index && i < sizes.size(); ++i)
        x += sizes[i] + (i > 0 ? m_splitter->handleWidth() : 0);
    return x;
}

// Reverses Anchor: 309 and 514 with the splitter at 9 and a handle of 5 give 309 - 9 = 300 and 514
// - 309 - 5 = 200, and the last pane gets the rest. The lower bound of 1 keeps sizes positive when
// the stored anchors do not fit the present width.
void CExpressionDlg::ApplyAnchors(int anchor1, int anchor2)
{
    QList<int> sizes = m_splitter->sizes();
    const int total = sizes.size() == 3 ? sizes[0] + sizes[1] + sizes[2] : 0;
    const int first = std::max(1, anchor1 - m_splitter->x());
    const int second = std::max(1, anchor2 - anchor1 - m_splitter->handleWidth());
    m_splitter->setSizes({first, second, std::max(1, total - first - second)});
}

void CExpressionDlg::SaveLayout() const
{
    ExpressionLayout layout;
    layout.mode = m_mode;
    const QRect frame = geometry();
    layout.hasRect = true;
    layout.left = frame.left();
    layout.top = frame.top();
    // Computed from the width because QRect::right() is one less than left plus width. The
    // constructor subtracts left again, so using right() would shrink the window by a pixel each
    // time.
    layout.right = frame.left() + frame.width();
    layout.bottom = frame.top() + frame.height();
    layout.anchor1 = Anchor(1);
    layout.anchor2 = Anchor(2);
    // This runs in the destructor, where an escaping exception would end the program.
    try {
        layout.Write();
    } catch (const std::runtime_error&) {
        // A layout that cannot be stored is not worth a message at close.
    }
}

void CExpressionDlg::reject()
{
    // With a listener connected, the owner decides what closing means; without one the dialog
    // hides itself, keeping its lists for the next show.
    if (receivers(SIGNAL(closeRequested())) > 0)
        emit closeRequested();
    else
        hide();
}

void CExpressionDlg::closeEvent(QCloseEvent* event)
{
    // The event is refused so that Qt does not close the window itself; reject then signals or
    // hides.
    event->ignore();
    reject();
}

}  // namespace vexdesk
