// A query of the system that hangs (a volume that does not answer) keeps the
// interface thread running; its answer comes as an event, and is dropped once
// the dialog that asked has gone.
#include "framework/BackgroundQuery.h"
#include "framework/DialogTestDriver.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <QTimer>
#endif

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Counts the ticks of a timer of the interface thread's, every 10 ms while it lives.
class Ticker {
public:
#ifdef _WIN32
    Ticker() {
        m_id = SetTimer(nullptr, 0, 10, &Ticker::Tick);
    }
    ~Ticker() {
        KillTimer(nullptr, m_id);
    }
    int Ticks() const {
        return s_ticks;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ++s_ticks;
    }
    static inline int s_ticks = 0;
    UINT_PTR m_id = 0;
#else
    Ticker() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(10);
    }
    int Ticks() const {
        return m_ticks;
    }

private:
    QTimer m_timer;
    int m_ticks = 0;
#endif
};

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
    const Ticker ticker;
    const int before = ticker.Ticks();
    EXPECT_TRUE(dialog_test::WaitFor([&] { return ticker.Ticks() >= before + 10; }, 5000));
    EXPECT_TRUE(query.IsRunning());
    EXPECT_EQ(answer, "");
    gate->Open();
    EXPECT_TRUE(dialog_test::WaitFor([&answer] { return !answer.empty(); }, 5000));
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
    ASSERT_TRUE(dialog_test::WaitFor([&gate] { return gate->passed.load(); }, 5000));
    // Any event it might have posted is handled.
    dialog_test::WaitFor([] { return false; }, 100);
    EXPECT_FALSE(*taken);
}

} // namespace
