#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace vexdesk::edif {

// The modeless list of the last import run's messages, the summary last. The
// main frame owns one and shows it on text windows while it is wanted.
class COrcadMessagesDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int TemplateId = 352;
    static constexpr int ListId = 1188;

    explicit COrcadMessagesDlg(QWidget* parent = nullptr);

    // Replaces the lines.
    void SetLines(const std::vector<std::string>& lines);
    std::vector<std::string> Lines() const;
    QListWidget* List() const noexcept { return m_list; }
    // Escape and the window's close call it (the owner stops wanting the
    // window); without one they hide the window.
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* m_list;
    std::function<void()> m_onClose;
};

}  // namespace vexdesk::edif
