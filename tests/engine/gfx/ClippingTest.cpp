#include <cmath>

#include "GfxTestSupport.h"
#include "engine/Action.h"
#include "engine/ClippingNode.h"
#include "engine/ColorLayer.h"
#include "engine/Log.h"
#include "engine/PolygonNode.h"
#include "engine/Sprite.h"

using namespace engine;

namespace {

// A 4 × 2 picture: alpha 255 in the left column, 100 in the second, 0 in the others.
Texture2D* stripes() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint8_t alpha = x == 0 ? 255 : (x == 1 ? 100 : 0);
            rgba.insert(rgba.end(), {255, 255, 255, alpha});
        }
    }
    Image* image = Image::create();
    EXPECT_TRUE(image->initWithBytes(gfxtest::makePng(4, 2, rgba)));
    return Texture2D::createWithImage(image, "stripes");
}

class ClippingTest : public gfxtest::GfxTest {};

TEST_F(ClippingTest, AlphaThresholdAndInversionDecideWhereContentShows) {
    Sprite* stencil = Sprite::createWithTexture(stripes());
    stencil->setAnchorPoint(Vec2(0, 0));
    ClippingNode* clip = ClippingNode::create(stencil);
    scene->addChild(clip);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1.0f);

    // Columns' centres in world space: x = 0.5, 1.5, 2.5; outside the picture at 5.
    struct Case {
        float threshold;
        bool inverted;
        bool col0, col1, col2, outside;
    };
    const Case cases[] = {
        {1.0f, false, true, true, true, false},    // no alpha test: the whole picture counts
        {0.5f, false, true, false, false, false},  // 100/255 is below one half
        {0.3f, false, true, true, false, false},
        {0.0f, false, true, true, false, false},   // alpha 0 never counts
        {0.5f, true, false, true, true, true},     // inverted: a hole where the stencil counts
    };
    for (const Case& c : cases) {
        clip->setAlphaThreshold(c.threshold);
        clip->setInverted(c.inverted);
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " inverted " << c.inverted);
        EXPECT_EQ(clip->passesAt(Vec2(0.5f, 1.0f)), c.col0);
        EXPECT_EQ(clip->passesAt(Vec2(1.5f, 1.0f)), c.col1);
        EXPECT_EQ(clip->passesAt(Vec2(2.5f, 1.0f)), c.col2);
        EXPECT_EQ(clip->passesAt(Vec2(5.0f, 1.0f)), c.outside);
    }
    clip->setAlphaThreshold(7.0f);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1.0f);
}

TEST_F(ClippingTest, StencilLivesInTheClippingNodesSpace) {
    // A circle of radius 10 drawn at the stencil's origin; the stencil is scaled and the
    // clipping node sits inside a moved parent.
    PolygonNode* dot = PolygonNode::create();
    dot->drawSolidCircle(Vec2(0, 0), 10.0f, 1.5707964f, 50, Color4F::white());
    dot->setPosition(20, 0);
    dot->setScale(2.0f);
    ClippingNode* clip = ClippingNode::create(dot);
    clip->setAlphaThreshold(0.5f);
    clip->setInverted(true);
    Node* holder = Node::create();
    holder->setPosition(100, 200);
    holder->addChild(clip);
    scene->addChild(holder);

    EXPECT_FALSE(clip->passesAt(Vec2(120, 200)));  // the centre of the hole
    EXPECT_FALSE(clip->passesAt(Vec2(139, 200)));  // radius 20 after scaling
    EXPECT_TRUE(clip->passesAt(Vec2(141, 200)));
    EXPECT_TRUE(clip->passesAt(Vec2(20, 0)));      // stencil space is not world space

    // Scaled to nothing, the stencil covers nothing: inverted, the content shows everywhere.
    dot->setScale(0.0f);
    EXPECT_TRUE(clip->passesAt(Vec2(120, 200)));
    dot->setScale(1.0f);
    dot->setVisible(false);
    EXPECT_TRUE(clip->passesAt(Vec2(120, 200)));
}

TEST_F(ClippingTest, StencilEntersAndLeavesWithTheClippingNode) {
    Sprite* stencil = Sprite::create();
    RefPtr<ClippingNode> clip(ClippingNode::create(stencil));
    stencil->runAction(ScaleTo::create(0.1f, 3.0f));

    // Outside the running scene the stencil's action waits.
    step(8);
    EXPECT_FLOAT_EQ(stencil->getScale(), 1.0f);
    EXPECT_FALSE(stencil->isRunning());

    Node* owner = Node::create();
    owner->addChild(clip.get());
    scene->addChild(owner);
    EXPECT_TRUE(stencil->isRunning());
    step(4);
    EXPECT_FLOAT_EQ(stencil->getScale(), 3.0f);

    // An action on the stencil may remove the clipping node's parent from the scene.
    int ran = 0;
    stencil->runAction(Sequence::create({DelayTime::create(0.025f), CallFunc::create([&] {
                                             ++ran;
                                             owner->removeFromParent();
                                         }),
                                         CallFunc::create([&] { ++ran; })}));
    step(3);
    EXPECT_EQ(ran, 1);  // the clean-up stopped the rest of the sequence
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ClippingTest, ReplacedStencilLeavesTheScene) {
    ClippingNode* clip = ClippingNode::create();
    scene->addChild(clip);
    RefPtr<Sprite> first(Sprite::create());
    clip->setStencil(first.get());
    EXPECT_TRUE(first->isRunning());
    Sprite* second = Sprite::create();
    clip->setStencil(second);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(clip->getStencil(), second);
    clip->setStencil(nullptr);
    EXPECT_FALSE(clip->stencilCoversAt(Vec2()));
    EXPECT_FALSE(clip->passesAt(Vec2()));
}

TEST_F(ClippingTest, PolygonShapesAndRefusals) {
    PolygonNode* node = PolygonNode::create();
    node->drawPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, Color4F(0, 0, 0, 1), 1.0f, Color4F(0, 0, 0, 1));
    node->drawSolidCircle(Vec2(30, 5), 5.0f, 0.0f, 4, Color4F(1, 1, 1, 0.25f));  // a diamond
    ASSERT_EQ(node->getPolygons().size(), 1u);
    ASSERT_EQ(node->getCircles().size(), 1u);
    EXPECT_EQ(node->getPolygons()[0].borderWidth, 1.0f);

    EXPECT_TRUE(node->covers(Vec2(0, 0)));    // corners and edges count
    EXPECT_TRUE(node->covers(Vec2(10, 5)));
    EXPECT_FALSE(node->covers(Vec2(10.5f, 5)));
    EXPECT_FLOAT_EQ(node->alphaAt(Vec2(5, 5)), 1.0f);
    EXPECT_TRUE(node->covers(Vec2(30, 9)));   // the diamond's top vertex is at (30, 10)
    EXPECT_FALSE(node->covers(Vec2(34, 9)));  // the corner of the bounding square is not drawn
    EXPECT_FLOAT_EQ(node->alphaAt(Vec2(30, 5)), 0.25f);

    LogCapture log;
    node->drawPolygon({{0, 0}, {1, 1}}, Color4F::black(), 1.0f, Color4F::black());
    node->drawPolygon({{0, 0}, {1, 0}, {1, 1}}, Color4F::black(), -1.0f, Color4F::black());
    node->drawSolidCircle(Vec2(), 0.0f, 0.0f, 50, Color4F::white());
    node->drawSolidCircle(Vec2(), 3.0f, 0.0f, 2, Color4F::white());
    EXPECT_EQ(node->getPolygons().size(), 1u);
    EXPECT_EQ(node->getCircles().size(), 1u);
    EXPECT_EQ(log.getLines().size(), 4u);

    node->clear();
    EXPECT_FALSE(node->covers(Vec2(5, 5)));
}

TEST_F(ClippingTest, ColorLayerStateAndStencilUse) {
    ColorLayer* plain = ColorLayer::create();
    EXPECT_EQ(plain->getContentSize(), SceneRunner::instance().getWinSize());
    EXPECT_EQ(plain->getColor4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0, 0));

    ColorLayer* grey = ColorLayer::create(Color4B(12, 12, 12, 125), 300, 200);
    EXPECT_EQ(grey->getContentSize(), Size(300, 200));
    EXPECT_EQ(grey->getColor(), Color3B(12, 12, 12));
    EXPECT_EQ(grey->getOpacity(), 125);
    EXPECT_FALSE(grey->isTouchEnabled());

    // As a stencil: its rectangle, with its opacity as alpha.
    ClippingNode* clip = ClippingNode::create(grey);
    scene->addChild(clip);
    EXPECT_TRUE(clip->passesAt(Vec2(299, 1)));
    EXPECT_FALSE(clip->passesAt(Vec2(301, 1)));
    clip->setAlphaThreshold(0.5f);  // 125/255 is below one half
    EXPECT_FALSE(clip->passesAt(Vec2(10, 10)));
}

}  // namespace
