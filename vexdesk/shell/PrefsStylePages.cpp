/*
 * Builds the Plot and Diagram preference pages from one dialog template and keeps their controls
 * in step with the style model each page holds. A signal from a control reaches a handler, which
 * writes to the model and then refreshes the controls that depend on it. The value lists and the
 * faces above them are painted through a drawing device from the model's current values, so their
 * items carry no text. Filling controls also fires their signals, so the code that does it sets
 * m_updating and the handlers return early while it is set. OnInitDialog has to fill the tabs,
 * lists and boxes before ShowStyleRecord shows a record in them.
 */
#include "vexdesk/shell/PrefsStylePages.h"

#include "platform/gdc/qt/WindowsGDC.h"
#include "platform/gdc/styles/StyleEntry.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPaintEvent>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTabBar>

#include <algorithm>

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;
using platform::DialogTemplate;

// These three arrays run in parallel: a StyleGroup cast to an index picks its list and button ids,
// and StyleTemplate uses the same index as the column number. Reordering one of them means
// reordering the others and kValueLabels.
constexpr std::array<StyleGroup, StyleGroupCount> kGroups = {StyleGroup::Colour, StyleGroup::Width, StyleGroup::Mark};
constexpr std::array<int, StyleGroupCount> kListIds = {styleid::ColourList, styleid::WidthList, styleid::MarkList};
constexpr std::array<int, StyleGroupCount> kButtonIds = {styleid::ColourButton, styleid::WidthButton,
                                                         styleid::MarkButton};
// Tab order: Display, Clipboard, Print, PostScript.
constexpr std::array<int, gdc::OutputKindCount> kPictureIds = {styleid::DisplayPicture, styleid::ClipPicture,
                                                               styleid::PrintPicture, styleid::ExportPicture};
// The labels, each naming the control its mnemonic goes to.
constexpr int kFaceLabel = 2001;
constexpr int kSizeLabel = 2002;
constexpr int kElementsLabel = 2003;
constexpr std::array<int, StyleGroupCount> kValueLabels = {2004, 2005, 2006};
// The constructor skips a pair whose label the page's template does not create, as with the point
// marks label on the Diagram page.
constexpr std::pair<int, int> kBuddies[] = {
    {kFaceLabel, styleid::FontFace},        {kSizeLabel, styleid::FontSize},
    {kElementsLabel, styleid::Elements},    {kValueLabels[0], styleid::ColourList},
    {kValueLabels[1], styleid::WidthList},  {kValueLabels[2], styleid::MarkList},
};
const char* const kTabTexts[gdc::OutputKindCount] = {"Display", "Clipboard", "Print", "PostScript"};
// These are only suggestions: ShowStyleRecord writes the record's size as edit text, whether or
// not it is listed here.
const char* const kSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48"};

// The alpha channel is dropped; only red, green and blue are kept.
gdc::ColorRef ToColorRef(const QColor& color)
{
    return gdc::Rgb(color.red(), color.green(), color.blue());
}

// QWidget::palette() follows the widget's enabled and active state, so the same role can give
// another colour for a disabled list.
StyleItemColours DesktopColours(const QWidget& widget)
{
    const QPalette& palette = widget.palette();
    StyleItemColours colours;
    colours.menu = ToColorRef(palette.color(QPalette::Button));
    colours.highlight = ToColorRef(palette.color(QPalette::Highlight));
    colours.highlightText = ToColorRef(palette.color(QPalette::HighlightedText));
    colours.window = ToColorRef(palette.color(QPalette::Base));
    colours.windowText = ToColorRef(palette.color(QPalette::Text));
    return colours;
}

// A negative height asks for a character height in pixels, as in GDI, so a font resolved to 13
// pixels gives -13. QFontInfo supplies that number because QFont::pixelSize() is -1 for a font set
// in points.
gdc::Font DeviceFont(const QFont& font)
{
    return {font.family().toStdString(), -QFontInfo(font).pixelSize(), font.bold() ? 700 : 400, font.italic()};
}

// Shared by the list delegate and the faces above the lists, so both draw an item in the same way.
// The widget supplies the font and the desktop colours.
void DrawThroughDevice(QPainter& painter, const QWidget& widget, const StyleItem& item, const StyleValues& values)
{
    gdc::CWindowsGDC dc(&painter);
    dc.SelectFont(DeviceFont(widget.font()));
    DrawStyleItem(dc, item, values, DesktopColours(widget));
}

// QRect::right() and bottom() name the last pixel inside, while the device rectangle ends one past
// it. A QRect at x 10 with width 52 has right() 61 and becomes 10 to 62.
gdc::Rect ToRect(const QRect& r)
{
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// A small picture of the output kind, our own drawing.
QPixmap TabPicture(int kind)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 40));
    switch (kind) {
    case gdc::OutputDisplay:
        p.fillRect(2, 2, 12, 9, QColor(70, 130, 200));
        // With a one-pixel pen drawRect covers one pixel more than the given width and height.
        // Here the outline runs from 1 to 14 across and 1 to 11 down, just around the fill at 2 to
        // 13 and 2 to 10.
        p.drawRect(1, 1, 13, 10);
        p.drawLine(5, 14, 10, 14);
        p.drawLine(7, 12, 7, 13);
        break;
    case gdc::OutputClip:
        p.fillRect(3, 2, 10, 13, QColor(200, 160, 90));
        p.drawRect(2, 2, 11, 12);
        p.fillRect(5, 1, 6, 3, QColor(120, 120, 120));
        p.fillRect(4, 5, 8, 8, Qt::white);
        break;
    case gdc::OutputPrint:
        p.fillRect(4, 1, 8, 6, Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.fillRect(1, 6, 14, 6, QColor(150, 150, 150));
        p.drawRect(1, 6, 13, 5);
        p.fillRect(4, 10, 8, 5, Qt::white);
        p.drawRect(4, 10, 7, 4);
        break;
    default:
        p.fillRect(3, 1, 10, 14, Qt::white);
        p.drawRect(3, 1, 9, 13);
        p.setPen(QColor(160, 0, 0));
        p.setFont(QFont("Sans", 5, QFont::Bold));
        p.drawText(QRect(3, 4, 10, 8), Qt::AlignCenter, "PS");
        break;
    }
    return pixmap;
}

// The three value lists draw their items through the device.
class CStyleItemDelegate : public QStyledItemDelegate {
public:
    // Only the reference is stored here; the page is asked for its values at paint time, so each
    // repaint shows the model as it then is.
    CStyleItemDelegate(CPrefsStylePage& page, int controlId, QObject* parent)
        : QStyledItemDelegate(parent), m_page(page), m_id(controlId)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* list = qobject_cast<const QWidget*>(option.widget);
        // The row number is the value the item stands for. CStyleButton passes -1 instead, as its
        // face is not a row.
        StyleItem item{m_id, ToRect(option.rect), index.row(), (option.state & QStyle::State_Selected) != 0,
                       list && !list->isEnabled()};
        // The view uses the same painter for all rows, so the font and other state set through the
        // device must not leak into the next one.
        painter->save();
        DrawThroughDevice(*painter, list ? *list : *m_page.ValueList(StyleGroup::Colour), item, m_page.CurrentValues());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Rows are at least 16 pixels high: a font height of 11 gives 16, one of 15 gives 19.
        return {option.rect.width(), std::max(16, option.fontMetrics.height() + 4)};
    }

private:
    CPrefsStylePage& m_page;
    int m_id;
};

QListWidget* MakeValueList(CPrefsStylePage& page, int id)
{
    auto* list = new QListWidget;
    // setItemDelegate does not take ownership, so the list is made the parent and deletes the
    // delegate with itself.
    list->setItemDelegate(new CStyleItemDelegate(page, id, list));
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list stays disabled until UpdateGroups enables it from the group's state in the model.
    list->setEnabled(false);
    return list;
}

QListWidget* MakeElementList()
{
    auto* list = new QListWidget;
    // Several elements can be picked at once, and a value chosen afterwards goes to the model for
    // that selection. The value lists keep the default single selection.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

}  // namespace

// The owner-drawn face above each value list: the common value.
class CStyleButton : public QWidget {
public:
    CStyleButton(CPrefsStylePage& page, int id) : m_page(page), m_id(id) { setEnabled(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The face is never drawn as selected, and being disabled is passed on in the item for the
        // drawing code to show.
        DrawThroughDevice(painter, *this, {m_id, ToRect(rect()), -1, false, !isEnabled()}, m_page.CurrentValues());
    }

private:
    CPrefsStylePage& m_page;
    int m_id;
};

namespace {

// Called while the page's base class is not yet constructed, so this function may only pass the
// page reference on and must not use the page's members.
DialogTemplate StyleTemplate(CPrefsStylePage& page, bool plot)
{
    DialogTemplate t;
    t.id = plot ? 367 : 362;
    t.caption = plot ? "Plot" : "Diagram";
    t.useCoordinates = true;
    t.width = 284;
    t.height = 224;
    auto& items = t.items;
    // All four pictures share one position; ShowStyleRecord leaves only the one of the current tab
    // visible.
    for (int id : kPictureIds)
        items.push_back({id, ControlKind::Label, "", 4, 8, 16, 16});
    items.push_back({-1, ControlKind::GroupBox, "Font", 26, 2, 254, 44});
    items.push_back({kFaceLabel, ControlKind::Label, "Font &face:", 32, 14, 42, 10});
    items.push_back({styleid::FontFace, ControlKind::ComboBox, "", 76, 12, 112, 13});
    items.push_back({kSizeLabel, ControlKind::Label, "Font &size:", 32, 29, 42, 10});
    items.push_back({styleid::FontSize, ControlKind::ComboBox, "", 76, 27, 40, 13});
    items.push_back({styleid::Sample, ControlKind::Label, "AaBbYyZz", 194, 12, 82, 30});
    items.push_back({-1, ControlKind::GroupBox, plot ? "Symbols && Colors" : "Properties", 4, 50, 276, 140});
    items.push_back({kElementsLabel, ControlKind::Label, "&Symbol", 10, 60, 80, 10});
    items.push_back({styleid::Elements, ControlKind::ListBox, "", 10, 70, 84, 114, false, MakeElementList});
    // The Diagram page has no mark column, so lookups of the mark list and button find nothing
    // there and callers have to test for null.
    const int columns = plot ? 3 : 2;
    const int x[3] = {100, 158, 222};
    const int w[3] = {52, 58, 52};
    const char* labels[3] = {"&Color", "&Width", "&Point marks"};
    for (int g = 0; g < columns; ++g) {
        items.push_back({kValueLabels[g], ControlKind::Label, labels[g], x[g], 60, w[g], 10});
        // The factory can run after this function has returned, so the column number is captured
        // by value. The page is captured by reference because it outlives the call.
        items.push_back({kButtonIds[g], ControlKind::Label, "", x[g], 70, w[g], 12, false,
                         [&page, g] { return new CStyleButton(page, kButtonIds[g]); }});
        items.push_back({kListIds[g], ControlKind::ListBox, "", x[g], 84, w[g], 100, false,
                         [&page, g] { return MakeValueList(page, kListIds[g]); }});
    }
    // The Diagram page puts the button in the space of the missing third column, which starts
    // where the width column ends: 158 + 58 = 216. On the Plot page that space is taken, so the
    // button goes below the group box.
    if (plot)
        items.push_back({styleid::CustomColours, ControlKind::Button, "&Custom colors", 4, 194, 72, 14});
    else
        items.push_back({styleid::CustomColours, ControlKind::Button, "&Custom colors", 216, 70, 62, 14});
    items.push_back({styleid::Tabs, ControlKind::Label, "", 4, 210, 276, 14, false, [] {
                         auto* tabs = new QTabBar;
                         tabs->setShape(QTabBar::RoundedSouth);
                         tabs->setDrawBase(false);
                         return tabs;
                     }});
    return t;
}

}  // namespace

// Empty names are dropped and names differing only in case appear once, in the spelling met first.
// "MS Sans Serif" is added last, so a family already listed keeps its own spelling. For example
// "arial", "Arial" and "" give "arial" and "MS Sans Serif".
QStringList FaceBoxItems(const QStringList& families)
{
    QStringList items;
    QSet<QString> seen;
    seen.reserve(families.size() + 1);
    const auto add = [&](const QString& face) {
        if (!face.isEmpty() && !seen.contains(face.toCaseFolded())) {
            seen.insert(face.toCaseFolded());
            items.push_back(face);
        }
    };
    for (const QString& family : families)
        add(family);
    add(QStringLiteral("MS Sans Serif"));
    std::sort(items.begin(), items.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return items;
}

// Clearing and refilling the box disturbs its edit text, so the text is saved first and put back,
// even if it names no listed face. The box signals these changes, which is why OnInitDialog calls
// this with m_updating set.
void FillFaceBox(QComboBox& box, const QStringList& families)
{
    const QString text = box.currentText();
    box.clear();
    box.addItems(FaceBoxItems(families));
    box.setEditText(text);
}

// The template has already created the controls, so the signals are connected before OnInitDialog
// fills anything. Each lookup is tested because the two pages do not have the same controls.
CPrefsStylePage::CPrefsStylePage(CStylePageModel::Kind kind, DialogTemplate dialogTemplate, QWidget* parent)
    : CCSPropertyPage(std::move(dialogTemplate), parent), m_model(kind)
{
    for (const auto& [labelId, controlId] : kBuddies)
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(labelId)))
            label->setBuddy(GetDlgItem(controlId));
    if (auto* list = ElementList())
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { OnElementSelChange(); });
    for (const StyleGroup group : kGroups)
        if (QListWidget* list = ValueList(group))
            connect(list, &QListWidget::itemSelectionChanged, this, [this, group] { OnValueSelChange(group); });
    if (auto* face = FaceBox())
        connect(face, &QComboBox::editTextChanged, this, [this] { OnFaceEditChange(); });
    if (auto* size = qobject_cast<QComboBox*>(GetDlgItem(styleid::FontSize)))
        connect(size, &QComboBox::editTextChanged, this, [this] { OnSizeEditChange(); });
    if (auto* tabs = qobject_cast<QTabBar*>(GetDlgItem(styleid::Tabs)))
        connect(tabs, &QTabBar::currentChanged, this, [this] { OnTabSelChange(); });
    if (auto* custom = qobject_cast<QAbstractButton*>(GetDlgItem(styleid::CustomColours)))
        connect(custom, &QAbstractButton::clicked, this, [this] { OnCustomColors(); });
}

CPrefsPlotPage::CPrefsPlotPage(QWidget* parent)
    : CPrefsStylePage(CStylePageModel::Kind::Plot, StyleTemplate(*this, true), parent)
{
}

CPrefsDiagramPage::CPrefsDiagramPage(QWidget* parent)
    : CPrefsStylePage(CStylePageModel::Kind::Diagram, StyleTemplate(*this, false), parent)
{
}

QListWidget* CPrefsStylePage::ValueList(StyleGroup group) const
{
    return qobject_cast<QListWidget*>(GetDlgItem(kListIds[static_cast<std::size_t>(group)]));
}

CStyleButton* CPrefsStylePage::ValueButton(StyleGroup group) const
{
    // CStyleButton has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    return dynamic_cast<CStyleButton*>(GetDlgItem(kButtonIds[static_cast<std::size_t>(group)]));
}

QListWidget* CPrefsStylePage::ElementList() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(styleid::Elements));
}

QComboBox* CPrefsStylePage::FaceBox() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(styleid::FontFace));
}

QLabel* CPrefsStylePage::Sample() const
{
    return qobject_cast<QLabel*>(GetDlgItem(styleid::Sample));
}

StyleValues CPrefsStylePage::CurrentValues() const
{
    // The values are row numbers in the value lists. A page without marks reports -1 for the mark,
    // which UpdateGroups also treats as no value.
    return {m_model.CurrentTab(), m_model.Group(StyleGroup::Colour).value, m_model.Group(StyleGroup::Width).value,
            m_model.HasMarks() ? m_model.Group(StyleGroup::Mark).value : -1};
}

bool CPrefsStylePage::OnInitDialog()
{
    // The earlier flag is kept and restored instead of being set to false, so a nested call does
    // not lift the guard of its caller.
    const bool wasUpdating = std::exchange(m_updating, true);
    for (int k = 0; k < gdc::OutputKindCount; ++k)
        if (auto* picture = qobject_cast<QLabel*>(GetDlgItem(kPictureIds[static_cast<std::size_t>(k)])))
            picture->setPixmap(TabPicture(k));
    if (QComboBox* face = FaceBox())
        FillFaceBox(*face, QFontDatabase::families());
    if (auto* size = qobject_cast<QComboBox*>(GetDlgItem(styleid::FontSize))) {
        size->clear();
        for (const char* text : kSizes)
            size->addItem(text);
    }
    for (const StyleGroup group : kGroups)
        if (QListWidget* list = ValueList(group)) {
            list->clear();
            // The items are empty placeholders: only their number and row matter, since the
            // delegate paints the value.
            for (int i = 0; i < StyleGroupValueCount(group); ++i)
                list->addItem(QString());
        }
    if (auto* tabs = qobject_cast<QTabBar*>(GetDlgItem(styleid::Tabs))) {
        while (tabs->count() > 0)
            tabs->removeTab(0);
        for (int k = 0; k < gdc::OutputKindCount; ++k)
            tabs->addTab(TabPicture(k), kTabTexts[k]);
        // Adding the first tab makes it current, so the model's tab is selected afterwards. This
        // must come before ShowStyleRecord, which copies the bar's index back into the model.
        // Without the guard, the signal from the first addTab would already have set the model to
        // tab 0.
        tabs->setCurrentIndex(m_model.CurrentTab());
    }
    if (QListWidget* elements = ElementList()) {
        elements->clear();
        for (int i = 0; i < m_model.ElementCount(); ++i)
            elements->addItem(QString::fromStdString(m_model.ElementText(i)));
    }
    m_updating = wasUpdating;
    ShowStyleRecord();
    return true;
}

void CPrefsStylePage::ShowStyleRecord()
{
    const bool wasUpdating = std::exchange(m_updating, true);
    auto* tabs = qobject_cast<QTabBar*>(GetDlgItem(styleid::Tabs));
    // The tab bar decides which record is shown. An empty bar has index -1, and then the model
    // keeps its own tab.
    if (tabs && tabs->currentIndex() >= 0)
        m_model.SetCurrentTab(tabs->currentIndex());
    const int tab = m_model.CurrentTab();
    if (tabs)
        tabs->setWindowTitle(kTabTexts[tab]);
    const StyleRecord& record = m_model.Current();
    // The guard is still set, so writing the face and size here does not come back through the
    // edit handlers as a user change.
    if (QComboBox* face = FaceBox())
        face->setEditText(QString::fromStdString(record.face));
    if (auto* size = qobject_cast<QComboBox*>(GetDlgItem(styleid::FontSize)))
        size->setEditText(QString::number(record.size));
    for (int k = 0; k < gdc::OutputKindCount; ++k)
        if (QWidget* picture = GetDlgItem(kPictureIds[static_cast<std::size_t>(k)]))
            picture->setVisible(k == tab);
    m_updating = wasUpdating;
    UpdateGroups();
    UpdateSample();
}

void CPrefsStylePage::OnElementSelChange()
{
    if (m_updating)
        return;
    // The whole selection is collected again on each change, in ascending row order; an empty one
    // is passed to the model too.
    std::vector<int> selection;
    if (QListWidget* list = ElementList())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                selection.push_back(i);
    m_model.SetSelection(selection);
    UpdateGroups();
}

void CPrefsStylePage::UpdateGroups()
{
    // setCurrentRow changes the selection and so fires the signal of OnValueSelChange. Without the
    // guard, merely showing a value would write it back to the model.
    const bool wasUpdating = std::exchange(m_updating, true);
    for (const StyleGroup group : kGroups) {
        const StyleGroupState& state = m_model.Group(group);
        if (QListWidget* list = ValueList(group)) {
            list->setEnabled(state.enabled);
            if (state.value >= 0 && state.value < list->count()) {
                list->setCurrentRow(state.value);
            } else {
                // A value outside the list means there is no single value to show, so both the
                // highlight and the current row are removed.
                list->clearSelection();
                list->setCurrentRow(-1);
            }
            // The delegate paints from the page's values, which no item holds, so the view cannot
            // notice by itself that they changed.
            list->viewport()->update();
        }
        if (CStyleButton* button = ValueButton(group)) {
            button->setEnabled(state.enabled);
            button->update();
        }
    }
    m_updating = wasUpdating;
}

void CPrefsStylePage::OnValueSelChange(StyleGroup group)
{
    if (m_updating)
        return;
    QListWidget* list = ValueList(group);
    const QList<QListWidgetItem*> selected = list ? list->selectedItems() : QList<QListWidgetItem*>();
    // A cleared selection names no value, so the model keeps what it has.
    if (selected.isEmpty())
        return;
    m_model.SetValue(group, list->row(selected.front()));
    if (CStyleButton* button = ValueButton(group))
        button->update();
}

void CPrefsStylePage::OnFaceEditChange()
{
    if (m_updating)
        return;
    if (QComboBox* face = FaceBox())
        m_model.SetFace(face->currentText().toStdString());
    UpdateSample();
}

void CPrefsStylePage::OnSizeEditChange()
{
    if (m_updating)
        return;
    // The text goes to the model as typed, and UpdateSample then reads the resulting number from
    // the current record.
    if (auto* size = qobject_cast<QComboBox*>(GetDlgItem(styleid::FontSize)))
        m_model.SetSizeText(size->currentText().toStdString());
    UpdateSample();
}

void CPrefsStylePage::OnTabSelChange()
{
    if (!m_updating)
        ShowStyleRecord();
}

void CPrefsStylePage::UpdateSample()
{
    QLabel* sample = Sample();
    if (!sample)
        return;
    const StyleRecord& record = m_model.Current();
    QFont font(QString::fromStdString(record.face));
    // While the size is 0 (or nonsense) the sample keeps the default size.
    if (record.size > 0 && record.size <= 1000)
        font.setPointSize(record.size);
    sample->setFont(font);
}

// Needed after a palette change: the model's values are row numbers and stay the same, but the
// colours drawn for them may not.
void CPrefsStylePage::RepaintValues()
{
    for (const StyleGroup group : kGroups) {
        if (QListWidget* list = ValueList(group))
            list->viewport()->update();
        if (CStyleButton* button = ValueButton(group))
            button->update();
    }
}

void CPrefsStylePage::OnCustomColors()
{
    // The chooser's custom slots are static and shared by all QColorDialog objects, so they are
    // loaded from the palette before each run.
    for (int i = 0; i < gdc::ColourCount; ++i)
        QColorDialog::setCustomColor(i, gdc::ToQColor(gdc::ColourTable[static_cast<std::size_t>(i)]));
    // Our own chooser: its 16 custom slots are the palette.
    QColorDialog dialog(Qt::black, this);
    // Qt's own dialog shows the slots set through setCustomColor; a platform's native chooser need
    // not.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.exec();
    // The result of exec() is not consulted: the slots are copied back after Cancel as well as OK.
    // The colour picked in the dialog is not used either, only the slots. ColourTable is global,
    // so the change reaches everything that draws from it, not just this page.
    for (int i = 0; i < gdc::ColourCount; ++i)
        gdc::ColourTable[static_cast<std::size_t>(i)] = ToColorRef(QColorDialog::customColor(i));
    RepaintValues();
}

}  // namespace vexdesk
