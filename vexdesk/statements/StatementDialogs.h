#pragma once

#include <QStyledItemDelegate>

#include <map>

#include "vexdesk/statements/StatementComposers.h"
#include "vexdesk/statements/SupportDlg.h"

class QComboBox;

// The element, inductive-coupling, basic-block, equation and event dialogs.
// Each keeps its fields in the composer's struct, copies the widgets into it
// on every change (edits also when set by code; clicks and list choices only
// from the user) and shows the composed statement.

namespace vexdesk {

class CDropDownEdit;

// Control ids of these dialogs.
namespace dlgid {
inline constexpr int TypeList = 1061;
inline constexpr int Name = 1106;
inline constexpr int InSeries = 1047;
inline constexpr int NodePlusLabel = 1332;
inline constexpr int NodePlus = 1119;
inline constexpr int NodeMinusLabel = 1331;
inline constexpr int NodeMinus = 1118;
inline constexpr int SeriesLabel = 1322;
inline constexpr int SeriesElement = 1110;
inline constexpr int ParameterLabel = 1379;
inline constexpr int MagnitudeLabel = 1275;
inline constexpr int Magnitude = 1078;
inline constexpr int PhaseLabel = 1342;
inline constexpr int Phase = 1127;
inline constexpr int Inductor1 = 1426;
inline constexpr int Inductor2 = 1427;
inline constexpr int OutputNode = 1122;
inline constexpr int InputLabel = 1320;
inline constexpr int InputNode = 1108;
inline constexpr int FactorLabel = 1312;
inline constexpr int Factor = 1102;
inline constexpr int NumeratorLabel = 1334;
inline constexpr int Numerator = 1121;
inline constexpr int DenominatorLabel = 1290;
inline constexpr int Denominator = 1090;
inline constexpr int DelayLabel = 1289;
inline constexpr int Delay = 1089;
inline constexpr int PeriodLabel = 1357;
inline constexpr int Period = 1133;
inline constexpr int ImplicitZero = 1400;
// Where the block dialog's prefix bar goes for transfer blocks and for delay
// and sample-and-hold blocks.
inline constexpr int TransferPrefixBar = 1214;
inline constexpr int TimedPrefixBar = 1215;
inline constexpr int Order = 1151;
inline constexpr int EventExpression = 1152;
}  // namespace dlgid

// Entries of a type list: the letters, and the description a "WW" further
// on; with icons, a glyph of the block drawn in front.
class CTypeListDelegate : public QStyledItemDelegate {
public:
    CTypeListDelegate(const char* const* letters, bool icons, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const char* const* m_letters;
    bool m_icons;
};

class CInsertElementDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 320;
    explicit CInsertElementDlg(QWidget* parent = nullptr);

    void SetFields(const ElementFields& fields) { m_fields = fields; }
    const ElementFields& Fields() const noexcept { return m_fields; }
    QLineEdit* GetValueEdit() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadFields();
    void Compose();
    void Layout();
    void OnTypeChange();
    bool SystemOffersElements() const;

    ElementFields m_fields;
    int m_shownType = -1;
    int m_valueEdit = stmtid::ValueEdit;
    bool m_loading = false;
    CDropDownEdit* m_nodePlus = nullptr;
    CDropDownEdit* m_nodeMinus = nullptr;
    CDropDownEdit* m_series = nullptr;
};

class CInsertCouplingDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 400;
    explicit CInsertCouplingDlg(QWidget* parent = nullptr);

    void SetFields(const CouplingFields& fields) { m_fields = fields; }
    const CouplingFields& Fields() const noexcept { return m_fields; }
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void ReadFields();
    void Compose();

    CouplingFields m_fields;
    int m_shownType = -1;
    bool m_loading = false;
};

class CInsertBlockDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 319;
    explicit CInsertBlockDlg(QWidget* parent = nullptr);

    void SetFields(const BlockFields& fields) { m_fields = fields; }
    const BlockFields& Fields() const noexcept { return m_fields; }
    QLineEdit* GetValueEdit() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void ReadFields();
    void Compose();
    void OnTypeChange();
    // The prefix bar goes to the slot of the id (1213, 1214 or 1215).
    void MovePrefixBar(int slot);

    BlockFields m_fields;
    int m_shownType = -1;
    int m_prefixBarSlot = stmtid::PrefixBar;
    std::map<int, QWidget*> m_barSlots;
    bool m_loading = false;
};

class CInsertEquationDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 321;
    explicit CInsertEquationDlg(QWidget* parent = nullptr);

    void SetFields(const EquationFields& fields) { m_fields = fields; }
    const EquationFields& Fields() const noexcept { return m_fields; }
    // The type stays explicit (the system-parameters dialog's use).
    void SetExplicitOnly(bool only) { m_explicitOnly = only; }
    void SetPresetName(const std::string& name) override { m_fields.leftSide = name; }
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void ReadFields();
    void Compose();
    void Layout();

    EquationFields m_fields;
    bool m_explicitOnly = false;
    bool m_loading = false;
};

class CInsertEventDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 401;
    explicit CInsertEventDlg(QWidget* parent = nullptr);

    void SetFields(const EventFields& fields) { m_fields = fields; }
    const EventFields& Fields() const noexcept { return m_fields; }
    // Prefixes and the expression helper write into the expression.
    QLineEdit* GetValueEdit() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void ReadFields();
    void Compose();

    EventFields m_fields;
    bool m_loading = false;
};

// Puts the five dialogs into the kind -> dialog table.
void RegisterStatementDialogs();

}  // namespace vexdesk
