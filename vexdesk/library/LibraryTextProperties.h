#pragma once

#include "vexdesk/ui/CSDialog.h"

#include <string>

namespace vexdesk {

// "Text Properties": a text primitive's text and whether it turns with the
// symbol (rule 0) or keeps its orientation (rule 1).
class CLibraryTextProperties : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 338;
    static constexpr int TextEdit = 1143;
    static constexpr int RotatesRadio = 1228;
    static constexpr int KeepsRadio = 1229;

    explicit CLibraryTextProperties(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;

    std::string m_text;
    int m_rotation = 0;
};

}  // namespace vexdesk
