#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <string>

TEST(Sha256, KnownDigestsWholeOrInPartsAndFromAKeptState) {
    platform::Sha256 empty;
    EXPECT_EQ(empty.HexDigest(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    platform::Sha256 parts;
    parts.Add("a", 1);
    const platform::Sha256 kept = parts; // the state after "a"
    parts.Add("bc", 2);
    EXPECT_EQ(parts.HexDigest(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"); // "abc"
    EXPECT_EQ(parts.HexDigest(), parts.HexDigest()); // asking does not finish it
    platform::Sha256 back = kept;
    back.Add("bc", 2);
    EXPECT_EQ(back.HexDigest(), parts.HexDigest());
    back = kept;
    EXPECT_EQ(back.HexDigest(),
              "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb"); // "a"
    // A hash that was never given a byte copies, and is copied over, as one.
    platform::Sha256 fresh = empty;
    fresh.Add("abc", 3);
    EXPECT_EQ(fresh.HexDigest(), parts.HexDigest());
    back = empty;
    EXPECT_EQ(back.HexDigest(), empty.HexDigest());
    back.Add("a", 1);
    EXPECT_EQ(back.HexDigest(), kept.HexDigest());
}
