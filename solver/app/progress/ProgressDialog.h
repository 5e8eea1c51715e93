#pragma once

#include <QDialog>
#include <QString>

#include "solver/app/ProgressSink.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qor_solver {

// The solver's progress window. The worker reaches it only through the sink
// operations, which queue their values to the window's thread; Cancel and
// closing the window only ask the job to stop, the window stays until the
// listing is complete.
class CProgressDialog : public QDialog, public IProgressSink {
    Q_OBJECT
public:
    explicit CProgressDialog(const QString& inputName);

    // The values shared with the worker; set before the worker starts.
    void Attach(CProgressChannel& channel) { m_channel = &channel; }

    void ShowStatus(int line, const std::string& text) override;
    void ShowPercent(int percent) override;
    void ReportOutputFailure(const std::string& path) override;
    void ReportWriteFailure(const std::string& text) override;
    void JobFinished() override;

    // The About box of the solver program.
    static void ShowAbout(QWidget* parent);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SetPercent(int percent);
    // Queued to the window's thread: the message box, then the loop ends.
    void ShowFailureAndClose(const std::string& text);
    void TickNoConvergence();
    void RequestStop();

    CProgressChannel* m_channel = nullptr;
    QLabel* m_status0;
    QLabel* m_status1;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QLabel* m_noConvergence;
    // Where the progress animation goes.
    QFrame* m_animation;
    QLabel* m_inputName;
    QPushButton* m_cancel;
    QTimer* m_timer;
    // The title before the percent was shown in it, and whether it shows it now.
    QString m_savedTitle;
    bool m_titleShowsPercent = false;
    bool m_finished = false;
};

}  // namespace qor_solver
