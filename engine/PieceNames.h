#pragma once

#include <cstdint>
#include <string>

namespace engine {

// A piece number in decimal with at least three digits: 001, 002, ..., 999, 1000.
std::string FormatPieceNumber(std::uint32_t k);

// The base of the piece names for a description name (which may be a full path):
// the directory is dropped, then the last extension (a full stop that is the
// first character does not count), then one full stop is appended.
// photos.vsk, photos and /arch/photos.vsk all give "photos.".
std::string PieceBase(const std::string& descriptionName);

} // namespace engine
