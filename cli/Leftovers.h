#pragma once

#include <cstddef>

class CArchiveEngine;
class Console;

namespace cli {

// Notes each leftover temporary the engine removed that said has not counted
// yet, once, and counts it in said.
void SayLeftoversRemoved(Console& console, const CArchiveEngine& engine, std::size_t& said);

} // namespace cli
