/*
 * Checks that bytes turn into RGBA pixels, or into an empty image when they cannot be decoded, and
 * that a texture takes over the size of its image. Good pictures come from makePng and
 * makeGreyJpeg, whose pixels are known in advance, and from the content folder. The failing inputs
 * go from cut files to headers with absurd sizes; there initWithBytes must return false and leave
 * no pixels behind.
 */
#include <fstream>
#include <iterator>

#include "GfxTestSupport.h"
#include "engine/Texture.h"

using namespace engine;
using gfxtest::makeGreyJpeg;
using gfxtest::makePng;

namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, which
// initWithBytes then refuses.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ImageTest : public gfxtest::GfxTest {};

TEST_F(ImageTest, DecodesPngPixelsExactly) {
    // The half-transparent green pixel 0, 255, 0, 128 must come back as it went in; colours
    // multiplied by alpha would give 0, 128, 0, 128.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40,
                                       1, 2, 3, 4, 5, 6, 7, 8};
    Image* image = Image::create();
    ASSERT_TRUE(image->initWithBytes(makePng(2, 3, rgba)));
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 3);
    ASSERT_TRUE(image->hasPixels());
    EXPECT_EQ(image->getPixels(), rgba);
}

TEST_F(ImageTest, DecodesJpeg) {
    Image* image = Image::create();
    ASSERT_TRUE(image->initWithBytes(makeGreyJpeg()));
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(image->getHeight(), 8);
    // The single grey channel is widened to four bytes per pixel, with alpha set to 255.
    ASSERT_EQ(image->getPixels().size(), 8u * 8u * 4u);
    EXPECT_EQ(image->getPixels()[0], 128);
    EXPECT_EQ(image->getPixels()[3], 255);
}

TEST_F(ImageTest, ShippedErrorPictureIsAMagentaBlackChecker) {
    Image* image = Image::create();
    ASSERT_TRUE(image->initWithBytes(readFile(gfxtest::contentDir() + "/gres/error.png")));
    ASSERT_EQ(image->getWidth(), 32);
    ASSERT_EQ(image->getHeight(), 32);
    // Rows follow each other without padding, so px(8, 8) starts at byte (8 * 32 + 8) * 4 = 1056.
    // The samples below fit cells 8 pixels wide.
    auto px = [&](int x, int y) { return &image->getPixels()[static_cast<size_t>(y * 32 + x) * 4]; };
    EXPECT_EQ(px(0, 0)[0], 255);
    EXPECT_EQ(px(0, 0)[1], 0);
    EXPECT_EQ(px(0, 0)[2], 255);
    EXPECT_EQ(px(8, 0)[0], 0);
    EXPECT_EQ(px(8, 0)[2], 0);
    EXPECT_EQ(px(8, 8)[0], 255);
}

// Bodies that are not pictures (a web page instead of an avatar, a cut-off download):
// the image ends up empty and nothing crashes.
TEST_F(ImageTest, NonPicturesGiveAnEmptyImage) {
    const std::string png = makePng(2, 2, std::vector<uint8_t>(16, 7));
    const std::string jpeg = makeGreyJpeg();
    // Cutting 20 bytes removes the 12 of IEND and the last 8 of IDAT, its checksum and the
    // Adler-32, so the pixel bytes are still there and the picture must fail all the same. The
    // 141-byte JPEG is halved to 70, one byte short of the end of its quantisation table.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text", "<html>not found</html>"},
        {"png signature only", png.substr(0, 8)},
        {"png cut in the header", png.substr(0, 20)},
        {"png cut in the data", png.substr(0, png.size() - 20)},
        {"jpeg start only", jpeg.substr(0, 3)},
        {"jpeg cut", jpeg.substr(0, jpeg.size() / 2)},
        {"gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Image* image = Image::create();
        ASSERT_TRUE(image->initWithBytes(png));  // a previous picture is dropped
        EXPECT_FALSE(image->initWithBytes(c.second));
        EXPECT_FALSE(image->hasPixels());
        EXPECT_EQ(image->getWidth(), 0);
        EXPECT_EQ(image->getHeight(), 0);
    }
}

TEST_F(ImageTest, PngClaimingAHugeSizeIsRefused) {
    std::string png = makePng(1, 1, {1, 2, 3, 4});
    // IHDR width at offset 16: 100000 × 1 pixels exceed the limit only when tall too.
    png[16] = 0x00; png[17] = 0x01; png[18] = 0x00; png[19] = 0x00;  // width 65536
    // 65536 × 65536 is 2^32, which wraps to 0 in 32 bits, so a limit on the product works only if
    // it is computed in a wider type.
    png[20] = 0x00; png[21] = 0x01; png[22] = 0x00; png[23] = 0x00;  // height 65536
    Image* image = Image::create();
    EXPECT_FALSE(image->initWithBytes(png));
    EXPECT_FALSE(image->hasPixels());
}

// 71 bytes whose damaged stream once made the decoder ask for 2 GiB: refused, not fatal.
TEST_F(ImageTest, ADamagedStreamThatAsksForGigabytesIsRefused) {
    const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x40, 0x02, 0x00, 0x00, 0x00, 0x31, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
        0x24, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x2a, 0xf8, 0x0f, 0x05, 0x0c,
        0x30, 0x06, 0xe4, 0x8f, 0x82, 0x0f, 0xf1, 0x21, 0xcd, 0x18, 0x50, 0x4c, 0x54, 0x45, 0x00, 0x49,
        0x44, 0x41, 0x54, 0x78, 0xda, 0x2a, 0xf8};
    Image* image = Image::create();
    // The length is passed because the bytes include zeros.
    EXPECT_FALSE(image->initWithBytes(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes)));
    EXPECT_FALSE(image->hasPixels());
}

TEST_F(ImageTest, TextureFromImage) {
    Image* image = Image::create();
    ASSERT_TRUE(image->initWithBytes(makePng(3, 2, std::vector<uint8_t>(24, 9))));
    Texture2D* texture = Texture2D::createWithImage(image);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), 3);
    EXPECT_EQ(texture->getHeight(), 2);
    EXPECT_TRUE(texture->hasPixels());
    EXPECT_EQ(texture->getPath(), "");

    // An image without pixels gives a texture that shows nothing.
    Image* empty = Image::create();
    // The return value does not matter here; what counts is the empty image that the call leaves.
    empty->initWithBytes("garbage");
    Texture2D* none = Texture2D::createWithImage(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getWidth(), 0);
    EXPECT_EQ(none->getHeight(), 0);
    EXPECT_FALSE(none->hasPixels());

    // No image is told apart from an empty one: null gives no texture, an empty image gives a
    // texture of 0 × 0.
    EXPECT_EQ(Texture2D::createWithImage(nullptr), nullptr);
}

}  // namespace
