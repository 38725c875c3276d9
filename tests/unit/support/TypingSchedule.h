#pragma once

#include "platform/ExpansionSchedule.h"
#include "platform/MainQueue.h"

#include <functional>
#include <utility>
#include <vector>

namespace wf::test {

// A platform that tells what the user typed during the expansion: each step runs as soon as the
// queue runs, and the answers come in the order the test gives them.
class TypingSchedule final : public ExpansionSchedule {
public:
    explicit TypingSchedule(MainQueue& queue) : m_queue(queue) {}

    void whenMayErase(double, std::function<void()> erase) override { erase(); }
    TypedMeanwhile typedMeanwhile() override
    {
        if (answers.empty()) {
            return {};
        }
        TypedMeanwhile answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void whenMayPaste(double, std::function<void()> paste) override { m_queue.runAfter(0, std::move(paste)); }
    void whenPasteFetched(double, std::function<void(const TypedWhilePasting&)> moveCursor) override
    {
        m_queue.runAfter(0, [this, moveCursor = std::move(moveCursor)] { moveCursor(whilePasting); });
    }
    void whenMayRestore(double, std::function<void()> restore) override
    {
        this->restore = std::move(restore);
    }

    std::vector<TypedMeanwhile> answers;
    TypedWhilePasting whilePasting;
    std::function<void()> restore;

private:
    MainQueue& m_queue;
};

} // namespace wf::test
