#pragma once

#include "engine/ArchiveEngine.h"
#include "tests/engine/MessageBoxRecorder.h"
#include "tests/platform/SystemFacts.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

inline std::ostream& operator<<(std::ostream& out, EngineResult result) {
    return out << "EngineResult(" << static_cast<int>(result) << ")";
}

// A temporary directory, an engine, and every message box recorded. A test
// that expects a box takes it with m_boxes.Take(); any other box fails the test.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(m_boxes.Take(), std::vector<ShownBox>{}) << "a message box nobody expected";
        EXPECT_EQ(m_engine.m_nPieceCount, m_engine.m_pieces.size());
    }

    std::string At(const std::string& name) const { return m_dir / name; }

    void Write(const std::string& name, const std::string& bytes) const {
        testing_support::WriteBytes(At(name), bytes);
    }
    std::string Read(const std::string& name) const { return testing_support::ReadBytes(At(name)); }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(testing_support::PathOf(At(name)));
    }
    void MakeFolder(const std::string& name) const {
        ASSERT_TRUE(std::filesystem::create_directory(testing_support::PathOf(At(name)))) << name;
    }
    // Cuts a file back, or makes it longer with zeros.
    void SetLength(const std::string& name, std::uint64_t length) const {
        std::filesystem::resize_file(testing_support::PathOf(At(name)), length);
    }

    // The names in the directory, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(testing_support::PathOf(m_dir.Path()))) {
            names.push_back(testing_support::Utf8Of(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // BeginPack of source `name` into photos.vsk beside it.
    EngineResult BeginPackInto(const std::string& name, std::uint32_t pieceSize,
                               const std::string& descriptionName = "photos.vsk") {
        return m_engine.BeginPack(At(name), name, At(descriptionName), descriptionName, pieceSize);
    }

    // PackNextPiece until it gives something else than NextPiece; every result in order.
    std::vector<EngineResult> PackRest() {
        std::vector<EngineResult> results;
        do {
            results.push_back(m_engine.PackNextPiece());
            EXPECT_EQ(m_engine.m_nPieceCount, m_engine.m_pieces.size());
        } while (results.back() == EngineResult::NextPiece && results.size() < 100000);
        return results;
    }

    static std::vector<EngineResult> NextPiecesThenFinished(std::size_t pieces) {
        std::vector<EngineResult> results(pieces, EngineResult::NextPiece);
        results.back() = EngineResult::Finished;
        return results;
    }

    testing_support::TempDir m_dir;
    MessageBoxRecorder m_boxes;
    CArchiveEngine m_engine;
};
