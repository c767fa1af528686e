// The friend invitation's content: its layout with every node the dialog looks up, the
// two animations it plays, the frames it names, the tier table it reads (every tier needs
// more friends than the one before, and each reward's icon exists) and the pictures of
// the desktop host's friends.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ContentChecks.h"
#include "config/Config.h"
#include "engine/FileLayer.h"
#include "engine/Texture.h"

namespace {

using namespace contenttest;

constexpr const char* kLayout = "res/box_facebook_invite.csb";

class InviteContentTest : public ContentSuite {
protected:
    // Runs once before the first test of the suite, so the tests share one opened set of tables
    // and sheets.
    static void SetUpTestSuite() { openContent(true); }
};

TEST_F(InviteContentTest, LayoutHoldsEveryNodeTheDialogLooksUpAndItsAnimations) {
    using K = Kind;
    const std::vector<NodeSpec> nodes = {
        {"itemBack", K::Widget},
        {"itemBack/closeBtn", K::Button},
        {"itemBack/inviteBtn", K::Button},
        {"itemBack/callectBtn", K::Button},
        {"itemBack/list", K::ScrollView},
        {"itemBack/cell", K::Widget},
        {"itemBack/cell/askBtn", K::Button},
        {"itemBack/cell/head"},
        {"itemBack/rewardcell", K::Widget},
        {"itemBack/rewardcell/rewardtype", K::Widget},
        {"itemBack/rewardcell/rewardnum", K::Label},
        {"itemBack/probar"},
        {"itemBack/probar/loadingBar", K::Bar},
        {"itemBack/probar/loadingTest", K::Label},
        {"messLayout", K::Widget},
        {"messLayout/mess", K::Widget},
        {"messLayout/mess/receiveBtn", K::Button},
    };
    // The layout, load and timeline checks add to one list, so a single run reports all that they
    // find.
    std::vector<std::string> faults = layoutFaults({{kLayout, nodes}});
    // Loaded here only for the errors it appends; the returned tree is dropped.
    load(kLayout, &faults);
    // The empty last list means that the two animations are checked by name and no frame range is
    // asked for.
    for (const std::string& fault : timelineFaults({{kLayout, {"start", "stop"}, {}}})) faults.push_back(fault);
    EXPECT_TRUE(faults.empty()) << joined(faults);

    // The templates stay out of sight: only their clones show.
    engine::Node* root = load(kLayout);
    // Fatal on null, because the lines below search under this root.
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(childPath(root, "itemBack/cell")->isVisible());
    EXPECT_FALSE(childPath(root, "itemBack/rewardcell")->isVisible());
    EXPECT_FALSE(childPath(root, "messLayout")->isVisible());
}

TEST_F(InviteContentTest, TiersGrowAndTheirRewardsHaveIcons) {
    std::vector<std::string> faults;
    std::set<std::string> frames = {"friend_rewardbox_off.png", "friend_rewardbox_on.png"};
    // With an empty table the loop below would check nothing and the test would pass.
    ASSERT_FALSE(Config::_inviteConfig.empty());
    // Starting at 0 makes the first tier need at least one friend.
    int previous = 0;
    for (const auto& [index, tier] : Config::_inviteConfig) {
        const std::string where = "tier " + std::to_string(index);
        if (tier.num <= previous) faults.push_back(where + ": needs " + std::to_string(tier.num) + " friends");
        // Moves on even after a fault, so each tier is compared with its direct neighbour: needs
        // of 5, 3, 4 report only the 3.
        previous = tier.num;
        if (tier.rewards.empty()) faults.push_back(where + ": no reward");
        for (const stRewardInfo& reward : tier.rewards) {
            if (reward.count <= 0) faults.push_back(where + ": " + reward.item.idStr + " counts " + std::to_string(reward.count));
            if (reward.item.iconStr.empty()) faults.push_back(where + ": " + reward.item.idStr + " is no item");
            // The set keeps one copy of an icon that several tiers share, so it is looked up and
            // reported once.
            frames.insert(reward.item.iconStr);
        }
    }
    for (const std::string& frame : missingFrames(frames)) faults.push_back("frame in no sheet: " + frame);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(InviteContentTest, DesktopFriendsPicturesArePictures) {
    for (int k = 1; k <= 4; ++k) {
        const std::string path = "gres/pic/avatar_" + std::to_string(k) + ".png";
        engine::Image* image = engine::Image::create();
        // The bytes have to be accepted as an image, so a file that merely exists is not enough. A
        // failure does not end the loop, and the other pictures are still tried.
        EXPECT_TRUE(image->initWithBytes(engine::FileLayer::instance().readBytes(path))) << path;
    }
}

}  // namespace
