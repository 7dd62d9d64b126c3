#pragma once

namespace engine {

// Where a pack run reads its source, as the caller allows it.
enum class PackSource {
    File,          // a regular file, whose length is known before the first piece
    FileOrPipe,    // the same, or a FIFO or pipe by its name, read to its end
    StandardInput, // this process's standard input, read to its end
};

} // namespace engine
