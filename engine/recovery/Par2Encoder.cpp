/*
 * Computes recovery slices as sums of input slices, each multiplied by a factor fixed at
 * construction. The constructor checks the counts and fills the factor matrix, one row per
 * recovery slice, with product tables beside it when they are small enough. Encode then only reads
 * these and writes to the caller's buffers, with the range shared out by the workers.
 */
#include "engine/recovery/Par2Encoder.h"

#include "engine/recovery/GaloisField16.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

namespace recovery {

Par2Encoder::Par2Encoder(std::size_t inputCount, std::size_t recoveryCount, unsigned threads)
    : m_inputCount(inputCount), m_recoveryCount(recoveryCount),
      m_workers(std::make_unique<RangeWorkers>(threads)) {
    if (recoveryCount == 0)
        throw std::invalid_argument("no recovery slices asked for");
    if (recoveryCount > kMaxRecoverySlices)
        throw std::invalid_argument(
            std::to_string(recoveryCount) +
            " recovery slices asked for, at most 3 are made: with more, PAR 2.0's matrix is not "
            "always invertible and some losses could not be rebuilt");
    if (inputCount == 0 || inputCount > kMaxInputSlices)
        throw std::invalid_argument(std::to_string(inputCount) +
                                    " input slices: PAR 2.0 takes from 1 to 32768");
    m_factors.resize(recoveryCount * inputCount);
    // A Products takes 144 bytes with its alignment, so up to 7281 factors fit in the 1 MiB: with
    // three recovery slices, 2427 inputs.
    const bool made = m_factors.size() * sizeof(GaloisField16::Products) <= (1u << 20);
    if (made)
        m_products.resize(m_factors.size());
    for (std::size_t i = 0; i < inputCount; ++i) {
        const std::uint16_t constant = InputConstant(i);
        for (std::size_t r = 0; r < recoveryCount; ++r) {
            // Row 0 is all ones, for a constant to the power 0 is 1, so recovery slice 0 is the
            // plain XOR of the inputs.
            const std::uint16_t factor =
                GaloisField16::Power(constant, static_cast<std::uint32_t>(r));
            m_factors[r * inputCount + i] = factor;
            if (made)
                m_products[r * inputCount + i] = GaloisField16::ProductsOf(factor);
        }
    }
}

std::uint16_t Par2Encoder::InputConstant(std::size_t index) {
    // The exponents skip multiples of the factors of 65535 (3 * 5 * 17 * 257)
    // so that every constant generates the whole group.
    static const std::vector<std::uint16_t> constants = [] {
        std::vector<std::uint16_t> list;
        list.reserve(kMaxInputSlices);
        // 1, 2, 4, 7 and 8 pass, so index 3 gives 2 to the 7th, 128. Exactly 32768 exponents below
        // 65535 pass, so the list fills before the powers repeat.
        for (std::uint32_t n = 1; list.size() < kMaxInputSlices; ++n)
            if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0)
                list.push_back(GaloisField16::Exp(n));
        return list;
    }();
    return constants.at(index);
}

void Par2Encoder::Encode(const std::uint8_t* const* inputs, std::size_t length,
                         std::uint8_t* const* recovery) const {
    m_workers->Run(length, [&](std::size_t begin, std::size_t end) {
        // Cut the range into cache-sized steps so that each step of the
        // recovery output stays in cache while every input is added to it.
        constexpr std::size_t kStep = 16 * 1024;
        // kStep is even, so the steps split no 16-bit word as long as begin is even.
        for (std::size_t at = begin; at < end; at += kStep) {
            const std::size_t n = std::min(kStep, end - at);
            for (std::size_t r = 0; r < m_recoveryCount; ++r) {
                // Cleared first because the inputs are XORed in; the caller's buffer may hold
                // anything before.
                std::memset(recovery[r] + at, 0, n);
                for (std::size_t i = 0; i < m_inputCount; ++i) {
                    if (inputs[i] == nullptr)
                        continue;
                    if (m_products.empty())
                        GaloisField16::MultiplyAdd(m_factors[r * m_inputCount + i], inputs[i] + at,
                                                   recovery[r] + at, n);
                    else
                        GaloisField16::MultiplyAdd(m_products[r * m_inputCount + i], inputs[i] + at,
                                                   recovery[r] + at, n);
                }
            }
        }
    });
}

} // namespace recovery
