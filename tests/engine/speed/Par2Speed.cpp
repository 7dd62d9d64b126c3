// Measures what recovery data costs: MD5 throughput on one core and the
// GF(2^16) multiply-add of the recovery encoder on 1, 2 and 4 threads.
// Not a test: run it by hand (par2_speed [MiB per input] [inputs]).
#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/Md5.h"
#include "engine/recovery/Par2Encoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Times three kinds of work over one block of generated input, in which the inputs lie end to end:
// an MD5 pass, a single-threaded multiply-add in its default and portable forms, and the encoder
// fed chunk by chunk. Buffers are allocated before each clock starts, so the printed rates cover
// the computation alone. Results are only timed, not checked for correctness.
double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const std::size_t inputs = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 11;
    const std::size_t bytes = mebibytes * 1024 * 1024;
    std::vector<std::uint8_t> data(bytes * inputs);
    // The multiplication binds before the shift, so each byte is bits 13 to 20 of the product, a
    // cheap varied pattern that is the same on each run.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);

    auto start = std::chrono::steady_clock::now();
    recovery::Md5 md5;
    md5.Add(data.data(), data.size());
    md5.Finish();
    // Rates are in units of 10^6 bytes while sizes are given in MiB: a 64 MiB input counts as
    // about 67.1 MB.
    std::printf("MD5, one core: %.0f MB/s\n", data.size() / Seconds(start) / 1e6);

    std::vector<std::uint8_t> out(bytes);
    for (bool portable : {false, true}) {
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < inputs; ++i) {
            if (portable)
                recovery::GaloisField16::MultiplyAddPortable(0x1234, data.data() + i * bytes,
                                                             out.data(), bytes);
            else
                recovery::GaloisField16::MultiplyAdd(0x1234, data.data() + i * bytes, out.data(),
                                                     bytes);
        }
        std::printf("multiply-add, one core%s: %.0f MB/s of input\n",
                    portable ? " (8-bit tables)" : "", inputs * bytes / Seconds(start) / 1e6);
    }

    // The encoder over chunks, as the writer calls it.
    const std::size_t kChunk = (argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1024) * 1024;
    for (std::size_t recovery = 1; recovery <= 3; ++recovery) {
        double oneThread = 0;
        // One thread must come first: its best time is the base of the ratio printed for 2 and 4
        // threads. With 1.2 s on one thread and 0.4 s on four, the last line shows 3.00 x.
        for (unsigned threads : {1u, 2u, 4u}) {
            const recovery::Par2Encoder encoder(inputs, recovery, threads);
            std::vector<std::uint8_t> slices(recovery * kChunk);
            std::vector<std::uint8_t*> outputs;
            for (std::size_t r = 0; r < recovery; ++r)
                outputs.push_back(slices.data() + r * kChunk);
            std::vector<const std::uint8_t*> chunkInputs(inputs);
            // The best of five rounds: other work on the machine only slows a round.
            double seconds = 1e9;
            for (int round = 0; round < 5; ++round) {
                start = std::chrono::steady_clock::now();
                for (std::size_t offset = 0; offset < bytes; offset += kChunk) {
                    // Input i starts at i * bytes, so with 64 MiB inputs and an offset of 2 MiB,
                    // input 3 is read from 194 MiB.
                    for (std::size_t i = 0; i < inputs; ++i)
                        chunkInputs[i] = data.data() + i * bytes + offset;
                    encoder.Encode(chunkInputs.data(), kChunk, outputs.data());
                }
                seconds = std::min(seconds, Seconds(start));
            }
            if (threads == 1)
                oneThread = seconds;
            std::printf(
                "encoder, %zu recovery, %u threads: %.0f MB/s of input (%.2f x one thread)\n",
                recovery, threads, inputs * bytes / seconds / 1e6, oneThread / seconds);
        }
    }
    return 0;
}
