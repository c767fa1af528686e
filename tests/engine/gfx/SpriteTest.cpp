/*
 * Checks how sheets fill the sprite frame cache and how sprites take their picture and size from a
 * cached frame, a file or a texture. A sheet's entries go into one shared cache under their names,
 * where createWithFrameName and setFrameName look them up; the size a sprite takes is the frame's
 * original one, not the trimmed part. When something is missing, creating still returns a sprite,
 * though an empty one, and a failed change keeps the old picture.
 */
#include "GfxTestSupport.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"

using namespace engine;

namespace {

class SpriteFrameTest : public gfxtest::GfxTest {
protected:
    // The reference can be taken before SetUp runs, since clearing the cache empties the object
    // without replacing it.
    SpriteFrameCache& frames = SpriteFrameCache::instance();
};

TEST_F(SpriteFrameTest, SheetRegistersItsFramesWithTheGivenTexture) {
    Texture2D* texture = TextureCache::instance().addImage("sheets/sheet.png");
    ASSERT_NE(texture, nullptr);
    LogCapture log;
    // The sheet as a whole succeeds although two of its entries are bad.
    ASSERT_TRUE(frames.addSheet("sheets/format2.plist", texture));

    SpriteFrame* a = frames.get("fx_a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getTexture(), texture);
    EXPECT_EQ(a->getRect(), Rect(0, 0, 8, 6));
    EXPECT_FALSE(a->isRotated());
    EXPECT_EQ(a->getOffset(), Vec2(1, -1));
    EXPECT_EQ(a->getOriginalSize(), Size(10, 8));
    EXPECT_EQ(a->getName(), "fx_a.png");

    SpriteFrame* b = frames.get("fx_b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isRotated());
    // The rect is the area in the sheet, where the rotated picture is 4 wide and 8 high; upright
    // it is 8 × 4.
    EXPECT_EQ(b->getRect(), Rect(8, 0, 4, 8));
    EXPECT_EQ(b->getOriginalSize(), Size(8, 4));

    // Bad entries are logged and skipped; the good ones stay.
    EXPECT_EQ(frames.get("fx_bad.png"), nullptr);
    EXPECT_EQ(frames.get("fx_notdict.png"), nullptr);
    EXPECT_TRUE(log.contains("fx_bad.png"));
    EXPECT_TRUE(log.contains("fx_notdict.png"));
    EXPECT_EQ(frames.size(), 2u);
}

TEST_F(SpriteFrameTest, OtherSheetFormats) {
    ASSERT_TRUE(frames.addSheet("sheets/format0.plist", nullptr));
    SpriteFrame* old = frames.get("old.png");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getRect(), Rect(2, 3, 5, 7));
    EXPECT_EQ(old->getOffset(), Vec2(0.5f, 0));
    EXPECT_EQ(old->getOriginalSize(), Size(6, 8));

    // Format 3 with an alias, texture named by the metadata and loaded beside the sheet.
    ASSERT_TRUE(frames.addSheet("sheets/format3.plist"));
    SpriteFrame* f = frames.get("new.png");
    ASSERT_NE(f, nullptr);
    // An alias is a second name for the same frame object, not a copy.
    EXPECT_EQ(frames.get("new_alias.png"), f);
    EXPECT_EQ(f->getRect(), Rect(4, 4, 4, 4));
    EXPECT_EQ(f->getOriginalSize(), Size(6, 6));
    ASSERT_NE(f->getTexture(), nullptr);
    // The picture's name in the metadata is taken relative to the sheet's folder, and the texture
    // goes through the shared cache.
    EXPECT_EQ(f->getTexture(), TextureCache::instance().get("sheets/sheet.png"));
}

TEST_F(SpriteFrameTest, BadSheetsFailWithALog) {
    const std::vector<std::string> sheets = {"sheets/missing.plist", "sheets/broken.plist",
                                             "sheets/noframes.plist", "layouts/bare.json"};
    for (const auto& s : sheets) {
        SCOPED_TRACE(s);
        LogCapture log;
        EXPECT_FALSE(frames.addSheet(s, nullptr));
        EXPECT_TRUE(log.contains(s));
    }
    // Nothing from a refused sheet may stay in the cache.
    EXPECT_EQ(frames.size(), 0u);
    LogCapture log;
    // An empty frame list is valid. The same text with format 9 is refused, so the format is
    // checked even when there are no frames to read.
    EXPECT_TRUE(frames.addSheetFromText(
        "<plist><dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key>"
        "<integer>2</integer></dict></dict></plist>",
        nullptr, "empty"));
    EXPECT_FALSE(frames.addSheetFromText(
        "<plist><dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key>"
        "<integer>9</integer></dict></dict></plist>",
        nullptr, "future"));
    EXPECT_TRUE(log.contains("future"));
}

TEST_F(SpriteFrameTest, AddReplacesAndTheFrameOutlivesTheFrame) {
    SpriteFrame* one = SpriteFrame::create(nullptr, Rect(0, 0, 4, 4));
    SpriteFrame* two = SpriteFrame::create(nullptr, Rect(0, 0, 5, 5));
    frames.add(one, "x.png");
    frames.add(two, "x.png");
    // After the drain one may be freed, since two has taken its name. Reading the size of two
    // afterwards relies on the cache keeping it alive.
    step();  // the pool drain: the cache holds the frame
    EXPECT_EQ(frames.get("x.png"), two);
    EXPECT_EQ(two->getRect().size, Size(5, 5));
    frames.remove("x.png");
    EXPECT_EQ(frames.get("x.png"), nullptr);
}

class SpriteTest : public gfxtest::GfxTest {};

TEST_F(SpriteTest, FromFrameTakesItsSizeAndAnchorsAtTheCentre) {
    SpriteFrame* frame = SpriteFrame::create(nullptr, Rect(1, 2, 8, 6), false, Vec2(), Size(10, 8));
    SpriteFrameCache::instance().add(frame, "f.png");
    Sprite* s = Sprite::createWithFrameName("f.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // 10 × 8 is the original size; the 8 × 6 of the rect is just the trimmed part.
    EXPECT_EQ(s->getContentSize(), Size(10, 8));
    EXPECT_EQ(s->getFrame(), frame);
    EXPECT_EQ(s->getFrameName(), "f.png");
    EXPECT_EQ(Sprite::create()->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(SpriteTest, MissingResourcesGiveAnEmptySpriteAndALog) {
    LogCapture log;
    Sprite* byName = Sprite::createWithFrameName("nothing.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getFrame(), nullptr);
    EXPECT_TRUE(log.contains("nothing.png"));
    Sprite* byFile = Sprite::createWithFile("gres/missing.png");
    ASSERT_NE(byFile, nullptr);
    EXPECT_EQ(byFile->getTexture(), nullptr);
    EXPECT_EQ(byFile->getContentSize(), Size());
    Sprite* byNull = Sprite::createWithTexture(nullptr);
    ASSERT_NE(byNull, nullptr);
    Sprite* byNullFrame = Sprite::createWithFrame(nullptr);
    ASSERT_NE(byNullFrame, nullptr);
}

TEST_F(SpriteTest, SetFrameAndTextureFile) {
    SpriteFrame* frame = SpriteFrame::create(nullptr, Rect(0, 0, 3, 3));
    SpriteFrameCache::instance().add(frame, "a.png");
    Sprite* s = Sprite::createWithFrameName("a.png");

    ASSERT_TRUE(s->setTextureFile("gres/pic.png"));
    // The file's picture replaces the frame, so the sprite does not hold both, and its size goes
    // from 3 × 3 to 6 × 4.
    EXPECT_EQ(s->getFrame(), nullptr);
    EXPECT_EQ(s->getTextureFile(), "gres/pic.png");
    EXPECT_EQ(s->getContentSize(), Size(6, 4));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 6, 4));

    // A failed change leaves the sprite as it was.
    LogCapture log;
    EXPECT_FALSE(s->setTextureFile("gres/notpic.png"));
    EXPECT_EQ(s->getTextureFile(), "gres/pic.png");
    EXPECT_FALSE(s->setFrameName("none.png"));
    EXPECT_EQ(s->getTextureFile(), "gres/pic.png");
    // A null frame is ignored as well: the size stays 6 × 4.
    s->setFrame(nullptr);
    EXPECT_EQ(s->getContentSize(), Size(6, 4));

    EXPECT_TRUE(s->setFrameName("a.png"));
    EXPECT_EQ(s->getFrameName(), "a.png");
    EXPECT_EQ(s->getContentSize(), Size(3, 3));

    s->setGreyed(true);
    s->setFlippedX(true);
    EXPECT_TRUE(s->isGreyed());
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_FALSE(s->isFlippedY());
}

TEST_F(SpriteTest, TextureFromAnEmptyImageShowsNothing) {
    Image* empty = Image::create();
    empty->initWithBytes("not a picture");
    Sprite* s = Sprite::createWithTexture(Texture2D::createWithImage(empty));
    ASSERT_NE(s, nullptr);
    // Unlike a missing file, which leaves the sprite without a texture, an empty image gives it a
    // real texture of size 0 × 0.
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
}

}  // namespace
