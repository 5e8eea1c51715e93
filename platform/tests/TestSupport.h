#pragma once

#include "utils/MessageSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform::test {

// Answers message boxes from a list (then Cancel) and records their texts.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::deque<int> answers = {}) : m_answers(std::move(answers))
    {
        utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            texts.push_back(text);
            const int answer = m_answers.empty() ? utils::MessageResult::Cancel : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { utils::SetMessageSink({}); }
    std::vector<std::string> texts;

private:
    std::deque<int> m_answers;
};

// Runs the event loop until the condition holds or a limit passes that only
// ends a hang, generous enough for a busy machine;
// answers the condition.
inline bool ProcessUntil(const std::function<bool()>& condition, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        // A real loop that may block, so idle work runs as in the program.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace platform::test
