/*
 * Builds a tree of the names that a parsed system offers for one picker mode and runs it as a
 * pop-up under a line edit. FillIdentifierTree writes one system's own rows through AddModeRows
 * and RowWriter, then calls itself for the submodel instances and adds their index to the running
 * instance number. Item rows own a SymbolRef, and that reference, not the row's text, is compared
 * with what the edit names and turned back into a name on picking. CountIdentifiers runs the same
 * fill on a scratch model, so the count and the pop-up follow the same rules.
 */
#include "vexdesk/statements/IdentifierPicker.h"

#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <memory>

#include "utils/StringUtils.h"
#include "vexdesk/statements/StatementContext.h"
#include "vexdesk/statements/StatementStrings.h"
#include "vexdesk/ui/InPlaceEdit.h"
#include "vexdesk/ui/TreeListCtrl.h"
#include "vexdesk/ui/TreeListModel.h"

namespace vexdesk {

namespace {

// These are string ids for StatementText. None may be 0, because RowWriter uses 0 for "no heading
// waiting".
constexpr unsigned kHeadingBlocks = 3205;
constexpr unsigned kHeadingElements = 3206;
constexpr unsigned kHeadingAcross = 3207;
constexpr unsigned kHeadingThrough = 3210;
constexpr unsigned kHeadingNodesBranches = 3213;
constexpr unsigned kHeadingNodes = 3217;
constexpr unsigned kHeadingEvaluated = 3223;
constexpr unsigned kHeadingSubsystems = 3226;
constexpr unsigned kHeadingAcrossSources = 3287;
constexpr unsigned kHeadingThroughSources = 3288;
constexpr unsigned kHeadingInductors = 3294;

// Registers the strings ahead of each lookup, so it does not matter which caller asks first; the
// registration therefore has to bear being repeated.
std::string StatementText(unsigned id)
{
    RegisterStatementStrings();
    return utils::LoadStringResource(id);
}

// Appends rows for one system under one parent; a group's heading comes with
// its first item.
class RowWriter {
public:
    // Two systems are needed: listed knows the item's name under its local index, while top is
    // asked for the description under the full reference. At the top level both are the same
    // object.
    RowWriter(const CSystemInfo& top, const CSystemInfo& listed, CTreeListItem* parent, int instance,
              CTreeListModel& tree)
        : m_top(top), m_listed(listed), m_parent(parent), m_instance(instance), m_tree(tree)
    {
    }

    // Writes the heading at once, even if no item follows. It also drops a group heading still
    // waiting, so a group that stayed empty leaves no trace once another heading is written.
    void Heading(unsigned id)
    {
        m_tree.AppendItem(TreeListNewHeading(StatementText(id)), m_parent);
        m_pendingHeading = 0;
    }
    // The heading id goes in front of the next item.
    void Group(unsigned id) { m_pendingHeading = id; }

    // Fixed entries such as time or the reference node come with index -1; their reference keeps
    // instance 0, and callers pass describe as false for them.
    void Item(int kind, int index, bool describe = true)
    {
        if (m_pendingHeading)
            Heading(m_pendingHeading);
        // The listed system numbers its items from its own top, hence instance 0 for the name.
        // Item 4 of instance 3 is named through (kind, 4, 0, 0), while its row stores (kind, 4, 3,
        // 0).
        const SymbolRef local(kind, index, 0, 0);
        const SymbolRef full(kind, index, index < 0 ? 0 : m_instance, 0);
        const std::string name = m_listed.GetSymbolName(local, true, "?");
        const std::string description = describe ? m_top.GetSymbolDescription(full) : std::string();
        m_tree.AppendItem(
            TreeListNewItemWithObject(std::make_unique<SymbolRef>(full), name, description.c_str()), m_parent);
    }

private:
    const CSystemInfo& m_top;
    const CSystemInfo& m_listed;
    CTreeListItem* m_parent;
    int m_instance;
    CTreeListModel& m_tree;
    unsigned m_pendingHeading = 0;
};

// The comparison is strict: an item that starts exactly at the limit is not offered.
bool Before(const ItemRecord& item, int limit) { return item.position.from < limit; }

// In OutputVariables these types get an across row even when written in series, and no through
// row.
bool IsClassY(int type) { return type == etC || type == etG || type == etJ || type == etFJ; }

// The limit is an offset into the top system's text, so positions inside a submodel are never
// compared with it. The unfiltered groups below ignore it at the top level too.
void AddModeRows(const CSystemInfo& top, const CSystemInfo& listed, RowWriter& rows, int instance, int limit,
                 int mode)
{
    const bool topLevel = instance == 0;
    // At the top level only items declared before the limit are offered.
    auto offered = [&](const ItemRecord& item) { return !topLevel || Before(item, limit); };
    const auto& elements = listed.elements;
    // The loop index becomes the reference's index, so null entries are skipped without
    // renumbering those behind them.
    auto elementRows = [&](auto&& wanted, int kind, bool filtered) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const ElementRecord* e = elements[i];
            if (e && wanted(*e) && (!filtered || offered(*e)))
                rows.Item(kind, static_cast<int>(i));
        }
    };
    auto isRLE = [](const ElementRecord& e) { return e.type == etR || e.type == etL || e.type == etE; };
    auto flaggedPoles = [&](int kind) {
        rows.Group(kHeadingNodesBranches);
        for (std::size_t i = 0; i < listed.pins.size(); ++i)
            if (listed.pins[i] && listed.pins[i]->isBranch)
                rows.Item(kind, static_cast<int>(i));
    };

    switch (mode) {
    case picker::BranchesAndElementThrough:
    case picker::BranchesAndElements: {
        const bool through = mode == picker::BranchesAndElementThrough;
        flaggedPoles(through ? skBranchThrough : skBranch);
        rows.Group(kHeadingElements);
        elementRows(isRLE, through ? skElementThrough : skElement, true);
        break;
    }
    case picker::Nodes:
        rows.Group(kHeadingNodesBranches);
        for (std::size_t i = 0; i < listed.pins.size(); ++i)
            if (listed.pins[i] && !listed.pins[i]->isBranch)
                rows.Item(skPole, static_cast<int>(i));
        // The reference row is certain at the top level, so its heading can be written straight
        // away. In a submodel the heading waits for a node and does not appear if there is none.
        if (topLevel) {
            rows.Heading(kHeadingNodes);
            rows.Item(skReference, -1, false);
        } else {
            rows.Group(kHeadingNodes);
        }
        for (std::size_t i = 0; i < listed.nodes.size(); ++i)
            rows.Item(skNode, static_cast<int>(i));
        break;
    case picker::Inductors: {
        bool headed = false;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const ElementRecord* e = elements[i];
            if (!e || e->type != etL)
                continue;
            // The heading comes with the first inductor, offered or not.
            if (!headed) {
                rows.Heading(kHeadingInductors);
                headed = true;
            }
            if (offered(*e))
                rows.Item(skElement, static_cast<int>(i));
        }
        break;
    }
    // This mode has no heading. Functions of other types than the two tested below are left out.
    case picker::PolynomialFunctions:
        if (topLevel)
            rows.Item(skOne, -1, false);
        for (std::size_t i = 0; i < listed.functions.size(); ++i) {
            const FunctionRecord* f = listed.functions[i];
            if (!f || !offered(*f))
                continue;
            if (f->type == PolyFunctionCode)
                rows.Item(skUserFunction2, static_cast<int>(i));
            else if (f->type == RootFunctionCode)
                rows.Item(skUserFunction3, static_cast<int>(i));
        }
        break;
    case picker::EvaluatedVariables:
        rows.Group(kHeadingEvaluated);
        if (topLevel) {
            rows.Item(skTime, -1, false);
            rows.Item(skFrequency, -1, false);
            rows.Item(skTemperature, -1, false);
        }
        for (std::size_t i = 0; i < listed.definitions.size(); ++i)
            if (listed.definitions[i] && offered(*listed.definitions[i]))
                rows.Item(skDefinition, static_cast<int>(i));
        // The elements follow the definitions without a group of their own, so they share the
        // heading above.
        elementRows([](const ElementRecord&) { return true; }, skElement, true);
        break;
    case picker::Sources:
        rows.Group(kHeadingAcrossSources);
        // Sources are listed wherever they stand in the text, hence no position filter;
        // TransferBlocks below does apply it.
        elementRows([](const ElementRecord& e) { return e.type == etE; }, skElement, false);
        rows.Group(kHeadingThroughSources);
        elementRows([](const ElementRecord& e) { return e.type == etJ; }, skElement, false);
        rows.Group(kHeadingBlocks);
        for (std::size_t i = 0; i < listed.blocks.size(); ++i)
            if (listed.blocks[i] && listed.blocks[i]->type == btBS && !listed.blocks[i]->isEquation)
                rows.Item(skBlock, static_cast<int>(i));
        break;
    case picker::OutputVariables: {
        rows.Group(kHeadingNodes);
        for (std::size_t i = 0; i < listed.nodes.size(); ++i)
            rows.Item(skNode, static_cast<int>(i));
        rows.Group(kHeadingAcross);
        // An element written in series has no across variable of its own.
        auto inSeries = [&](std::size_t i) {
            // The relation is held by the top system, so the key needs the full instance index,
            // not the local 0 used for names.
            return top.seriesRelation.count(SymbolRef(skElement, static_cast<int>(i), instance, 0)) != 0;
        };
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i] && (IsClassY(elements[i]->type) || !inSeries(i)))
                rows.Item(skElementAcross, static_cast<int>(i));
        rows.Group(kHeadingThrough);
        elementRows([](const ElementRecord& e) { return !IsClassY(e.type); }, skElementThrough, false);
        break;
    }
    case picker::TransferBlocks:
        for (std::size_t i = 0; i < listed.blocks.size(); ++i)
            if (listed.blocks[i] && listed.blocks[i]->type == btBT && offered(*listed.blocks[i]))
                rows.Item(skBlock, static_cast<int>(i));
        break;
    // An unknown mode adds no rows; the instance nodes made for it stay empty and are removed
    // again.
    default:
        break;
    }
}

}  // namespace

// The title is used only for an instance's node; at the top level the rows go directly under
// parent. A null parent means the model's root.
void FillIdentifierTree(const std::string& title, const CSystemInfo& top, const CSystemInfo& listed,
                        CTreeListItem* parent, int instance, int positionLimit, int mode, CTreeListModel& tree)
{
    if (!parent)
        parent = tree.GetRootItem();
    CTreeListItem* node = parent;
    // The node has to exist before its rows, which need a parent, so it is added first and taken
    // out at the end if nothing came of it.
    if (instance != 0)
        node = tree.AppendItem(TreeListNewNode(title), parent);

    RowWriter rows(top, listed, node, instance, tree);
    AddModeRows(top, listed, rows, instance, positionLimit, mode);

    // Instances are as deep as submodels nest, which the parser bounds.
    CTreeListItem* lastBefore = node->lastChild;
    const int count = static_cast<int>(listed.instances.size());
    for (int n = 0; n < count; ++n) {
        const InstanceRecord* record = listed.instances[static_cast<std::size_t>(n)];
        if (!record || (instance == 0 && !Before(*record, positionLimit)))
            continue;
        // Only a positive index is followed, since it is added to the running instance number:
        // entry 3 inside instance 2 is filled as instance 5.
        const int entry = listed.TopLevelInstanceIndex(n);
        const CSystemInfo* system = entry > 0 ? listed.GetSubsystem(entry) : nullptr;
        if (!system)
            continue;
        FillIdentifierTree(record->name, top, *system, node, instance + entry, positionLimit, mode, tree);
    }
    // A nested fill that finds nothing has already removed its node, so a changed last child
    // proves that at least one instance stayed. The heading is then put between the system's own
    // rows and the instance nodes.
    if (node->lastChild != lastBefore)
        tree.InsertItemAfter(lastBefore, TreeListNewHeading(StatementText(kHeadingSubsystems)), node);

    // Nested instances are finished before this test, so a chain of submodels with nothing to
    // offer disappears from the innermost outwards.
    if (instance != 0 && !node->firstChild)
        tree.RemoveItem(node, true);
}

int CountIdentifiers(const CSystemInfo* system, int mode, int positionLimit)
{
    if (!system)
        return 0;
    CTreeListModel scratch;
    FillIdentifierTree(std::string(), *system, *system, scratch.GetRootItem(), 0, positionLimit, mode, scratch);
    return scratch.GetItemCount();
}

std::string PickedName(const CSystemInfo& system, const SymbolRef& ref, int mode)
{
    return system.GetSymbolName(ref, mode != picker::Nodes, "?");
}

bool ShowIdentifierPicker(QLineEdit* edit, CSystemInfo* system, int mode, QWidget* owner, int positionLimit)
{
    if (!edit || !system)
        return false;
    // The pop-up is a window of its own, so the edit's position is taken in screen coordinates.
    // The width is the edit's plus 16, but at least 80: an edit 50 wide gives 80, one 100 wide
    // gives 116.
    QRect rect(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    rect.setWidth(std::max(rect.width() + 16, 80));
    rect.moveTop(rect.bottom() + 1);

    auto* popup = new CTreeListCtrl(nullptr, TLS_POPUPLIST);
    // The rows must be in place before the height is worked out from the visible count below.
    FillIdentifierTree(std::string(), *system, *system, popup->GetRootItem(), 0, positionLimit, mode,
                       popup->Model());
    popup->CreatePopup(rect, owner ? owner : edit->window(), TLS_POPUPLIST);
    popup->AddColumnRelative(std::string(), 1.0);
    // Five visible rows of 18 pixels give 92; twenty would give 362 and are cut to 160. An empty
    // list still gets a height of 2.
    const int height = std::min(popup->GetVisibleCount() * popup->GetRowHeight() + 2, 160);
    rect.setHeight(std::max(height, 2));
    popup->setGeometry(rect);

    const std::string text = edit->text().toStdString();
    const TextPosition where;
    // Functions are looked up by a call of their own, because that mode lists functions and not
    // variables.
    const SymbolRef named = mode == picker::PolynomialFunctions
                                ? system->LookupFunction(text, INT_MAX, where, nullptr)
                                : system->ResolveVariable(text, INT_MAX, where, nullptr);
    // Headings and instance nodes carry no object, so null is tested first. The cast relies on
    // SymbolRef being the one object type that RowWriter puts into this model.
    if (CTreeListItem* row = popup->Model().FindItemIf(
            [&named](void* object) { return object && *static_cast<SymbolRef*>(object) == named; }))
        popup->Model().RevealItem(row);

    bool chosen = false;
    if (popup->RunPopup() == 1) {
        // Accepting a heading or an instance node chooses nothing: without an object the edit
        // keeps its text and the result is false.
        if (CTreeListItem* row = popup->GetSelectedItem(); row && row->GetObject()) {
            edit->setText(QString::fromStdString(PickedName(*system, *static_cast<SymbolRef*>(row->GetObject()), mode)));
            // When the edit is the open editor of a table cell, the new text must also be
            // committed to the cell; a plain line edit needs no more than setText.
            if (auto* cell = qobject_cast<CTreeListEdit*>(edit))
                cell->Commit();
            chosen = true;
        }
    }
    // The pop-up was made without a parent, so it is released here, whether or not a row was
    // chosen.
    popup->deleteLater();
    return chosen;
}

}  // namespace vexdesk
