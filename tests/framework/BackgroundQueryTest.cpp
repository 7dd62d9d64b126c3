// A query of the system that hangs (a volume that does not answer) keeps the
// interface thread running; its answer comes as an event, and is dropped once
// the dialog that asked has gone.
#include "framework/BackgroundQuery.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace {

// What a query waits for until the test lets it go.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> passed{false};

    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        opened.wait(guard, [this] { return open; });
        passed = true;
    }
    void Open() {
        const std::lock_guard<std::mutex> guard(lock);
        open = true;
        opened.notify_all();
    }
};

TEST(BackgroundQuery, TheInterfaceThreadGoesOnWhileTheQueryHangsAndTakesItsAnswerAsAnEvent) {
    auto gate = std::make_shared<Gate>();
    CBackgroundQuery query;
    std::string answer;
    query.Start<std::string>(
        [gate] {
            gate->Wait();
            return std::string("/media/u/STICK");
        },
        [&answer](std::string found) { answer = found; });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 10; }, 5000));
    EXPECT_TRUE(query.IsRunning());
    EXPECT_EQ(answer, "");
    gate->Open();
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return !answer.empty(); }, 5000));
    EXPECT_EQ(answer, "/media/u/STICK");
    EXPECT_FALSE(query.IsRunning());
}

TEST(BackgroundQuery, AnAnswerThatComesAfterItsAskerWentIsDropped) {
    auto gate = std::make_shared<Gate>();
    auto taken = std::make_shared<bool>(false);
    {
        CBackgroundQuery query;
        query.Start<int>(
            [gate] {
                gate->Wait();
                return 1;
            },
            [taken](int) { *taken = true; });
    }
    gate->Open();
    ASSERT_TRUE(QTest::qWaitFor([&gate] { return gate->passed.load(); }, 5000));
    QTest::qWait(100); // any event it might have posted is handled
    EXPECT_FALSE(*taken);
}

} // namespace
