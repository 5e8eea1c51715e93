/*
 * Declares an ITicker that keeps one QTimer per id and measures time from its own construction.
 */
#pragma once

#include "platform/Seams.h"

#include <QElapsedTimer>
#include <QObject>

#include <map>

class QTimer;

namespace platform {

// The program's ticker: QTimer on the user-interface thread.
class CQtTicker : public QObject, public ITicker {
    Q_OBJECT
public:
    explicit CQtTicker(QObject* parent = nullptr);
    ~CQtTicker() override;

    std::int64_t NowMs() const override;
    int Start(int periodMs, std::function<void()> callback) override;
    void Stop(int timerId) override;

private:
    QElapsedTimer m_clock;
    // The timers are children of the ticker; an entry goes when Stop schedules its timer's
    // deletion.
    std::map<int, QTimer*> m_timers;
    int m_nextId = 1;
};

}  // namespace platform
