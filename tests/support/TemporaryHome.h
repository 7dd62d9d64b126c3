#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

// An empty home, configuration, data and runtime folder for a whole test
// program, set in the environment before Qt starts, so that no test reads or
// writes the user's own; removed with what it holds when the object goes.
// Qt is asked for its offscreen platform too.
class TemporaryHome {
public:
    TemporaryHome() {
        if (!m_dir.isValid()) {
            return;
        }
        const QByteArray root = m_dir.path().toLocal8Bit();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_RUNTIME_DIR", root); // QTemporaryDir makes it 0700
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    // False when the folder could not be made: nothing was set then.
    bool IsValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};
