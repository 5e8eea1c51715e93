#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <string>
#include <vector>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotNotes.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QTextEdit;

namespace vexdesk {

class CPlotView;
struct PlotNote;
struct PlotViewState;

inline constexpr int IDD_PLOT_TEXT_PROPERTIES = 361;
namespace plottext {
inline constexpr int Variable = 1065;
inline constexpr int Face = 1099;
inline constexpr int Size = 1100;
inline constexpr int Edit = 1244;
inline constexpr int FirstAnchor = 1228;
inline constexpr int Close = 1054;
inline constexpr int Delete = 1069;
inline constexpr int Help = 9;
inline constexpr int Bold = 6084;
inline constexpr int Italic = 6085;
inline constexpr int Underline = 6086;
inline constexpr int Superscript = 6087;
inline constexpr int Subscript = 6088;
}  // namespace plottext

// Edits one note of a plot in place: its formatted text, face, size, anchor
// and the curve it belongs to. Every edit goes to the view at once.
class CPlotTextPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPlotTextPropertiesDlg(QWidget* parent = nullptr);

    void SetView(CPlotView* view);
    CPlotView* View() const { return m_view; }
    void LoadNote(const PlotViewState& state, const PlotNote& note);
    // The curve list: names with their colours.
    void FillCurves(const std::vector<std::pair<std::string, gdc::ColorRef>>& curves);

    // The rich text as a note text.
    std::string EncodedText() const;
    // Checked, partially checked or unchecked (0, 1, 2) by the selection.
    int ButtonState(int command) const;
    QTextEdit* Editor() const { return m_edit; }
    // The format buttons' action on the selection (or the word at the caret).
    void ApplyFormat(int command);
    // Close, Escape and Enter: a blank note goes, any other stays.
    void Confirm();

protected:
    void reject() override { Confirm(); }
    void accept() override { Confirm(); }

private:
    void Decode(const std::string& text);
    void Apply();
    void UpdateButtons();
    void OnFaceChanged();
    void OnSizeChanged();
    int FontSize() const;

    QPointer<CPlotView> m_view;
    bool m_updating = false;
    std::string m_fontFace;
    std::string m_fontSize;
    int m_noteAnchor = -1;
    int m_variableIndex = -1;
    QTextEdit* m_edit = nullptr;
    QComboBox* m_faces = nullptr;
    QComboBox* m_sizes = nullptr;
    QComboBox* m_variables = nullptr;
    std::array<QRadioButton*, 9> m_anchors{};
    std::array<QCheckBox*, 5> m_buttons{};
};

}  // namespace vexdesk
