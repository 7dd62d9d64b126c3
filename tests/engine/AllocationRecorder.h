#pragma once

#include "platform/Memory.h"

#include <cstddef>
#include <utility>
#include <vector>

// Records the size of every transfer buffer asked for while it lives, and can
// make each request fail.
class AllocationRecorder {
public:
    explicit AllocationRecorder(bool fail = false) : m_fail(fail) {
        m_previous = platform::SetAllocationFailure([this](std::size_t n) {
            m_sizes.push_back(n);
            return m_fail;
        });
    }
    ~AllocationRecorder() { platform::SetAllocationFailure(std::move(m_previous)); }
    AllocationRecorder(const AllocationRecorder&) = delete;
    AllocationRecorder& operator=(const AllocationRecorder&) = delete;

    void SetFailing(bool fail) { m_fail = fail; }
    const std::vector<std::size_t>& Sizes() const { return m_sizes; }

private:
    platform::AllocationFailure m_previous;
    bool m_fail;
    std::vector<std::size_t> m_sizes;
};
