#pragma once

#include "vexdesk/shell/ContextHelp.h"
#include "vexdesk/shell/StyleItemDrawing.h"
#include "vexdesk/shell/StylePageModel.h"

#include <QStringList>

#include <array>

class QComboBox;
class QLabel;
class QListWidget;
class QTabBar;

namespace vexdesk {

class CStyleButton;

// The Plot and Diagram pages of the options: a style record per output kind
// under a tab strip, the elements with their colour, width and (plots) mark,
// the font with a sample, and the colour chooser on the palette. The rules
// live in CStylePageModel; the page shows it.
class CPrefsStylePage : public CCSPropertyPage {
    Q_OBJECT
public:
    CStylePageModel& Model() noexcept { return m_model; }
    const CStylePageModel& Model() const noexcept { return m_model; }

    bool OnInitDialog() override;

    void OnElementSelChange();
    // The value list of the group picked a value.
    void OnValueSelChange(StyleGroup group);
    void OnFaceEditChange();
    void OnSizeEditChange();
    void OnTabSelChange();
    // The colour chooser with the palette as its custom colours; what it
    // leaves there is the palette, whatever button closes it.
    void OnCustomColors();
    // Shows the current tab's record: face, size, width labels, the merged
    // selection, its picture and the sample.
    void ShowStyleRecord();

    // The values the lists show as selected, for the owner drawing.
    StyleValues CurrentValues() const;
    QListWidget* ValueList(StyleGroup group) const;
    CStyleButton* ValueButton(StyleGroup group) const;
    QListWidget* ElementList() const;
    QComboBox* FaceBox() const;
    QLabel* Sample() const;

protected:
    CPrefsStylePage(CStylePageModel::Kind kind, platform::DialogTemplate dialogTemplate, QWidget* parent);

private:
    void UpdateGroups();
    void UpdateSample();
    void RepaintValues();

    CStylePageModel m_model;
    bool m_updating = false;
};

class CPrefsPlotPage : public CPrefsStylePage {
    Q_OBJECT
public:
    explicit CPrefsPlotPage(QWidget* parent = nullptr);
};

class CPrefsDiagramPage : public CPrefsStylePage {
    Q_OBJECT
public:
    explicit CPrefsDiagramPage(QWidget* parent = nullptr);
};

// The face box's items: the families, those equal but for case left out
// (the first kept), then "MS Sans Serif" the same way; sorted ignoring case.
QStringList FaceBoxItems(const QStringList& families);
// The box holds exactly the items.
void FillFaceBox(QComboBox& box, const QStringList& families);

}  // namespace vexdesk
