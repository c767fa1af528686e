/*
 * Checks how a relative name becomes a file below the root or a search path, what is refused, and
 * how enciphered files are read. The fixture writes equal names with different texts into several
 * folders, so the text read shows which folder won. Reading runs from the search over the file's
 * bytes to deciphering, when the content is marked as enciphered. Root, search paths and key live
 * in one shared object, which is reset around each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"

using engine::FileLayer;

namespace {

const std::string kKey = "0123456789abcdef";

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears paths and key left by earlier tests; it must come before setRoot(), which would
        // otherwise be undone.
        files().reset();
        root.write("both.txt", "root both");
        root.write("gres/both.txt", "gres both");
        root.write("gres/only-gres.txt", "gres only");
        root.write("gres/dat/item.json", "{}");
        root.write("res/only-gres.txt", "res copy");
        root.write("res/only-res.txt", "res only");
        outside.write("secret.txt", "outside the root");
        outside.write("extra/extra.txt", "from an absolute search path");
        files().setRoot(root.path());
    }
    void TearDown() override { files().reset(); }
    static FileLayer& files() { return FileLayer::instance(); }

    TempDir root;
    // A second folder that is not below the root, for names that try to climb out and for absolute
    // search paths.
    TempDir outside;
};

TEST_F(FileLayerTest, RootFirstThenSearchPathsInOrder) {
    files().addSearchPath("gres");
    files().addSearchPath("res");
    EXPECT_EQ(files().readString("both.txt"), "root both");
    // Both folders hold this name; gres was added first and wins.
    EXPECT_EQ(files().readString("only-gres.txt"), "gres only");
    EXPECT_EQ(files().readString("only-res.txt"), "res only");
    EXPECT_EQ(files().readString("dat/item.json"), "{}");
    // The same file by its path from the root, which needs no search path.
    EXPECT_EQ(files().readString("gres/dat/item.json"), "{}");
    EXPECT_EQ(files().fullPath("only-res.txt"), root.file("res/only-res.txt"));

    // Asking for the front does not move an entry that is already listed.
    files().addSearchPath("res", true);  // already there: not added twice
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{"gres", "res"}));
    // The trailing slash is ignored in the comparison, so this counts as the same folder.
    files().addSearchPath("res/", false);
    EXPECT_EQ(files().getSearchPaths().size(), 2u);
}

TEST_F(FileLayerTest, FrontSearchPathComesBeforeTheOthersButAfterTheRoot) {
    files().addSearchPath("gres");
    files().addSearchPath("res", true);
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{"res", "gres"}));
    // With res in front its copy wins, the reverse of the order in which the folders were added.
    EXPECT_EQ(files().readString("only-gres.txt"), "res copy");
    EXPECT_EQ(files().readString("both.txt"), "root both");
}

TEST_F(FileLayerTest, AbsoluteSearchPathIsUsedAsIs) {
    // Not joined to the root, so a search path may lie outside it although a requested name may
    // not climb out.
    files().addSearchPath(outside.file("extra"));
    EXPECT_EQ(files().readString("extra.txt"), "from an absolute search path");
}

TEST_F(FileLayerTest, MissingOrRefusedPathsGiveNothing) {
    files().addSearchPath("gres");
    engine::LogCapture capture;
    const std::string refused[] = {
        "",
        "nothing.txt",
        "gres",  // a folder is not a file
        "../" + std::filesystem::path(outside.path()).filename().string() + "/secret.txt",
        "gres/../../secret.txt",
        "..",
    };
    // All three calls must agree on a refusal: no path, not existing, no bytes.
    for (const std::string& p : refused) {
        EXPECT_EQ(files().fullPath(p), "") << p;
        EXPECT_FALSE(files().exists(p)) << p;
        EXPECT_EQ(files().readBytes(p), "") << p;
    }
    // Climbing back inside stays allowed.
    EXPECT_EQ(files().readString("gres/../both.txt"), "root both");
    // A leading dot and doubled slashes do not change which file is meant.
    EXPECT_EQ(files().readString("./gres//only-gres.txt"), "gres only");
    EXPECT_TRUE(files().exists("both.txt"));
}

TEST_F(FileLayerTest, ReadsEveryByte) {
    std::string bytes;
    // Every byte value once, then 70000 zeros: a read that stops at a zero byte, changes line ends
    // or ends after 64 KiB would show.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += std::string(70000, '\0');
    root.write("bin.dat", bytes);
    EXPECT_EQ(files().readBytes("bin.dat"), bytes);
    root.write("empty.dat", "");
    // An empty file and a missing one both read as an empty string; only exists() tells them
    // apart.
    EXPECT_TRUE(files().exists("empty.dat"));
    EXPECT_EQ(files().readBytes("empty.dat"), "");
}

// A FIFO would block a plain open() until some writer came; a damaged install must not hang.
TEST_F(FileLayerTest, AFifoInPlaceOfADataFileIsRefusedAtOnce) {
    files().addSearchPath("gres");
    ASSERT_EQ(::mkfifo((root.path() + "/gres/dat/table.json").c_str(), 0600), 0);
    engine::LogCapture capture;
    // Asked for by its path from the root and then through the search path, since both ways must
    // refuse it.
    EXPECT_EQ(files().readBytes("gres/dat/table.json"), "");
    EXPECT_EQ(files().readBytes("dat/table.json"), "");
    EXPECT_TRUE(capture.contains("not a regular file"));
}

TEST_F(FileLayerTest, EncipheredFileReadsBackWithTheResourceKey) {
    const std::string plain = "{\"levels\": [1, 2, 3]}";
    const std::string sealed = FileLayer::encipher(plain, kKey);
    ASSERT_TRUE(FileLayer::isEnciphered(sealed));
    // The readable text must not survive in the sealed form.
    EXPECT_EQ(sealed.find("levels"), std::string::npos);
    root.write("gres/dat/sealed.json", sealed);
    files().addSearchPath("gres");

    files().setResourceKey(kKey);
    EXPECT_EQ(files().readBytes("dat/sealed.json"), plain);
    EXPECT_EQ(files().readString("gres/dat/sealed.json"), plain);
    // Plain files are not touched by the key.
    EXPECT_EQ(files().readString("both.txt"), "root both");
}

TEST_F(FileLayerTest, WrongOrMissingKeyGivesNothingAndAnError) {
    root.write("sealed.bin", FileLayer::encipher("secret payload", kKey));
    // The second key differs from the right one only in the case of its last letter.
    for (const std::string& key : {std::string("fedcba9876543210"), std::string("0123456789abcdeF"), std::string()}) {
        files().setResourceKey(key);
        // A new capture for each key, so an error logged for one cannot satisfy the check for the
        // next.
        engine::LogCapture capture;
        EXPECT_EQ(files().readBytes("sealed.bin"), "") << key;
        EXPECT_GE(capture.count(engine::LogLevel::Error), 1u) << key;
        EXPECT_TRUE(capture.contains("sealed.bin")) << key;
    }
}

TEST(FileLayerCipher, RoundTripsEveryLengthAndRejectsDamage) {
    // Lengths lie on and next to multiples of 4 and 8, with empty and longer texts besides.
    for (size_t len : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 255u, 4096u, 10001u}) {
        std::string plain;
        // A repeatable pattern that wraps at 256: i = 0 gives 11, i = 7 gives 270 & 0xff = 14.
        for (size_t i = 0; i < len; ++i) plain += static_cast<char>((i * 37 + 11) & 0xff);
        std::string sealed = FileLayer::encipher(plain, kKey);
        // Old content shows that the result replaces the string and is not appended, even when the
        // plain text is empty.
        std::string out = "junk";
        ASSERT_TRUE(FileLayer::decipher(sealed, kKey, out)) << len;
        EXPECT_EQ(out, plain) << len;

        std::string damaged = sealed;
        // Flips a single bit. The index is inside the string only if the sealed form has at least
        // nine bytes, which must hold for an empty text too.
        damaged[damaged.size() / 2 + 4] ^= 0x01;
        EXPECT_FALSE(FileLayer::decipher(damaged, kKey, out)) << len;
        // A failed call empties the output, so no earlier or half-deciphered text is left in it.
        EXPECT_EQ(out, "");
        // Losing just the last byte is enough for a refusal, as is keeping only the first eight.
        EXPECT_FALSE(FileLayer::decipher(sealed.substr(0, sealed.size() - 1), kKey, out)) << len;
        EXPECT_FALSE(FileLayer::decipher(sealed.substr(0, 8), kKey, out)) << len;
    }
    std::string out;
    // Called directly, decipher() refuses unsealed text; plain files pass unchanged only when read
    // through the file layer.
    EXPECT_FALSE(FileLayer::decipher("plain text, not ours", kKey, out));
}

}  // namespace
