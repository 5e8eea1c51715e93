#pragma once

#include "vexdesk/tutor/core/TutorWire.h"

#include <QDialog>

#include <functional>
#include <string>

namespace vexdesk {
class CTreeListCtrl;
}

namespace vexdesk::tutor {

inline constexpr int IDC_MESSAGE_LIST = 1188;

// The messages received and sent, one row each (time, from, subject),
// oldest first. Closing it only hides it; a double click opens the row.
class CMessageListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMessageListDlg(std::function<void(const TutorMessage&)> open, QWidget* parent = nullptr);

    void AddRow(const TutorMessage& message, const std::string& timeText);
    int RowCount() const;
    CTreeListCtrl* List() const { return m_list; }

protected:
    void reject() override { hide(); }

private:
    CTreeListCtrl* m_list = nullptr;
    std::function<void(const TutorMessage&)> m_open;
};

}  // namespace vexdesk::tutor
