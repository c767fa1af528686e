/*
 * Loads layout files into node trees and timelines and compares them with what the files should
 * give, from a file with many kinds of properties to ones that are broken. LayoutLoader maps the
 * editor's name to a .json path, reads that file and builds new nodes for the caller; problems go
 * to the log, which LogCapture collects for the checks. LayoutTest works on the fixtures with one
 * sprite frame registered beforehand, while EffectLayoutTest switches to the shipped content and
 * also plays a timeline in the running scene.
 */
#include "GfxTestSupport.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/Sprite.h"

using namespace engine;

namespace {

class LayoutTest : public gfxtest::GfxTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it empties the sprite frame cache, so a frame added before
        // it would be lost. The frame has no texture and is trimmed, 8 × 6 of an original 10 × 8;
        // the larger size is what pic reports later.
        GfxTest::SetUp();
        SpriteFrameCache::instance().add(
            SpriteFrame::create(nullptr, Rect(0, 0, 8, 6), false, Vec2(), Size(10, 8)), "fx_a.png");
    }
};

// An extension counts only in the last path part and only after its first character: the dot in
// res/a.b/c belongs to a folder and the one in .hidden starts the name, so both get .json added.
// The mapping needs neither files nor caches, so the test has no fixture.
TEST(LayoutPath, EditorNamesMapToJson) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"res/ef_score1.csb", "res/ef_score1.json"},
        {"gres/ui/x_0.gui", "gres/ui/x_0.json"},
        {"res/a.b/c", "res/a.b/c.json"},
        {"plain", "plain.json"},
        {"res/already.json", "res/already.json"},
        {"res/.hidden", "res/.hidden.json"},
    };
    for (const auto& c : cases) EXPECT_EQ(LayoutLoader::jsonPath(c.first), c.second) << c.first;
}

TEST_F(LayoutTest, EveryPropertyIsRead) {
    LogCapture log;
    // The name ends in .csb, but the file read is layouts/all.json, as jsonPath maps it.
    Node* root = LayoutLoader::createNode("layouts/all.csb");
    ASSERT_NE(root, nullptr);
    // An error here means that a key was refused, which further down would show up just as a
    // default value.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);

    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getTag(), 7);
    EXPECT_EQ(root->getContentSize(), Size(720, 1280));
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(root->isCascadeOpacityEnabled());

    auto* pic = dynamic_cast<Sprite*>(root->getChildByName("pic"));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->getFrameName(), "fx_a.png");
    EXPECT_EQ(pic->getContentSize(), Size(10, 8));
    EXPECT_EQ(pic->getPosition(), Vec2(10, 20));
    EXPECT_EQ(pic->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(pic->getScaleX(), 2);
    EXPECT_FLOAT_EQ(pic->getScaleY(), -1);
    EXPECT_FLOAT_EQ(pic->getRotation(), 30.5f);
    EXPECT_FALSE(pic->isVisible());
    EXPECT_EQ(pic->getOpacity(), 128);
    EXPECT_EQ(pic->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(pic->getLocalZOrder(), 5);
    EXPECT_EQ(pic->getTag(), 42);
    EXPECT_EQ(root->getChildByTag(42), pic);
    EXPECT_TRUE(pic->isFlippedX());
    EXPECT_TRUE(pic->isGreyed());
    EXPECT_FALSE(pic->isCascadeOpacityEnabled());

    auto* sized = dynamic_cast<Sprite*>(root->getChildByName("sized"));
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->getContentSize(), Size(100, 50)) << "the size key wins over the frame";
    EXPECT_FLOAT_EQ(sized->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(sized->getScaleY(), 0.5f);
    EXPECT_EQ(sized->getAnchorPoint(), Vec2(0.5f, 0.5f));

    auto* tex = dynamic_cast<Sprite*>(root->getChildByName("tex"));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getTextureFile(), "gres/pic.png");
    EXPECT_EQ(tex->getContentSize(), Size(6, 4));

    auto* score = dynamic_cast<Label*>(root->getChildByName("score"));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getKind(), Label::Kind::BitmapFont);
    EXPECT_EQ(score->getString(), "123");
    EXPECT_EQ(score->getFont(), "gres/font/digits.fnt");
    auto* label = dynamic_cast<Label*>(root->getChildByName("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getKind(), Label::Kind::BitmapFont);
    auto* mess = dynamic_cast<Label*>(root->getChildByName("mess"));
    ASSERT_NE(mess, nullptr);
    EXPECT_EQ(mess->getKind(), Label::Kind::Text);
    EXPECT_EQ(mess->getString(), "hello");
    EXPECT_FLOAT_EQ(mess->getFontSize(), 24);
    EXPECT_EQ(mess->getTextAreaSize(), Size(150, 220));

    auto* par = dynamic_cast<ParticleSystem*>(root->getChildByName("par"));
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(par->getFile(), "par/fx.plist");
    EXPECT_TRUE(par->isFileLoaded());
    EXPECT_TRUE(par->isAutoRemoveOnFinish());
    EXPECT_EQ(par->getPosition(), Vec2(5, 6));

    // Widget types load as containers, children reachable by name.
    for (const char* name : {"btn", "image", "bar", "sv", "list", "panel"})
        EXPECT_NE(root->getChildByName(name), nullptr) << name;
    Node* btn = root->getChildByName("btn");
    EXPECT_EQ(btn->getContentSize(), Size(80, 40));
    EXPECT_NE(btn->getChildByName("count"), nullptr);

    // Children are ordered by z, then by file order; the recursive finder reaches them.
    Node* back = root->getChildByName("back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(root->getChildren().front(), back);
    ASSERT_EQ(back->getChildrenCount(), 3u);
    EXPECT_EQ(back->getChildren()[0]->getName(), "typeless");
    EXPECT_EQ(back->getChildren()[1]->getName(), "early");
    EXPECT_EQ(back->getChildren()[2]->getName(), "late");
    // The search from root must reach the grandchild that back finds directly.
    EXPECT_EQ(root->findChildByName("late"), back->getChildByName("late"));
}

TEST_F(LayoutTest, FactoriesSeeTheKeysTheyOwn) {
    // The factory copies the props, so they can be checked after the loader has finished with the
    // spec.
    std::map<std::string, LayoutProp> seen;
    LayoutLoader::registerType("Button", [&seen](const LayoutNodeSpec& spec) {
        seen = spec.props;
        Node* n = Node::create();
        // The lookup of btn below works only if the loader sets the name after the factory
        // returns.
        n->setName("ignored: the loader sets the name");
        return n;
    });
    Node* root = LayoutLoader::createNode("layouts/all.csb");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getChildByName("btn"), nullptr);
    // The [] of std::map adds an empty entry for a missing key, so the presence of percent is
    // asserted first, and the two keys that must be absent are checked with count.
    ASSERT_EQ(seen.count("percent"), 1u);
    EXPECT_EQ(seen["percent"].kind, LayoutProp::Kind::Number);
    EXPECT_EQ(seen["percent"].number, 50);
    EXPECT_EQ(seen["enabled"].kind, LayoutProp::Kind::Bool);
    EXPECT_FALSE(seen["enabled"].flag);
    EXPECT_EQ(seen["direction"].text, "left");
    EXPECT_EQ(seen["innerSize"].numbers, (std::vector<double>{230, 500}));
    EXPECT_EQ(seen.count("extra"), 0u) << "objects are no prop";
    EXPECT_EQ(seen.count("size"), 0u) << "common keys are not repeated";
    // The fixture does not undo registrations, and the factory above refers to the local seen, so
    // it is replaced before seen goes out of scope. A plain node suits the other tests, which
    // treat the button as a container.
    LayoutLoader::registerType("Button", [](const LayoutNodeSpec&) { return Node::create(); });
}

TEST_F(LayoutTest, WrongTypesAreLoggedAndSkipped) {
    LogCapture log;
    Node* root = LayoutLoader::createNode("layouts/wrong.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    // The name is valid and kept; the values from here on are a new node's defaults, since refused
    // keys leave them alone.
    EXPECT_EQ(root->getTag(), Node::kInvalidTag);
    EXPECT_EQ(root->getPosition(), Vec2(0, 0));
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(root->getContentSize(), Size(0, 0));
    EXPECT_FLOAT_EQ(root->getScale(), 1);
    EXPECT_FLOAT_EQ(root->getRotation(), 0);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getOpacity(), 255);
    EXPECT_FALSE(root->isCascadeOpacityEnabled());
    EXPECT_EQ(root->getColor(), Color3B::white());
    EXPECT_EQ(root->getLocalZOrder(), 0);

    // The keys are searched with their quotes, or "frame" would also be found in a message about
    // "frameRate". The timeline keys are expected already here, before createTimeline is called,
    // so createNode has to read the timeline part of the file as well.
    for (const char* key : {"\"tag\"", "\"position\"", "\"anchor\"", "\"size\"", "\"scale\"",
                            "\"rotation\"", "\"visible\"", "\"opacity\"", "\"cascadeOpacity\"",
                            "\"color\"", "\"z\"", "\"frameRate\"", "\"frame\"", "\"flippedX\"",
                            "\"text\"", "\"fontSize\"", "\"textArea\"", "\"file\"", "Gizmo",
                            "child 0", "\"children\"", "\"duration\"", "\"speed\"", "\"bad\"",
                            "\"worse\"", "\"neg\"", "\"property\"", "\"ease\"", "\"node\""})
        EXPECT_TRUE(log.contains(key)) << key;
    EXPECT_TRUE(log.contains("layouts/wrong.json")) << "messages name the file";
    EXPECT_EQ(log.contains("unknownKey"), false) << "unknown keys are silent";

    // The child that is not an object is dropped; the others load with what was valid.
    EXPECT_EQ(root->getChildrenCount(), 5u);
    auto* s = dynamic_cast<Sprite*>(root->getChildByName("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getFrame(), nullptr);
    Node* g = root->getChildByName("g");
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->getChildByName("inner"), nullptr) << "an unknown type still loads its children";
    Node* kids = root->getChildByName("kids");
    ASSERT_NE(kids, nullptr);
    EXPECT_EQ(kids->getChildrenCount(), 0u);
    auto* t = dynamic_cast<Label*>(root->getChildByName("t"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getString(), "");
    auto* p = dynamic_cast<ParticleSystem*>(root->getChildByName("p"));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isFileLoaded());

    Timeline* tl = LayoutLoader::createTimeline("layouts/wrong.csb");
    ASSERT_NE(tl, nullptr);
    EXPECT_FLOAT_EQ(tl->getFrameRate(), 60);
    // The duration of 10 agrees with the one key that survives, at frame 10. The refused ease
    // falls back to Linear.
    EXPECT_EQ(tl->getDuration(), 10);
    EXPECT_TRUE(tl->hasAnimation("ok"));
    EXPECT_FALSE(tl->hasAnimation("bad"));
    EXPECT_FALSE(tl->hasAnimation("worse"));
    EXPECT_FALSE(tl->hasAnimation("neg"));
    ASSERT_EQ(tl->getData().tracks.size(), 1u);
    ASSERT_EQ(tl->getData().tracks[0].keys.size(), 1u);
    EXPECT_EQ(tl->getData().tracks[0].keys[0].frame, 10);
    EXPECT_EQ(tl->getData().tracks[0].keys[0].ease, TimelineEase::Linear);
}

TEST_F(LayoutTest, BrokenFilesReturnNullWithALog) {
    for (const char* file : {"layouts/missing.csb", "layouts/broken.csb", "layouts/notobject.csb",
                             "layouts/noroot.csb"}) {
        SCOPED_TRACE(file);
        LogCapture log;
        // Each name is tried for nodes and for a timeline, and the two failures together must log
        // at least two errors. This differs from particle files, where a repeated failure is
        // logged once.
        EXPECT_EQ(LayoutLoader::createNode(file), nullptr);
        EXPECT_EQ(LayoutLoader::createTimeline(file), nullptr);
        EXPECT_TRUE(log.contains(LayoutLoader::jsonPath(file)));
        EXPECT_GE(log.count(LogLevel::Error), 2u);
    }
    LogCapture log;
    // The second argument takes the place of a file name in the messages.
    EXPECT_EQ(LayoutLoader::createNodeFromText("{", "inline text"), nullptr);
    EXPECT_TRUE(log.contains("inline text"));
}

TEST_F(LayoutTest, DeepNestingIsCutWithALog) {
    std::string json = "{\"root\":";
    const int depth = 200;
    // Each round opens an object and its children array, and the second loop closes them in pairs:
    // a depth of 1 would give {"root":{"name":"n","children":[]}}.
    for (int i = 0; i < depth; ++i) json += "{\"name\":\"n\",\"children\":[";
    for (int i = 0; i < depth; ++i) json += "]}";
    json += "}";
    LogCapture log;
    Node* root = LayoutLoader::createNodeFromText(json, "deep");
    // Levels past the limit are dropped, but the tree above them is still returned.
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.contains("deeper"));
}

TEST_F(LayoutTest, EachCallBuildsNewNodesFromOneRead) {
    Node* a = LayoutLoader::createNode("layouts/bare.csb");
    // Both names map to layouts/bare.json; the second call must still give nodes of its own, so
    // that a change to one tree does not show in the other.
    Node* b = LayoutLoader::createNode("layouts/bare.gui");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->getName(), "bare");
    // A file without a timeline gives one that plays nothing.
    Timeline* tl = LayoutLoader::createTimeline("layouts/bare.csb");
    ASSERT_NE(tl, nullptr);
    EXPECT_EQ(tl->getDuration(), 0);
    EXPECT_TRUE(tl->getData().animations.empty());
}

// The eight effect layouts the game pools at launch, from the sample content.
class EffectLayoutTest : public gfxtest::GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        // The root changes after the base set-up, which would otherwise set it back to the
        // fixtures. The inherited TearDown resets the file layer again.
        FileLayer::instance().setRoot(gfxtest::contentDir());
        FileLayer::instance().addSearchPath("gres");
    }
};

TEST_F(EffectLayoutTest, ScorePopUpsHoldABitmapLabelBack) {
    for (const char* file : {"res/ef_score1.csb", "res/ef_drop_score.csb"}) {
        SCOPED_TRACE(file);
        LogCapture log;
        Node* root = LayoutLoader::createNode(file);
        ASSERT_NE(root, nullptr);
        auto* back = dynamic_cast<Label*>(root->getChildByName("back"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getKind(), Label::Kind::BitmapFont);
        EXPECT_TRUE(root->isCascadeOpacityEnabled()) << "the code fades the root";
        EXPECT_EQ(log.count(LogLevel::Error), 0u);
    }
}

TEST_F(EffectLayoutTest, BurstsHaveNormalClear) {
    std::vector<std::string> files = {"res/ef_bubble_clear.csb"};
    for (int i = 1; i <= 5; ++i) files.push_back("res/ef_bubble_clear_" + std::to_string(i) + ".csb");
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        Node* root = LayoutLoader::createNode(file);
        ASSERT_NE(root, nullptr);
        Timeline* tl = LayoutLoader::createTimeline(file);
        ASSERT_NE(tl, nullptr);
        // The -1 values are overwritten when the animation is found; start below end then rules
        // out an empty range.
        int start = -1, end = -1;
        ASSERT_TRUE(tl->animationRange("normal_clear", start, end));
        EXPECT_LT(start, end);
        Node* back = root->getChildByName("back");
        ASSERT_NE(back, nullptr);
        // The burst without a number is not required to have particles, so its checks end here.
        if (file == "res/ef_bubble_clear.csb") continue;
        for (const char* par : {"par1", "par2"}) {
            auto* p = dynamic_cast<ParticleSystem*>(back->getChildByName(par));
            ASSERT_NE(p, nullptr) << par;
            // A backward search from position 0 can match at the start alone, so a result of 0
            // means that the path begins with gres/par/.
            EXPECT_EQ(p->getFile().rfind("gres/par/", 0), 0u) << p->getFile();
        }
    }
}

TEST_F(EffectLayoutTest, BurstPlaysToItsEndAndCallsBack) {
    Node* root = LayoutLoader::createNode("res/ef_bubble_clear_3.csb");
    ASSERT_NE(root, nullptr);
    // The root joins the running scene, since step moves time for that scene.
    scene->addChild(root);
    Timeline* tl = LayoutLoader::createTimeline("res/ef_bubble_clear_3.csb");
    root->runAction(tl);
    int calls = 0;
    tl->setLastFrameCallFunc([&calls, root]() {
        ++calls;
        root->setVisible(false);
    });
    ASSERT_TRUE(tl->play("normal_clear", false));
    // 60 steps of 0.025 s are 1.5 s, long enough for the burst to end; the callback must have run
    // once and not again in the steps that follow.
    step(60);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(root->getChildByName("back")->getOpacity(), 0);
}

}  // namespace
