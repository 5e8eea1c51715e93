#pragma once

// The property editors of the diagram window: the diagram's title, a part
// (an element or block, or a submodel with its parameter table), the name of
// a node label or port, the link name of a multilink entry and the text of a
// text note. Each runs its dialog modally over the view and, on OK, applies
// the result as one undo step; Cancel changes nothing (placeholder names may
// have been numbered and a submodel part's poles bound before the dialog).
// Nothing is edited on a read-only diagram.

#include <functional>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "vexdesk/statements/SubmodelComposer.h"
#include "vexdesk/statements/SupportDlg.h"
#include "vexdesk/ui/CSDialog.h"

class QToolBar;

namespace diagram {
class CDBusEntry;
class CDNodeLabel;
class CDPart;
class CDSelectable;
class CDTag;
class CDTextNote;
}  // namespace diagram

namespace vexdesk {

class CDiagramView;
class CTreeListCtrl;
class CTreeListItem;

// The dialog page shown first: the name, or the parameter field.
inline constexpr int PartPageName = 0;
inline constexpr int PartPageValue = 1;

// The editor of the object by its kind (part, label or port, multilink
// entry, text note); links and rectangles have none. The object becomes the
// only one selected. True when OK changed the diagram.
bool EditDiagramObjectProperties(CDiagramView& view, diagram::CDSelectable* object, int page);
// "Edit properties" and the double click: the editor of the one selected
// object, a part opened on the page; nothing unless exactly one object is
// selected.
bool EditSelectedDiagramObject(CDiagramView& view, int page = PartPageName);
// A double click on a tag: its owner becomes the only selected object and
// is edited, a part on its value page when the tag is its value tag.
bool EditDiagramTagOwner(CDiagramView& view, diagram::CDTag* tag);
// "Change Title".
bool EditDiagramTitle(CDiagramView& view);

bool EditPartProperties(CDiagramView& view, diagram::CDPart* part, int page);
bool EditLabelName(CDiagramView& view, diagram::CDNodeLabel* label);
bool EditBusEntryName(CDiagramView& view, diagram::CDBusEntry* entry);
bool EditTextNote(CDiagramView& view, diagram::CDTextNote* note);

// Control ids of the dialogs.
namespace propsid {
inline constexpr int Title = 1144;
inline constexpr int Name = 1117;
inline constexpr int NoteText = 1120;
inline constexpr int NameShown = 1049;
inline constexpr int ParametersShown = 1051;
inline constexpr int ValueShown = 1053;
inline constexpr int Value = 1150;
inline constexpr int Catalog = 1084;
inline constexpr int CatalogBrowse = 1020;
inline constexpr int Table = 1188;
inline constexpr int Description = 1401;
inline constexpr int Dimension = 1402;
inline constexpr int SubmodelFile = 1419;
inline constexpr int HeaderName = 1383;
inline constexpr int HeaderComment = 1384;
inline constexpr int ToolBar = 1386;
}  // namespace propsid

// Commands of the part dialogs' tool bars.
namespace propscmd {
inline constexpr int ViewSubmodelText = 6124;
inline constexpr int ViewPdf = 6125;
inline constexpr int ViewHtml = 6126;
}  // namespace propscmd

// The help topic of the element reference, which the element dialog's HTML
// button opens.
inline constexpr unsigned int ElementReferenceHelpTopic = 1200;

// A diagram file keeps one object a line: texts with a line break, a tab or
// another control character (utils::HasControlCharacter) are refused.
inline constexpr const char* kControlCharacterMessage =
    "The text cannot hold a line break, a tab or another control character.";

// A submodel part's parameter text read against the submodel's formal
// parameters: the catalogue reference (without '&') and each formal's value,
// its default where the text gives none. Pieces are separated by ','; "&"
// starts the catalogue reference, "name=value" gives a value by name, a bare
// value gives one by position. A leading catalogue piece takes no position.
struct SubmodelParameterValues {
    std::string catalog;
    std::vector<std::string> values;
};
SubmodelParameterValues ReadSubmodelParameterText(const std::string& text, const std::vector<SubmodelFormal>& formals);
// The text again: "&" + catalogue first, then only the values that are not
// empty and differ from their default; a submodel with one formal parameter
// gets its value without the name.
std::string BuildSubmodelParameterText(const std::string& catalog, const std::vector<SubmodelFormal>& formals,
                                       const std::vector<std::string>& values);

// The dialogs that edit one text of the diagram or of an object: a line of
// text, or with identifier set a name that may begin with a digit.
class CDiagramTextDlg : public CCSDialog {
    Q_OBJECT
public:
    void DoDataExchange(platform::CDataExchange& dx) override;
    // The text starts selected, so that typing replaces it.
    bool OnInitDialog() override;
    std::string m_text;

protected:
    CDiagramTextDlg(int id, const char* caption, const char* label, int editId, bool identifier, QWidget* parent);

private:
    int m_editId;
    bool m_identifier;
};

// "Diagram Title" (313).
class CDiagramTitleDlg : public CDiagramTextDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 313;
    explicit CDiagramTitleDlg(QWidget* parent = nullptr);
};

// "Node Name Label" (308): the name of a label or port.
class CPartPropsLabelDlg : public CDiagramTextDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 308;
    explicit CPartPropsLabelDlg(QWidget* parent = nullptr);
};

// "Attach Multilink Entry to Link" (305): the link name.
class CBusEntryProperties : public CDiagramTextDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 305;
    explicit CBusEntryProperties(QWidget* parent = nullptr);
};

// "Text Note" (312).
class CTextNoteDlg : public CDiagramTextDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 312;
    explicit CTextNoteDlg(QWidget* parent = nullptr);
};

// A part that does not stand for a submodel: "Element or Block Properties"
// (307) with the parameter field when its symbol takes a value, else
// "Submodel Properties" (310) with the name only. The preview is the
// statement a copy of the part with the dialog's fields writes.
class CPartPropsElementDlg : public CPartPropsDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 307;
    static constexpr int IDD_NAME_ONLY = 310;
    // focusValue: the focus starts on the parameter field instead of the name.
    CPartPropsElementDlg(const diagram::CDPart* part, bool elementForm, bool focusValue, QWidget* parent = nullptr);

    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    bool IsElementForm() const noexcept { return m_elementForm; }
    QToolBar* ToolBar() const noexcept { return m_toolBar; }

    std::string m_name;
    bool m_nameShown = true;
    SourceValue m_value;
    bool m_valueShown = true;
    std::string m_description;
    std::string m_dimension;

private:
    // The statement of the part with the fields as they stand.
    void ComposePreview();

    const diagram::CDPart* m_part;
    bool m_elementForm;
    QToolBar* m_toolBar = nullptr;
};

// A part that stands for a submodel: "Submodel Properties" (309) with the
// submodel's formal parameters in a table and a catalogue reference.
class CPartPropsModuleDlg : public CPartPropsDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 309;
    // submodel: the parsed submodel (not owned; kept while the dialog lives).
    CPartPropsModuleDlg(CSystemInfo* submodel, bool focusTable, QWidget* parent = nullptr);

    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;
    QLineEdit* GetValueEdit() override;
    CTreeListCtrl* Table() const noexcept { return m_table; }
    QToolBar* ToolBar() const noexcept { return m_toolBar; }
    // The statement for a name and a parameter text; without one the
    // preview stays empty.
    void SetComposer(std::function<std::string(const std::string& name, const std::string& parameters)> composer)
    {
        m_composer = std::move(composer);
    }

    std::string m_name;
    bool m_nameShown = true;
    bool m_parametersShown = true;
    std::string m_headerName;
    std::string m_headerComment;
    // Set before the dialog shows, rebuilt from the table on OK.
    std::string m_parameterText;

private:
    void OnToolCommand(int command);
    void OnCellChanged(CTreeListItem* row);
    std::vector<std::string> RowValues() const;
    std::string CatalogText() const;
    void ComposePreview();

    CSystemInfo* m_submodel;
    std::vector<SubmodelFormal> m_formals;
    CTreeListCtrl* m_table = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::function<std::string(const std::string&, const std::string&)> m_composer;
};

}  // namespace vexdesk
