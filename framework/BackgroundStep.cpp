#include "framework/BackgroundStep.h"

#include "framework/StepState.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

bool CBackgroundStep::HasEventLoop() {
    return QCoreApplication::instance() != nullptr;
}

void CBackgroundStep::AwaitWork(CStepState& step, const std::function<void()>& work) {
    QTimer waitingNotice;
    waitingNotice.setSingleShot(true);
    QObject::connect(&waitingNotice, &QTimer::timeout, &waitingNotice,
                     [&step] { step.ShowWaitingNotice(); });
    step.onStopRequested = [&waitingNotice] {
        waitingNotice.start(static_cast<int>(CStepState::NoticeDelay().count()));
    };
    QEventLoop loop;
    std::thread worker = step.StartWorker(work, [&loop] {
        // Posted to the loop object: dropped if it is gone, which it is not,
        // for the interface thread joins this thread before leaving. Named,
        // not a functor: nothing of the step's own is handed through Qt.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    while (!step.IsDone()) {
        loop.exec();
        if (!step.IsDone()) {
            // Every loop was told to end (the application quits): the work
            // still has to come back before anything it uses may go.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    worker.join();
    step.onStopRequested = {};
    waitingNotice.stop();
}
