#pragma once

class CArchiveEngine;
class Console;

namespace cli {

// After BeginPack: warns of files beside the pieces, the description or the
// checksum file whose names differ from theirs only in case (PHOTOS.001 beside
// photos.001): on a FAT disk or Windows one would replace the other.
void WarnAboutCaseTwins(const CArchiveEngine& engine, Console& console);

} // namespace cli
