#pragma once

#include "engine/recovery/Par2SetWriter.h"
#include "platform/File.h"
#include "platform/Memory.h"
#include "platform/Sha256.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Hashes pieces on a few threads of its own, each piece from its file: a
// piece being written is read back right behind its writer (from the cache,
// never from the device), so its checksum is of the bytes it holds, and the
// writer goes on to the next piece while the pieces before it are still
// hashed. Each thread reads through a buffer of kReadBytes; at most
// kPiecesInFlight pieces are handed over and not yet done.
class PieceHashPool {
public:
    // threads == 0: one for each processor this process may run on (its
    // affinity, not the machine's count), at most kMostThreads.
    // Each thread's buffer is taken here, as a transfer buffer is: a thread
    // whose buffer cannot be had is not started (Threads() == 0: no memory).
    explicit PieceHashPool(std::size_t threads = 0);
    ~PieceHashPool();
    PieceHashPool(const PieceHashPool&) = delete;
    PieceHashPool& operator=(const PieceHashPool&) = delete;

    class Piece;
    // Starts hashing the bytes of the open reader as Advance says they are
    // written; waits while kPiecesInFlight pieces are not done. With par2Sums
    // the piece's MD5 and CRC-32 are taken on the way too (for its recovery
    // set, whose second read of the source then hashes nothing).
    std::shared_ptr<Piece> Start(std::unique_ptr<platform::File> reader, bool par2Sums = false);
    // The piece holds at least written bytes now.
    void Advance(Piece& piece, std::uint64_t written);
    // The piece is complete at length bytes: nothing more comes.
    void Finish(Piece& piece, std::uint64_t length);
    // The piece is not wanted any more (removed, or written again elsewhere):
    // its hashing stops soon and its reader is closed.
    void Abandon(Piece& piece);
    // Waits for the hash of a finished piece: its hex digest. Throws the
    // FileError its reading met, or one saying the file held fewer bytes
    // than it was said to have.
    std::string Digest(Piece& piece);
    // After Digest: the sums Start was asked for, else empty ones.
    static recovery::Par2Sums Sums(const Piece& piece);

    std::size_t Threads() const { return m_threads.size(); }
    // For a pool that hashes behind a writer or a copy on another thread: a
    // processor is left to it, though two threads are always taken.
    static std::size_t ThreadsBesideAWriter();

    static constexpr std::size_t kReadBytes = 256 * 1024;
    static constexpr std::size_t kMostThreads = 4;
    static constexpr std::size_t kPiecesInFlight = 64;

private:
    void Work(char* buffer);

    // Each waiter is woken for what it waits for alone: a thread for a piece
    // to take, the thread that hashes a piece for its writer's progress, the
    // caller for a piece done or for room among the pieces in flight.
    std::mutex m_mutex;
    std::condition_variable m_work;                // a piece to take, or the end
    std::condition_variable m_done;                // a piece done
    std::deque<std::shared_ptr<Piece>> m_waiting;  // for a thread to take
    std::vector<std::shared_ptr<Piece>> m_started; // not yet done, taken or not
    std::size_t m_inFlight = 0;                    // started, not yet done
    bool m_ending = false;
    std::vector<platform::Buffer> m_buffers;
    std::vector<std::thread> m_threads;
};

class PieceHashPool::Piece {
public:
    explicit Piece(std::unique_ptr<platform::File> reader) : m_reader(std::move(reader)) {}

private:
    friend class PieceHashPool;
    std::unique_ptr<platform::File> m_reader;
    std::condition_variable m_progress; // more written, finished or abandoned
    platform::Sha256 m_hash;
    std::shared_ptr<recovery::Md5> m_md5; // with par2 sums
    std::uint32_t m_crc32 = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_hashed = 0;
    bool m_finished = false;
    bool m_abandoned = false;
    bool m_done = false;
    std::exception_ptr m_error; // what reading it met
};

} // namespace engine
