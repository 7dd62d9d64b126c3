/*
 * Takes files that are still being written and hashes them on worker threads, none of which reads
 * past the length reported so far. A caller hands a reader to Start, reports growth with Advance,
 * closes the length with Finish, and then collects the result with Digest, or gives the piece up
 * with Abandon. A worker stays with one piece until it is complete, abandoned or failed. One mutex
 * guards the queue and each piece's progress, while reading and hashing run outside it.
 */
#include "engine/PieceHashPool.h"

#include "engine/recovery/Crc32.h"
#include "platform/FileError.h"
#include "platform/Processors.h"

#include <algorithm>

namespace engine {

std::size_t PieceHashPool::ThreadsBesideAWriter() {
    // A thread more than the processors free of the writer only takes turns
    // with it: the copy then waits, and so does everything after it. With two
    // processors or fewer the hashing is the longer work, and two threads
    // share them with the writer.
    return std::clamp<std::size_t>(platform::UsableProcessors() - 1, 2, kMostThreads);
}

PieceHashPool::PieceHashPool(std::size_t threads) {
    if (threads == 0) {
        threads = std::clamp<std::size_t>(platform::UsableProcessors(), 1, kMostThreads);
    }
    // The first buffer that fails ends the loop: if four threads were asked for and the third
    // buffer fails, the pool runs with two.
    for (std::size_t i = 0; i < threads; ++i) {
        platform::Buffer buffer = platform::TryAllocate(kReadBytes);
        if (!buffer) {
            break;
        }
        m_buffers.push_back(std::move(buffer));
    }
    for (platform::Buffer& buffer : m_buffers) {
        m_threads.emplace_back([this, bytes = buffer.get()] { Work(bytes); });
    }
}

// Pieces still queued are marked abandoned too, so the workers take each one, close its reader
// without reading and return once the queue is empty.
PieceHashPool::~PieceHashPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        for (const auto& piece : m_started) {
            piece->m_abandoned = true;
            piece->m_progress.notify_all();
        }
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

std::shared_ptr<PieceHashPool::Piece> PieceHashPool::Start(std::unique_ptr<platform::File> reader,
                                                           bool par2Sums) {
    auto piece = std::make_shared<Piece>(std::move(reader));
    if (par2Sums) {
        piece->m_md5 = std::make_shared<recovery::Md5>();
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Room comes back only when a worker is done with a piece, so a caller must finish or
        // abandon its pieces or this wait can last forever.
        m_done.wait(lock, [&] { return m_inFlight < kPiecesInFlight; });
        ++m_inFlight;
        m_waiting.push_back(piece);
        m_started.push_back(piece);
    }
    m_work.notify_one();
    return piece;
}

void PieceHashPool::Advance(Piece& piece, std::uint64_t written) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The mark never moves back, even if a smaller count is reported later.
        piece.m_written = std::max(piece.m_written, written);
    }
    // One wake is enough, since only the worker that took the piece waits on its m_progress.
    piece.m_progress.notify_one();
}

void PieceHashPool::Finish(Piece& piece, std::uint64_t length) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        piece.m_written = length;
        piece.m_finished = true;
    }
    piece.m_progress.notify_one();
}

void PieceHashPool::Abandon(Piece& piece) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        piece.m_abandoned = true;
    }
    piece.m_progress.notify_one();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Its thread is done with the reader before the caller removes the file.
    m_done.wait(lock, [&] { return piece.m_done; });
}

std::string PieceHashPool::Digest(Piece& piece) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The worker changes the hash without the lock, so it may be read only after m_done is seen
    // under the lock.
    m_done.wait(lock, [&] { return piece.m_done; });
    if (piece.m_error) {
        std::rethrow_exception(piece.m_error);
    }
    return piece.m_hash.HexDigest();
}

recovery::Par2Sums PieceHashPool::Sums(const Piece& piece) {
    return piece.m_md5 ? recovery::Par2Sums{piece.m_md5, piece.m_crc32} : recovery::Par2Sums{};
}

void PieceHashPool::Work(char* buffer) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty()) {
            return;
        }
        std::shared_ptr<Piece> piece = m_waiting.front();
        m_waiting.pop_front();
        for (;;) {
            // Right behind the writer: only what it says it has written.
            piece->m_progress.wait(lock, [&] {
                return piece->m_abandoned || piece->m_hashed < piece->m_written ||
                       piece->m_finished;
            });
            // Past the wait, equal counts mean the piece is finished. An empty piece ends here
            // without a read.
            if (piece->m_abandoned || piece->m_hashed == piece->m_written) {
                break; // not wanted, or every byte of a finished piece hashed
            }
            // With 600,000 bytes written and none hashed, full reads take 262,144, 262,144 and
            // then 75,712 bytes. A shorter read is fine, as m_hashed grows by what came.
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(kReadBytes, piece->m_written - piece->m_hashed));
            // Unlocked, so that the writer can report progress and other workers can go on during
            // the read.
            lock.unlock();
            try {
                const std::size_t got = piece->m_reader->Read(buffer, want);
                if (got == 0) {
                    throw platform::FileError(piece->m_reader->GetPath(),
                                              "Ended after " + std::to_string(piece->m_hashed) +
                                                  " bytes; it changed while it was read");
                }
                piece->m_hash.Add(buffer, got);
                if (piece->m_md5) {
                    piece->m_md5->Add(buffer, got);
                    piece->m_crc32 = recovery::Crc32(piece->m_crc32, buffer, got);
                }
                lock.lock();
                piece->m_hashed += got;
            } catch (...) {
                // The code after the loop expects the lock held, and a failed piece is still
                // marked done there, so Digest wakes and rethrows.
                lock.lock();
                piece->m_error = std::current_exception();
                break;
            }
        }
        lock.unlock();
        piece->m_reader.reset(); // closed before the piece is said done
        lock.lock();
        piece->m_done = true;
        --m_inFlight;
        m_started.erase(std::find(m_started.begin(), m_started.end(), piece));
        // Start waits here for room and Digest or Abandon for one piece, so waking a single waiter
        // could pick the wrong one.
        m_done.notify_all();
    }
}

} // namespace engine
