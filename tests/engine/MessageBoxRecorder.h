#pragma once

#include "platform/MessageBox.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// One message box as the user would have seen it.
struct ShownBox {
    std::string text;
    std::string caption;
    unsigned style = platform::MB_OK;
    bool operator==(const ShownBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownBox& box) {
    return out << "[" << box.caption << "] \"" << box.text << "\" style " << box.style;
}

// Answers every message box with OK and remembers it, while it lives.
class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        m_previous = platform::SetMessageBoxHandler(
            [this](const std::string& text, const std::string& caption, unsigned style) {
                m_boxes.push_back({text, caption, style});
                return platform::IDOK;
            });
    }
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(std::move(m_previous)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The boxes shown since the last call.
    std::vector<ShownBox> Take() { return std::exchange(m_boxes, {}); }

private:
    platform::MessageBoxHandler m_previous;
    std::vector<ShownBox> m_boxes;
};
