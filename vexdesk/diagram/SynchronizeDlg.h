#pragma once

#include "vexdesk/ui/CSDialog.h"

namespace vexdesk {

// "Diagram vs. Text Synchronization": which side brings the other in line.
// The caller presets the choice; after OK it holds the one taken.
class CSynchronizeDlg : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 377;
    static constexpr int DiagramFromTextRadio = 1228;
    static constexpr int TextFromDiagramRadio = 1229;
    static constexpr int DiagramFromText = 0;
    static constexpr int TextFromDiagram = 1;

    explicit CSynchronizeDlg(QWidget* parent = nullptr);

    void DoDataExchange(platform::CDataExchange& dx) override;

    // -1 until preset or chosen.
    int m_choice = -1;
};

}  // namespace vexdesk
