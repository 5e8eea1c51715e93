#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/Connector.h"
#include "diagram/LinkIndex.h"
#include "diagram/Part.h"
#include "diagram/SimpleObjects.h"

namespace diagram {

class ILibrarySymbols;
class SymbolLocator;

// A problem of the connectivity, shown on the sheet.
struct DiagramMarker {
    Rect rect;
    std::string message;
};

// Told now and then while a diagram text is read, with the share read so far
// (0 to 100); false stops the reading.
using ReadProgress = std::function<bool(int percent)>;

// Raised when a progress stops a reading.
class read_cancelled : public std::runtime_error {
public:
    read_cancelled() : std::runtime_error("reading cancelled") {}
};

// The content of one diagram sheet: its objects by value in one list per
// kind (insertion order), the junction nodes, the markers of the
// connectivity, the title and whether the sheet is a submodel. Nodes are
// found by position and connectors by the points they strictly contain
// through indexes, so building or copying a diagram is near-linear.
class CDDiagram {
public:
    CDDiagram() = default;
    // The undo copy: new empty nodes at the source's node positions, then a
    // copy of every object, linked anew; the copies of selected objects and
    // tags go into the result sets, and currentCopy is the copy's first node
    // at current's position (null for none). Markers are not copied.
    CDDiagram(const CDDiagram& source, const Selection& selection, const TagSelection& tags, const CDNode* current,
              Selection& selectionCopy, TagSelection& tagsCopy, CDNode*& currentCopy);
    CDDiagram(const CDDiagram&) = delete;
    CDDiagram& operator=(const CDDiagram&) = delete;
    ~CDDiagram();

    // A copy appended to the list of the object's kind, its pins connected;
    // the stored copy. Throws std::runtime_error for an unknown kind.
    CDSelectable* Insert(const CDSelectable& object);
    // Destroys the object of that address; nothing when it is not here. Pins
    // stay as they are: Detach unlinks first.
    void Remove(CDSelectable* object);
    // Links each pin to the node at its position, made when there is none.
    void ConnectPins(CDSelectable& object);

    // The first node at the point, or null.
    CDNode* FindNodeExact(Point p) const;
    // With lookup the first node at the point when there is one; otherwise a
    // new node there, which cuts every connector that strictly contains it.
    CDNode* GetOrCreateNode(Point p, bool lookup);
    // Shifts the nodes (a drag) and keeps the index of positions in step; the
    // ends attached stay as they are, so a node may then share its position
    // with another until the connectivity joins them.
    void MoveNodes(const std::vector<CDNode*>& nodes, Point offset);
    // A new connector between the nodes at the points (a connector from a
    // point to itself gets two nodes); a given selection then holds only it.
    CDConnector* AddConnector(Point from, Point to, Selection* selection = nullptr);
    // A new bus entry, or null when the points are equal.
    CDBusEntry* AddBusEntry(Point from, Point to, Selection* selection = nullptr);
    void AddMarker(const Rect& rect, std::string message);
    // The connectors that strictly contain the point, in list order.
    std::vector<CDConnector*> FindConnectorsContaining(Point p) const { return m_linkIndex.Containing(p); }

    // Hit tests in logical units; containment leaves right and bottom edges out.
    CDNode* FindNodeAt(Point p, int tolerance) const;
    // The last in list order closer than the tolerance.
    CDConnector* FindConnectorAt(Point p, int tolerance) const;
    CDBusEntry* FindBusEntryAt(Point p, int tolerance) const;
    CDNodeLabel* FindLabelAt(Point p, int tolerance) const;
    CDPart* FindPartAt(Point p) const;
    // The first part and symbol pin whose pin rectangle, widened by the
    // tolerance, holds the point; null and -1 when none.
    CDPart* FindPinAt(Point p, int tolerance, int& pin) const;
    CDTextNote* FindTextNoteAt(Point p, gdc::CGDC& g, const CDContext& context) const;
    // A rectangle whose outline passes within 3 device units of the point.
    CDRectangle* FindRectangleBorderAt(Point p, const CDContext& context) const;
    // The first visible tag whose text holds the point: parts (name, then
    // value), then labels and ports, then bus entries.
    CDTag* FindTagAt(Point p, const CDContext& context, gdc::CGDC& g) const;
    // This diagram's rectangle at the list position of the other's.
    CDRectangle* FindCorrespondingRectangle(const CDDiagram& other, const CDRectangle* rectangle) const;

    // The union in device units of every object's rectangle (only those in the
    // set with restrict); (0, 0, 10, 10) when none is taken. The progress,
    // when given, follows the objects measured; when it answers false the
    // measuring stops with read_cancelled.
    Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context, const Selection* set, bool restrict,
                         const ReadProgress& progress = {}) const;
    // Markers (not when printing), the objects (only the highlighted ones
    // with onlySelected), then every node. A device clip rectangle, when
    // given, leaves out what lies wholly outside it.
    void Draw(gdc::CGDC& g, const CDContext& context, const Selection* selection, const TagSelection* tags,
              bool onlySelected, const Rect* clip = nullptr) const;

    // Replaces the "??" ending part, label and port names by the smallest
    // number that makes a name no object has (ignoring case).
    void NumberPlaceholderNames();

    // Connectivity: the pass and its steps (Connectivity.cpp). Each problem
    // becomes a marker; nothing throws. A given selection is kept in step
    // with erased, split and merged connectors. progress (may be empty) is
    // told the share of the pass done now and then; answering false raises
    // read_cancelled and leaves the diagram half linked, fit only to be
    // thrown away.
    void BuildConnectivity(Selection* selection = nullptr, const ReadProgress& progress = {});
    // Link records and node names from the current connectivity; replaces
    // the markers of the previous naming.
    void NameNodes();
    // The same names, records and markers, the walks asking each end object
    // at every step instead of a table of steps noted first: the plain
    // version, which the table must agree with.
    void NameNodesEndByEnd();
    void SplitConnectorAt(CDConnector* connector, CDNode* node, Selection* selection);
    void MergeOverlappingConnectors(CDConnector* first, CDConnector* second, Selection* selection);
    // True when it changed something; the node is then erased.
    bool RemoveRedundantNode(CDNode* node, Selection* selection);
    // Ends still attached are left without a node.
    void RemoveNode(CDNode* node);
    void AssignLinks(CDNode* node, const std::vector<PinAttribute>& attributes);
    void AddLinkToMultilink(CDNode* node, const PinAttribute& record);
    void SetNodeName(CDNode* node, const std::string& name);
    void SetLinkName(CDNode* node, const std::string& key, const std::string& name);

    ObjectList<CDNode>& GetNodes() { return m_nodes; }
    const ObjectList<CDNode>& GetNodes() const { return m_nodes; }
    ObjectList<CDNodeLabel>& GetLabels() { return m_labels; }
    // The labels in the given order, which holds every label once.
    void ReorderLabels(const std::vector<CDNodeLabel*>& order) { m_labels.Reorder(order); }
    const ObjectList<CDNodeLabel>& GetLabels() const { return m_labels; }
    ObjectList<CDConnector>& GetConnectors() { return m_connectors; }
    const ObjectList<CDConnector>& GetConnectors() const { return m_connectors; }
    ObjectList<CDBusEntry>& GetBusEntries() { return m_busEntries; }
    const ObjectList<CDBusEntry>& GetBusEntries() const { return m_busEntries; }
    ObjectList<CDPart>& GetParts() { return m_parts; }
    const ObjectList<CDPart>& GetParts() const { return m_parts; }
    ObjectList<CDTextNote>& GetTextNotes() { return m_textNotes; }
    const ObjectList<CDTextNote>& GetTextNotes() const { return m_textNotes; }
    ObjectList<CDRectangle>& GetRectangles() { return m_rectangles; }
    const ObjectList<CDRectangle>& GetRectangles() const { return m_rectangles; }
    const std::vector<DiagramMarker>& GetMarkers() const { return m_markers; }
    bool IsSubmodel() const { return m_submodel; }
    void SetSubmodel(bool submodel) { m_submodel = submodel; }
    const std::string& GetTitle() const { return m_title; }
    // A '"' becomes "'": the file writes the title in double quotes.
    void SetTitle(std::string title);

    // The whole diagram in the file's current form, lines ended by LF: title,
    // submodel marker, parts, connectors, bus entries, labels and ports,
    // notes, rectangles. The file is replaced in one step; a failure throws
    // std::runtime_error naming the file and leaves the old file as it was.
    void WriteFile(const std::string& path) const;
    // The same with the text given: the text written, or the bytes of a file
    // that reads to the same drawing.
    static void WriteFile(const std::string& path, const std::string& text);
    // The same lines (the clipboard takes the object lines of a selection).
    void Write(std::ostream& out) const;
    // The same lines as one text.
    // The same lines as one text, written into room's storage when it has
    // some (a text no longer needed: its pages are in memory already).
    std::string WriteText(std::string room = {}) const;
    // Appends the object's line.
    static void WriteObject(std::string& out, const CDSelectable& object);
    // Reads a regular file (refusals throw std::runtime_error naming the file
    // and the reason, reading nothing); the nodes, connectors and parts are
    // emptied first. Gives back the file's text, whose storage a caller may
    // reuse.
    // progress (may be empty) follows the reading and can stop it.
    std::string LoadFile(const std::string& path, ILibrarySymbols& libraries, SymbolLocator* locator,
                         const ReadProgress& progress = {});
    // Every line of the text: title, submodel marker or an object, inserted,
    // moved by the offset and added to the selection when they are given.
    // Lines that fit nothing are skipped. A progress that answers false
    // raises read_cancelled; what was read so far stays.
    void Read(std::string_view text, const std::string& path, ILibrarySymbols& libraries, SymbolLocator* locator,
              const Point* offset = nullptr, Selection* selection = nullptr, const ReadProgress& progress = {});
    // The older form, up to its first "text" line; no title or submodel.
    void LoadOldFormat(const std::string& path, ILibrarySymbols& libraries, gdc::CGDC& measure);

private:
    friend class ConnectivityPass;

    // tick, when given, is called once for every part and every node named
    // on the way.
    void NameNodes(bool noteSteps, const std::function<void()>* tick = nullptr);
    // Every object, node and marker goes; title and submodel flag are reset.
    void Clear();
    CDNode* AppendNode(Point p);
    // Cuts every connector that strictly contains the node's position at it,
    // in list order.
    void CutConnectorsAt(CDNode* node);
    // Links pin of the object to the node and numbers its end.
    void LinkPin(CDSelectable& object, int pin, CDNode* node);
    // Gives the end its creation number when it has none.
    void Number(IDConnectable* end);
    template <class T>
    T& Store(const CDSelectable& object, ObjectList<T>& list);

    // The indexes come first so that they outlive the objects.
    NodeIndex m_nodeIndex{m_nodes};
    LinkIndex m_linkIndex;
    std::uint64_t m_nextEndNumber = 1;

    ObjectList<CDNode> m_nodes;
    ObjectList<CDNodeLabel> m_labels;
    ObjectList<CDConnector> m_connectors;
    ObjectList<CDBusEntry> m_busEntries;
    ObjectList<CDPart> m_parts;
    ObjectList<CDTextNote> m_textNotes;
    ObjectList<CDRectangle> m_rectangles;
    std::vector<DiagramMarker> m_markers;
    // Where the markers of the last naming begin.
    std::size_t m_namingMarkerStart = 0;
    bool m_submodel = false;
    std::string m_title;
};

}  // namespace diagram
