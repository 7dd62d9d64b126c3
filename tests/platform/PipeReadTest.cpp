// Reading a FIFO by its name, as pack does a source read to its end.
#include "platform/File.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::File;
using testing_support::TempDir;

namespace {

// Writes bytes into the FIFO at path in parts of part bytes, pausing between
// them, so that each read finds only a part.
std::thread WriteInParts(const std::string& path, const std::string& bytes, std::size_t part) {
    return std::thread([path, bytes, part] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += part) {
            const std::size_t n = std::min(part, bytes.size() - at);
            if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(fd);
    });
}

} // namespace

TEST(PipeReadTest, AFifoIsReadInFullReadsAndItsEndIsSeenByAByteReadAhead) {
    TempDir dir;
    const std::string path = dir / "fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    const std::string bytes = testing_support::PatternBytes(3000);
    std::thread writer = WriteInParts(path, bytes, 700);

    File file;
    ASSERT_TRUE(file.OpenPipe(path)) << file.FailureReason(); // waits for the writer
    EXPECT_FALSE(file.AtEnd());
    EXPECT_FALSE(file.AtEnd()); // the byte read ahead is held, not read again
    std::string first(1000, '\0');
    ASSERT_EQ(file.Read(first.data(), 1000), 1000u); // full, though the writer gives 700 at a time
    EXPECT_EQ(first, bytes.substr(0, 1000));
    std::string second(1000, '\0');
    ASSERT_EQ(file.Read(second.data(), 1000), 1000u);
    EXPECT_EQ(second, bytes.substr(1000, 1000));
    EXPECT_FALSE(file.AtEnd());
    std::string rest(2000, '\0');
    ASSERT_EQ(file.Read(rest.data(), 2000), 1000u); // short only at the end
    EXPECT_EQ(rest.substr(0, 1000), bytes.substr(2000));
    EXPECT_TRUE(file.AtEnd());
    writer.join();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(PipeReadTest, OpenPipeTakesAFileAsOpenDoesAndRefusesWhatIsNeither) {
    TempDir dir;
    const std::string path = dir / "data.bin";
    testing_support::WriteBytes(path, "abc");
    File file;
    ASSERT_TRUE(file.OpenPipe(path));
    EXPECT_EQ(file.GetLength(), 3u);
    char got[4];
    ASSERT_EQ(file.Read(got, 4), 3u);
    EXPECT_TRUE(file.AtEnd());

    EXPECT_FALSE(file.OpenPipe(dir / "missing"));
    EXPECT_TRUE(file.FailureWasMissing());
    EXPECT_FALSE(file.OpenPipe(dir.Path()));
    EXPECT_EQ(file.FailureReason(), "Is a directory");
    EXPECT_FALSE(file.IsOpen());
}
