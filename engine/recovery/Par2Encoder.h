#pragma once

#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/RangeWorkers.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace recovery {

// PAR 2.0's Reed-Solomon code over GF(2^16): recovery slice e is the sum over
// the input slices i of constant(i)^e * slice(i), word by word. The encoder
// keeps no slices: it is given the same byte range of every input slice (a
// chunk of each, in the set's order) and gives that range of every recovery
// slice, so the caller's memory is (inputs + recovery) x chunk.
class Par2Encoder {
public:
    // With four or more recovery slices some losses cannot be rebuilt: the
    // matrix PAR 2.0 gives is not invertible for every choice of lost slices.
    static constexpr std::size_t kMaxRecoverySlices = 3;
    // The format numbers input slices in 16 bits of exponent space.
    static constexpr std::size_t kMaxInputSlices = 32768;

    // Recovery exponents 0 .. recoveryCount-1. Throws std::invalid_argument
    // with the reason for more than three recovery slices, none, or too many
    // input slices.
    Par2Encoder(std::size_t inputCount, std::size_t recoveryCount, unsigned threads);

    // The constant of input slice index: 2 to the index-th power whose
    // exponent is not divisible by 3, 5, 17 or 257.
    static std::uint16_t InputConstant(std::size_t index);

    // recovery[r] (length bytes each) becomes the range of recovery slice r
    // for the ranges inputs[i] of every input slice; length even. A null
    // input is all zeros (a slice that has ended).
    void Encode(const std::uint8_t* const* inputs, std::size_t length,
                std::uint8_t* const* recovery) const;

    // The encoder's threads, for the caller's work between rounds: one pool,
    // so that no other threads wait on the same cores.
    RangeWorkers& Workers() const { return *m_workers; }
    std::size_t InputCount() const { return m_inputCount; }
    std::size_t RecoveryCount() const { return m_recoveryCount; }

private:
    std::size_t m_inputCount;
    std::size_t m_recoveryCount;
    std::unique_ptr<RangeWorkers> m_workers;
    // m_factors[r * inputs + i] = constant(i)^r
    std::vector<std::uint16_t> m_factors;
    // Their products, made once (a round may give each input a few KiB
    // only), while they take at most 1 MiB: else made for each call.
    std::vector<GaloisField16::Products> m_products;
};

} // namespace recovery
