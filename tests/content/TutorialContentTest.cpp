// The tutorial's and the in-level buttons' content: the overlay's layout and its hand
// animation, the level layout's power, swap, pause, advert and tap-target nodes, the
// places of the fixed tutorial holes in the level, stage-entry and map layouts, and the
// tutorial's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentChecks.h"
#include "config/Config.h"

namespace {

using namespace contenttest;
using engine::Vec2;

class TutorialContentTest : public ContentSuite {
protected:
    static void SetUpTestSuite() { openContent(true); }

    static Vec2 worldOf(engine::Node* node) {
        return node->getParent() != nullptr ? node->getParent()->convertToWorldSpace(node->getPosition())
                                            : node->getPosition();
    }
};

TEST_F(TutorialContentTest, TheOverlayAndTheLevelButtonsAreLaidOut) {
    using K = Kind;
    std::vector<NodeSpec> level = {{"skill_bar", K::Bar},       {"change_btn", K::Button},
                                   {"top/pause_btn", K::Button}, {"time_back/pause_btn", K::Button},
                                   {"btn_ad", K::Button},        {"newbie_node", K::Button}};
    append(level, numbered("skill_frame_%d/skill", 0, 3, K::Button));
    append(level, numbered("skill_frame_%d/count", 1, 3, K::Label));
    const std::vector<LayoutSpec> specs = {
        {"res/box_newbie.csb", {{"back"}, {"point", K::Sprite}, {"mess_back", K::Sprite}, {"mess_back/mess", K::Label}}},
        {"res/form_main.csb", level},
    };
    std::vector<std::string> faults = layoutFaults(specs);
    for (const LayoutSpec& spec : specs) load(spec.file, &faults);
    std::vector<std::string> timeline = timelineFaults({{"res/box_newbie.csb", {"ani_hand"}, {}}});
    faults.insert(faults.end(), timeline.begin(), timeline.end());
    EXPECT_TRUE(faults.empty()) << joined(faults);

    engine::Node* root = load("res/form_main.csb");
    ASSERT_NE(root, nullptr);
    // The power buttons dispatch by tag; the tutorial's hole goes to their position, so
    // it must lie on the button.
    for (int d = 0; d < 4; ++d) {
        engine::Node* skill = childPath(root, "skill_frame_" + std::to_string(d) + "/skill");
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->getTag(), d);
        EXPECT_TRUE(worldRect(skill).containsPoint(worldOf(skill))) << "skill_frame_" << d;
    }
    EXPECT_FALSE(childPath(root, "btn_ad")->isVisible()) << "shown once a video is ready";
    // The tap target is a direct child of a root at the origin (its position is the hole),
    // and every place it moves to is above the over line, where a shot may start.
    engine::Node* target = root->getChildByName("newbie_node");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(root->getPosition(), Vec2(0.0f, 0.0f));
    const float line = worldOf(childPath(root, "over_line")).y;
    for (const Vec2& at : {target->getPosition(), Vec2(360, 650), Vec2(675, 753), Vec2(360, 753)}) {
        EXPECT_GT(at.y - 50.0f, line) << at.x << ", " << at.y;
    }
}

TEST_F(TutorialContentTest, TheFixedHolesOfTheMapAndTheStageEntryLieOnTheirButtons) {
    engine::Node* entry = load("res/box_stage.csb");
    ASSERT_NE(entry, nullptr);
    const struct {
        const char* path;
        Vec2 hole;
    } holes[] = {{"back/btn_1", Vec2(360, 570)}, {"back/start", Vec2(360, 270)}};
    for (const auto& h : holes) {
        engine::Node* button = childPath(entry, h.path);
        ASSERT_NE(button, nullptr) << h.path;
        // The 100 x 100 square that lets touches through must reach the button's middle.
        EXPECT_TRUE(worldRect(button).containsPoint(h.hole)) << h.path;
    }
    engine::Node* map = load("res/item_stage_1.csb");
    ASSERT_NE(map, nullptr);
    engine::Node* first = childPath(map, "sv/back/stage/stage_1");
    ASSERT_NE(first, nullptr);
    // Scrolled to its bottom, the map's content "back" stands at the origin.
    const Vec2 hole = first->getParent()->getPosition() + first->getPosition();
    EXPECT_TRUE(engine::Rect(0, 150, 720, 1000).containsPoint(hole)) << "on screen between the bars at scroll 0";
}

TEST_F(TutorialContentTest, EveryStepHasItsMessage) {
    for (int step = 0; step <= 11; ++step) EXPECT_FALSE(Config::getNewbie(step).messStr.empty()) << step;
    EXPECT_EQ(Config::_newbieConfig.count(12), 1u) << "the end step is read as the tutorial ends";
}

}  // namespace
