#pragma once

#include "framework/WinDefs.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#ifndef _WIN32
class QObject;
#endif

// Asks the system something that may take long (the mounted volumes: a dead
// network mount can hold a question for as long as it likes) on a thread of
// its own, and hands the answer to the interface thread as an event, so that
// a dialog keeps answering meanwhile.
//
//     m_volumes.Start<std::vector<platform::Volume>>(
//         [] { return platform::MountedVolumes::Mounted(); },
//         [this](std::vector<platform::Volume> volumes) { Fill(volumes); });
//
// Start is called on the interface thread; the answer function runs there
// too, from the event loop, and only while the object lives: once it is gone
// (the dialog closed) a late answer is dropped. The query runs on its own
// thread and must touch nothing but what it was handed and the file layer.
class CBackgroundQuery {
public:
    CBackgroundQuery();
    ~CBackgroundQuery();
    CBackgroundQuery(const CBackgroundQuery&) = delete;
    CBackgroundQuery& operator=(const CBackgroundQuery&) = delete;

    template <class T> void Start(std::function<T()> query, std::function<void(T)> answer) {
        Begin();
        const std::shared_ptr<Mailbox> mailbox = m_mailbox;
        RunDetached([mailbox, query = std::move(query), answer = std::move(answer)] {
            auto result = std::make_shared<T>();
            try {
                *result = query();
            } catch (...) {
                // A query that failed answers as one that found nothing.
            }
            Post(mailbox, [mailbox, answer, result] {
                // Running until the answer has been taken: a timer that fires
                // while it is taken (in a background step's loop) starts none.
                const Ending ending(*mailbox);
                answer(std::move(*result));
            });
        });
    }

    // True from Start until its answer has been taken.
    bool IsRunning() const;

private:
    struct Mailbox {
        std::mutex lock;
#ifdef _WIN32
        HWND receiver = nullptr; // null once the object is gone
#else
        QObject* receiver = nullptr; // null once the object is gone
#endif
        int running = 0;
    };

    // Ends a query's run when it goes, even if its answer threw.
    class Ending {
    public:
        explicit Ending(Mailbox& mailbox) : m_mailbox(mailbox) {}
        ~Ending();
        Ending(const Ending&) = delete;
        Ending& operator=(const Ending&) = delete;

    private:
        Mailbox& m_mailbox;
    };

    void Begin();
    static void RunDetached(std::function<void()> work);
    static void Post(const std::shared_ptr<Mailbox>& mailbox, std::function<void()> fn);

#ifdef _WIN32
    HWND m_receiver = nullptr; // a window of its own that takes the answers
#else
    std::unique_ptr<QObject> m_receiver;
#endif
    std::shared_ptr<Mailbox> m_mailbox;
};
