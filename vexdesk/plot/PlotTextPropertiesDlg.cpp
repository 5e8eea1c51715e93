/*
 * Edits one plot note, with each change shown in the view at once. LoadNote fills the controls
 * from a note; after that a change of text, format, font, anchor or variable ends in Apply, which
 * encodes the rich text and passes it with the other properties to the view. Apply does nothing
 * without a view, so SetView has to come before LoadNote for the note to be sent. While m_updating
 * is set, changes made by the code itself are not sent on as edits. Confirm ends the editing, lets
 * go of the view and stores the font and anchor settings.
 */
#include "vexdesk/plot/PlotTextPropertiesDlg.h"

#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/PlotWindows.h"
#include "vexdesk/plot/core/PlotTracing.h"
#include "vexdesk/plot/core/PlotViewState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

namespace vexdesk {

namespace {

// The constructor's labels and tips and the m_buttons array use the same order, so a change here
// has to be made there too.
constexpr int FormatCommands[5] = {plottext::Bold, plottext::Italic, plottext::Underline, plottext::Superscript,
                                   plottext::Subscript};

// Reduces a Qt format to what a note can hold. Weights from DemiBold up count as bold, and any
// vertical alignment other than super- or subscript becomes no shift.
NoteFormat FormatOf(const QTextCharFormat& f)
{
    NoteFormat format;
    format.bold = f.fontWeight() >= QFont::DemiBold;
    format.italic = f.fontItalic();
    format.underline = f.fontUnderline();
    format.shift = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? NoteShift::Super
                   : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? NoteShift::Sub
                                                                              : NoteShift::None;
    return format;
}

bool Has(const NoteFormat& f, int command)
{
    switch (command) {
    case plottext::Bold: return f.bold;
    case plottext::Italic: return f.italic;
    case plottext::Underline: return f.underline;
    case plottext::Superscript: return f.shift == NoteShift::Super;
    case plottext::Subscript: return f.shift == NoteShift::Sub;
    default: return false;
    }
}

// The formats of the characters a cursor's selection covers (of the
// character before the caret without one).
std::vector<NoteFormat> SelectedFormats(const QTextCursor& cursor)
{
    std::vector<NoteFormat> formats;
    if (!cursor.hasSelection()) {
        formats.push_back(FormatOf(cursor.charFormat()));
        return formats;
    }
    // charFormat describes the character before the cursor, hence at + 1: a selection from 3 to 5
    // visits positions 4 and 5 and so reads characters 3 and 4. A separate cursor does the
    // walking, which leaves the caller's selection alone.
    QTextCursor walk(cursor.document());
    for (int at = cursor.selectionStart(); at < cursor.selectionEnd(); ++at) {
        walk.setPosition(at + 1);
        formats.push_back(FormatOf(walk.charFormat()));
    }
    return formats;
}

// The grey frame covers pixels 0 to 14, as drawRect with a one-pixel pen draws one pixel beyond
// the given size. The fill covers 2 to 12, which leaves a transparent ring of one pixel between
// them.
QIcon Square(gdc::ColorRef colour)
{
    QPixmap picture(15, 15);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, 14, 14);
    painter.fillRect(2, 2, 11, 11, QColor(gdc::RedOf(colour), gdc::GreenOf(colour), gdc::BlueOf(colour)));
    return QIcon(picture);
}

}  // namespace

CPlotTextPropertiesDlg::CPlotTextPropertiesDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QString::number(IDD_PLOT_TEXT_PROPERTIES));
    setWindowTitle("Plot - Text Properties");
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* fontRow = new QHBoxLayout;
    m_faces = new QComboBox(this);
    m_faces->setObjectName(QString::number(plottext::Face));
    m_faces->setEditable(true);
    QStringList families = QFontDatabase::families();
    // The face is offered even where the system does not list it, so it can be chosen on every
    // platform.
    if (!families.contains("MS Sans Serif"))
        families.append("MS Sans Serif");
    families.removeDuplicates();
    m_faces->addItems(families);
    m_sizes = new QComboBox(this);
    m_sizes->setObjectName(QString::number(plottext::Size));
    m_sizes->setEditable(true);
    for (const int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48})
        m_sizes->addItem(QString::number(size));
    fontRow->addWidget(m_faces, 3);
    fontRow->addWidget(m_sizes, 1);
    layout->addLayout(fontRow);

    auto* buttonRow = new QHBoxLayout;
    const char* labels[5] = {"B", "I", "U", "x\u00B2", "x\u2082"};
    const char* tips[5] = {"Bold", "Italic", "Underline", "Superscript", "Subscript"};
    for (int i = 0; i < 5; ++i) {
        auto* button = new QCheckBox(QString::fromUtf8(labels[i]), this);
        button->setObjectName(QString::number(FormatCommands[i]));
        button->setToolTip(tips[i]);
        // The third state shows a selection that has the format only in part; see ButtonState.
        button->setTristate(true);
        // Without this a click would take the keyboard focus away from the text being formatted.
        button->setFocusPolicy(Qt::NoFocus);
        const int command = FormatCommands[i];
        // The signal is clicked and not a state change, because UpdateButtons sets the check
        // states from code and must not start another ApplyFormat.
        connect(button, &QCheckBox::clicked, this, [this, command] { ApplyFormat(command); });
        m_buttons[static_cast<std::size_t>(i)] = button;
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    m_edit = new QTextEdit(this);
    m_edit->setObjectName(QString::number(plottext::Edit));
    // Pasted text comes in plain, so it brings no fonts or colours that the note's encoding does
    // not carry.
    m_edit->setAcceptRichText(false);
    m_edit->setMinimumHeight(80);
    layout->addWidget(m_edit, 1);

    auto* lower = new QHBoxLayout;
    auto* anchorBox = new QGroupBox("Anchor", this);
    auto* grid = new QGridLayout(anchorBox);
    auto* anchorGroup = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        auto* radio = new QRadioButton(anchorBox);
        radio->setObjectName(QString::number(plottext::FirstAnchor + i));
        // The ids 0 to 8 run row by row and are used directly as the note's anchor: id 5 sits in
        // row 1, column 2.
        anchorGroup->addButton(radio, i);
        grid->addWidget(radio, i / 3, i % 3);
        m_anchors[static_cast<std::size_t>(i)] = radio;
    }
    lower->addWidget(anchorBox);
    auto* variableColumn = new QVBoxLayout;
    auto* variableLabel = new QLabel("&Variable:", this);
    variableColumn->addWidget(variableLabel);
    m_variables = new QComboBox(this);
    variableLabel->setBuddy(m_variables);
    m_variables->setObjectName(QString::number(plottext::Variable));
    m_variables->setIconSize(QSize(15, 15));
    variableColumn->addWidget(m_variables);
    variableColumn->addStretch();
    lower->addLayout(variableColumn, 1);
    layout->addLayout(lower);

    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton("&Close", this);
    close->setObjectName(QString::number(plottext::Close));
    close->setDefault(true);
    auto* remove = new QPushButton("&Delete", this);
    remove->setObjectName(QString::number(plottext::Delete));
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &CPlotTextPropertiesDlg::Confirm);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_view)
            m_view->DeleteNote();
    });
    connect(m_edit, &QTextEdit::textChanged, this, &CPlotTextPropertiesDlg::Apply);
    connect(m_edit, &QTextEdit::selectionChanged, this, &CPlotTextPropertiesDlg::UpdateButtons);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &CPlotTextPropertiesDlg::UpdateButtons);
    // idClicked, like activated below, comes from the user only, so LoadNote can set the buttons
    // and the list without calling Apply. The member is stored first because Apply reads it and
    // not the control.
    connect(anchorGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_noteAnchor = id;
        Apply();
    });
    connect(m_variables, &QComboBox::activated, this, [this](int index) {
        m_variableIndex = index;
        Apply();
    });
    // currentTextChanged also fires for changes made by code and for each character typed, so both
    // handlers check m_updating, and LoadNote blocks the boxes while it sets them.
    connect(m_faces, &QComboBox::currentTextChanged, this, &CPlotTextPropertiesDlg::OnFaceChanged);
    connect(m_sizes, &QComboBox::currentTextChanged, this, &CPlotTextPropertiesDlg::OnSizeChanged);
}

void CPlotTextPropertiesDlg::SetView(CPlotView* view)
{
    m_view = view;
}

// Selects the entry at m_variableIndex, which therefore has to be set before the call; -1 leaves
// nothing selected.
void CPlotTextPropertiesDlg::FillCurves(const std::vector<std::pair<std::string, gdc::ColorRef>>& curves)
{
    const QSignalBlocker blocker(m_variables);
    m_variables->clear();
    for (const auto& [name, colour] : curves)
        m_variables->addItem(Square(colour), QString::fromStdString(name), static_cast<unsigned>(colour));
    m_variables->setCurrentIndex(m_variableIndex);
}

void CPlotTextPropertiesDlg::LoadNote(const PlotViewState& state, const PlotNote& note)
{
    // Stays set until all controls agree with the note. Otherwise the first textChanged would send
    // a mixture of the old and new note to the view.
    m_updating = true;
    std::vector<std::pair<std::string, gdc::ColorRef>> curves;
    for (const unsigned v : state.dependents) {
        const PlotVariable* variable = state.Variable(static_cast<int>(v));
        // A missing variable still gets an entry with an empty name, since the list index has to
        // equal the position among the dependents.
        curves.emplace_back(variable ? variable->name : std::string(), CurveColour(state, static_cast<int>(v)));
    }
    // Face and size have to be in place before Decode below, which formats every run with them.
    m_fontFace = note.face;
    m_fontSize = std::to_string(note.size);
    m_noteAnchor = note.anchor;
    m_variableIndex = state.DependentPosition(note.curve);
    FillCurves(curves);
    {
        const QSignalBlocker faces(m_faces);
        const QSignalBlocker sizes(m_sizes);
        m_faces->setCurrentText(QString::fromStdString(m_fontFace));
        m_sizes->setCurrentText(QString::fromStdString(m_fontSize));
    }
    for (int i = 0; i < 9; ++i)
        m_anchors[static_cast<std::size_t>(i)]->setChecked(i == m_noteAnchor);
    Decode(note.text);
    // Has to be cleared before Apply, which returns at once while it is set. With a view set,
    // loading so ends by passing the note back in its re-encoded form.
    m_updating = false;
    UpdateButtons();
    Apply();
}

// Takes the leading whole number of the size text and limits it to 1 to 1000: "12.5" gives 12,
// "5000" gives 1000, and an empty or non-numeric text gives 0 and so becomes 1.
int CPlotTextPropertiesDlg::FontSize() const
{
    std::istringstream in(m_fontSize);
    int size = 0;
    in >> size;
    return std::clamp(size, 1, 1000);
}

// Replaces the box's content with the runs of an encoded note text. Face and size come from the
// members and are the same for every run, as they belong to the whole note; only weight, slant,
// underline and shift vary by run.
void CPlotTextPropertiesDlg::Decode(const std::string& text)
{
    // The former value is restored at the end, so that within LoadNote the flag stays set after
    // this returns, while after a size change it goes back to false.
    const bool updating = m_updating;
    m_updating = true;
    m_edit->clear();
    QTextCursor cursor(m_edit->document());
    for (const NoteRun& run : DecodeNoteText(text)) {
        QTextCharFormat format;
        format.setFontFamilies({QString::fromStdString(m_fontFace)});
        format.setFontPointSize(FontSize());
        format.setFontWeight(run.format.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.format.italic);
        format.setFontUnderline(run.format.underline);
        format.setVerticalAlignment(run.format.shift == NoteShift::Super ? QTextCharFormat::AlignSuperScript
                                    : run.format.shift == NoteShift::Sub ? QTextCharFormat::AlignSubScript
                                                                         : QTextCharFormat::AlignNormal);
        cursor.insertText(QString::fromStdString(run.text), format);
    }
    m_updating = updating;
}

// The reverse of Decode: each text fragment becomes a run with its own format, and face and size
// are left out.
std::string CPlotTextPropertiesDlg::EncodedText() const
{
    std::vector<NoteRun> runs;
    const QTextDocument* document = m_edit->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Qt keeps paragraphs as blocks without a newline in their text, so one is added before
        // each block but the first. It takes the format of the run before it: bold "ab" above
        // plain "c" gives bold "ab", bold newline, plain "c".
        if (block != document->begin())
            runs.push_back({"\n", runs.empty() ? NoteFormat{} : runs.back().format});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.push_back({fragment.text().toStdString(), FormatOf(fragment.charFormat())});
        }
    }
    return EncodeNoteText(runs);
}

// Returns 0 when no selected character has the format, 1 when some have it and 2 when all do: with
// only the "a" of "abc" bold, Bold gives 1. The list is never empty, as a caret without a
// selection still supplies one format.
int CPlotTextPropertiesDlg::ButtonState(int command) const
{
    const std::vector<NoteFormat> formats = SelectedFormats(m_edit->textCursor());
    const auto on = std::count_if(formats.begin(), formats.end(), [command](const NoteFormat& f) { return Has(f, command); });
    if (on == 0)
        return 0;
    return on == static_cast<long>(formats.size()) ? 2 : 1;
}

void CPlotTextPropertiesDlg::ApplyFormat(int command)
{
    // This is a copy of the box's cursor, so selecting the word below does not change the
    // selection the user sees.
    QTextCursor cursor = m_edit->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    const std::vector<NoteFormat> formats = SelectedFormats(cursor);
    // With two of three characters bold the count differs from the size and all three become bold;
    // with all three bold, the format is switched off.
    const auto on = std::count_if(formats.begin(), formats.end(), [command](const NoteFormat& f) { return Has(f, command); });
    // Mixed switches on; otherwise a toggle.
    const bool set = on != static_cast<long>(formats.size()) || formats.empty();
    // Only the property of the command is set, so merging leaves the others as they are.
    // Superscript and subscript share the vertical alignment, so switching one on replaces the
    // other.
    QTextCharFormat format;
    switch (command) {
    case plottext::Bold: format.setFontWeight(set ? QFont::Bold : QFont::Normal); break;
    case plottext::Italic: format.setFontItalic(set); break;
    case plottext::Underline: format.setFontUnderline(set); break;
    case plottext::Superscript:
        format.setVerticalAlignment(set ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        break;
    case plottext::Subscript:
        format.setVerticalAlignment(set ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        break;
    default: return;
    }
    // Still no selection means that there is no word at the caret; the format then applies to what
    // is typed next.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        m_edit->mergeCurrentCharFormat(format);
    // Needed even where the text did not change: the click has already moved the tristate box to
    // its next state, which need not match the text.
    UpdateButtons();
    Apply();
}

// Runs while m_updating is set too, which does no harm since it reads the text and sets check
// states without sending anything to the view.
void CPlotTextPropertiesDlg::UpdateButtons()
{
    for (int i = 0; i < 5; ++i) {
        const int state = ButtonState(FormatCommands[i]);
        m_buttons[static_cast<std::size_t>(i)]->setCheckState(state == 2   ? Qt::Checked
                                                              : state == 1 ? Qt::PartiallyChecked
                                                                           : Qt::Unchecked);
    }
}

void CPlotTextPropertiesDlg::Apply()
{
    if (!m_view || m_updating)
        return;
    // Face and size are read from the boxes again, and before the call below, because FontSize
    // works on m_fontSize.
    m_fontFace = m_faces->currentText().toStdString();
    m_fontSize = m_sizes->currentText().toStdString();
    m_view->ApplyNoteProperties(EncodedText(), m_fontFace, FontSize(), m_noteAnchor, m_variableIndex);
}

void CPlotTextPropertiesDlg::OnFaceChanged()
{
    if (m_updating)
        return;
    m_fontFace = m_faces->currentText().toStdString();
    const bool updating = m_updating;
    // The merge raises textChanged; with the flag set that sends nothing, and the one Apply at the
    // end passes on the finished change.
    m_updating = true;
    QTextCursor all(m_edit->document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies({QString::fromStdString(m_fontFace)});
    // Merging the family alone over the whole document keeps bold, italic, underline and shift of
    // each character.
    all.mergeCharFormat(format);
    m_updating = updating;
    Apply();
}

void CPlotTextPropertiesDlg::OnSizeChanged()
{
    if (m_updating)
        return;
    // The order matters: the text is encoded before Decode clears the box, and the new size is
    // stored before Decode formats the runs with it. Rebuilding the text drops the selection and
    // the box's undo history.
    const std::string text = EncodedText();
    m_fontSize = m_sizes->currentText().toStdString();
    Decode(text);
    Apply();
}

void CPlotTextPropertiesDlg::Confirm()
{
    if (m_view) {
        // A note left with blank text is deleted instead of being kept in the plot.
        if (NoteTextIsBlank(EncodedText()))
            m_view->DeleteNote();
        else
            m_view->EndNoteEditing();
    }
    // From here on Apply returns at once, so later changes to the controls no longer reach the
    // finished note.
    m_view = nullptr;
    hide();
    // Stored even when the note was deleted or no view was set. The size is written as the limited
    // number and not as typed, so "abc" is stored as 1.
    WritePlotSetting(plotsetting::NoteFace, m_fontFace);
    WritePlotSetting(plotsetting::NoteSize, std::to_string(FontSize()));
    WritePlotSetting(plotsetting::NoteAnchor, std::to_string(m_noteAnchor));
}

}  // namespace vexdesk
