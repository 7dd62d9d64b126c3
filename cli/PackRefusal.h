#pragma once

#include <string>

class CArchiveEngine;
enum class EngineResult : int;

namespace cli {

// Why BeginPack refused (result) to pack source, and what to give instead.
std::string PackRefusal(EngineResult result, const CArchiveEngine& engine,
                        const std::string& source);

} // namespace cli
