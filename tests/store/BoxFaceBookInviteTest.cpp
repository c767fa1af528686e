// The friend-invitation dialog on the sample content, its pictures downloaded through
// libcurl from a server on 127.0.0.1 that the test starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameWait.h"
#include "LoopbackHttpServer.h"
#include "StoreTestEnv.h"
#include "TempDir.h"
#include "config/Config.h"
#include "engine/EventDispatcher.h"
#include "engine/Http.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxBottom.h"
#include "store/BoxFaceBookInvite.h"
#include "store/BoxReward.h"

namespace {

using Reply = LoopbackHttpServer::Reply;
using storetest::reward;

// Gives the raw bytes of a sample picture, so the server can send a real image as its reply body.
std::string contentBytes(const std::string& rel) { return TempDir::readFile(maptest::contentRoot() + "/" + rel); }

// Each test sets tiers, invitations and server routes first, then shows the dialog and reads its
// nodes by path. gtest builds a new fixture for each test, so routes and hit counts start fresh.
class InviteTest : public storetest::StoreTest {
protected:
    void TearDown() override {
        // The client is a shared instance that outlives the test. It stops here, while the server
        // member still exists, because members are destroyed only after TearDown.
        engine::HttpClient::instance().shutdown();
        storetest::StoreTest::TearDown();
    }

    // Tiers of the given needs; tier i rewards i + 1 diamonds.
    static void setTiers(const std::vector<int>& needs) {
        // Replaces the whole table, so no tier of an earlier call stays behind. Needs {1, 3} give
        // tier 0 needing 1 and paying 1 diamond, and tier 1 needing 3 and paying 2.
        Config::_inviteConfig.clear();
        for (size_t i = 0; i < needs.size(); ++i) {
            stFbInvite tier;
            tier.num = needs[i];
            tier.rewards = {reward("dm", static_cast<int>(i) + 1)};
            Config::_inviteConfig[static_cast<int>(i)] = tier;
        }
    }
    // The ids run from invited-0 to invited-(n-1), so a later call with a larger n repeats the
    // earlier ids and adds only the rest: 3 and then 5 makes 5 invited, not 8. A smaller n takes
    // none back.
    static void setInvited(int n) {
        for (int i = 0; i < n; ++i) user()->setFbInvite("invited-" + std::to_string(i), 1);
    }
    // The platform sends n friends whose pictures are at the server's "/f/<k>.png".
    void sendFriends(int n) {
        std::vector<JavaStandIn::Friend> friends;
        for (int k = 1; k <= n; ++k) {
            friends.push_back({"friend-" + std::to_string(k), "Friend " + std::to_string(k),
                               server.url("/f/" + std::to_string(k) + ".png")});
        }
        standIn_.setFriends(friends);
        standIn_.reportFriends();
        // The report gets one frame to reach the user before the count is checked.
        frames(1);
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_EQ(user()->getFaceBookFriendNum(), n);
    }
    // Waits out the opening animation so that taps find the dialog in place. Tests that time the
    // downloads call show() themselves, since this half second would shift their schedule.
    BoxFaceBookInvite* open() {
        BoxFaceBookInvite* box = show(BoxFaceBookInvite::create());
        seconds(0.5);  // "start"
        return box;
    }
    static engine::Node* node(BoxFaceBookInvite* box, const std::string& path) { return at(box, path); }
    // Both flags must hold. A node that yields no widget counts as disabled, so an EXPECT_FALSE on
    // this also holds for a wrong path; the tests pair it with checks on other nodes.
    static bool enabled(engine::Node* node) {
        engine::Widget* w = widget(node);
        return w != nullptr && w->isEnabled() && w->isTouchEnabled();
    }
    static std::string boxFrame(BoxFaceBookInvite* box) {
        auto* button = dynamic_cast<engine::Button*>(node(box, "itemBack/callectBtn"));
        // An empty name matches no expected frame, so a missing button fails the comparison
        // instead of crashing.
        return button == nullptr ? "" : button->getNormalPicture().name;
    }
    static float percent(BoxFaceBookInvite* box) {
        auto* bar = dynamic_cast<engine::LoadingBar*>(node(box, "itemBack/probar/loadingBar"));
        // -1 lies outside the bar's range of 0 to 100 and therefore never equals an expected
        // value.
        return bar == nullptr ? -1.0f : bar->getPercent();
    }
    static engine::ListView* list(BoxFaceBookInvite* box) {
        return dynamic_cast<engine::ListView*>(node(box, "itemBack/list"));
    }
    // The picture sprites a friend cell received.
    static std::vector<engine::Sprite*> pictures(engine::Node* cell) {
        std::vector<engine::Sprite*> out;
        if (cell == nullptr) return out;
        for (engine::Node* child : cell->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            // A texture without a path is how a received picture is told apart from the cell's own
            // art.
            if (sprite != nullptr && sprite->getTexture() != nullptr && sprite->getTexture()->getPath().empty()) {
                out.push_back(sprite);
            }
        }
        return out;
    }
    // Counts on the runner's shared dispatcher, so a listener left behind by a dialog that is gone
    // would still show up.
    static size_t pictureListeners() {
        return runner().getEventDispatcher().listenerCount(BoxFaceBookInvite::kPictureEvent);
    }

    LoopbackHttpServer server;
};

TEST_F(InviteTest, TierProgressShowsOnTheBoxTheBarAndTheClaimButton) {
    struct Case {
        int need, invited;
        std::string frame;
        float percent;
        std::string text;
        bool claimable;
    };
    // Invitations only grow: the cases go upwards.
    const std::vector<Case> cases = {
        {5, 0, "friend_rewardbox_off.png", 0, "0/5", false},
        {5, 3, "friend_rewardbox_off.png", 60, "3/5", false},
        {5, 5, "friend_rewardbox_on.png", 100, "5/5", true},
        {5, 7, "friend_rewardbox_on.png", 100, "7/5", true},  // the bar stops at 100
    };
    // Every round opens a new dialog for the same user, whose invitations carry over from the
    // round before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setTiers({c.need});
        setInvited(c.invited);
        BoxFaceBookInvite* box = open();
        EXPECT_EQ(boxFrame(box), c.frame);
        // 3 of 5 is 60 percent. 7 of 5 would be 140, which the bar cuts to 100 while the text
        // keeps the full 7.
        EXPECT_FLOAT_EQ(percent(box), c.percent);
        EXPECT_EQ(text(node(box, "itemBack/probar/loadingTest")), c.text);
        EXPECT_FALSE(visible(node(box, "messLayout")));

        // The box opens the preview whether or not the tier is reached; only the claim button
        // inside it depends on that.
        tap(node(box, "itemBack/callectBtn"));
        EXPECT_TRUE(visible(node(box, "messLayout")));
        EXPECT_EQ(enabled(node(box, "messLayout/mess/receiveBtn")), c.claimable);
        tap(node(box, "messLayout"));  // a tap beside the preview hides it
        EXPECT_FALSE(visible(node(box, "messLayout")));
    }
}

TEST_F(InviteTest, PreviewListsTheTierRewardsUpwards) {
    setTiers({5});
    // Replaces the single diamond reward from setTiers, so that three cells of different kinds
    // have to be laid out.
    Config::_inviteConfig[0].rewards = {reward("dm", 20), reward("vit", 10), reward("light", 2)};
    BoxFaceBookInvite* box = open();
    engine::Node* mess = node(box, "messLayout/mess");
    ASSERT_NE(mess, nullptr);
    EXPECT_EQ(mess->getContentSize(), engine::Size(245, 200));
    std::vector<std::pair<float, std::string>> cells;
    for (engine::Node* child : mess->getChildren()) {
        // The claim button is a child of the same panel, so reward cells are picked out by name.
        if (child->getName() != "rewardcell") continue;
        EXPECT_TRUE(child->isVisible());
        cells.emplace_back(child->getPosition().y, text(at(child, "rewardnum")));
    }
    // Neighbouring cells lie 55 apart, and the list's first reward has the largest y: 123, then
    // 68, then 13.
    const std::vector<std::pair<float, std::string>> expected = {{123, "X20"}, {68, "X10"}, {13, "X2"}};
    EXPECT_EQ(cells, expected);
    // All three cells share one name; the path is expected to lead to the first, which holds the
    // diamonds.
    auto* icon = dynamic_cast<engine::ImageView*>(at(mess, "rewardcell/rewardtype"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getPicture().name, Config::getItem("dm").iconStr);
}

TEST_F(InviteTest, ClaimGrantsTheTierOnceSavesItAndMovesOn) {
    setTiers({1, 3});
    Config::_inviteConfig[0].rewards = {reward("coin", 100), reward("dm", 10), reward("vit", 4)};
    // One invitation reaches the first tier (1) but not the second (3), so exactly one claim is
    // possible.
    setInvited(1);
    const int coins = user()->getCoin();
    const int dm = user()->getItemNum("dm");
    const int vit = user()->getVit();
    const int coinItems = user()->getItemNum("coin");
    const int vitItems = user()->getItemNum("vit");
    // Logging starts before the dialog opens, so the count of 1 further down also shows that
    // opening posts nothing.
    gametest::PostLog top("UpdateTopInfo");
    BoxFaceBookInvite* box = open();

    tap(node(box, "itemBack/callectBtn"));
    engine::Node* claim = node(box, "messLayout/mess/receiveBtn");
    tap(claim);
    // If this tap paid as well, the user would end up with 200 more coins instead of 100.
    tap(claim);  // a second tap finds the button disabled

    EXPECT_EQ(user()->getCoin(), coins + 100);
    EXPECT_EQ(user()->getItemNum("coin"), coinItems + 100);  // the literal extra item count
    EXPECT_EQ(user()->getItemNum("dm"), dm + 10);
    EXPECT_EQ(user()->getVit(), vit + 4);
    // Stamina is counted twice in the same way as coins: once in the balance and once among the
    // items.
    EXPECT_EQ(user()->getItemNum("vit"), vitItems + 4);
    EXPECT_EQ(user()->getInviteReward(), 1);
    EXPECT_EQ(top.count, 1);
    BoxReward* list = find<BoxReward>(box);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getParent(), box);
    EXPECT_EQ(list->getLocalZOrder(), 100);
    EXPECT_EQ(shownRewards().size(), 3u);
    // The next tier, preview hidden.
    EXPECT_EQ(text(node(box, "itemBack/probar/loadingTest")), "1/3");
    EXPECT_EQ(boxFrame(box), "friend_rewardbox_off.png");
    EXPECT_FALSE(visible(node(box, "messLayout")));

    // Saved in the same step.
    User* again = relaunch();
    EXPECT_EQ(again->getCoin(), coins + 100);
    EXPECT_EQ(again->getItemNum("dm"), dm + 10);
    EXPECT_EQ(again->getInviteReward(), 1);
}

TEST_F(InviteTest, PastTheLastTierTheTiersShowCompleteAndNothingIsClaimed) {
    setTiers({1, 2});
    setInvited(7);
    // The tiers have keys 0 and 1, so a claimed count of 2 points just past the table.
    user()->setInviteReward(2);
    const int dm = user()->getItemNum("dm");
    BoxFaceBookInvite* box = open();
    EXPECT_FALSE(box->hasTier());
    EXPECT_FLOAT_EQ(percent(box), 100);
    EXPECT_EQ(text(node(box, "itemBack/probar/loadingTest")), "7/-");
    EXPECT_FALSE(enabled(node(box, "itemBack/callectBtn")));
    EXPECT_FALSE(enabled(node(box, "messLayout/mess/receiveBtn")));

    tap(node(box, "itemBack/callectBtn"));
    EXPECT_FALSE(visible(node(box, "messLayout")));
    // Calling the handlers directly goes round the disabled button, so this shows that each
    // handler checks for a tier itself.
    box->onPreviewClick(nullptr);
    EXPECT_FALSE(visible(node(box, "messLayout")));
    box->onClaimClick(nullptr);  // even when reached some other way
    EXPECT_EQ(user()->getInviteReward(), 2);
    EXPECT_EQ(user()->getItemNum("dm"), dm);
    EXPECT_EQ(find<BoxReward>(), nullptr);
}

TEST_F(InviteTest, InvitedIdsAreRecordedWithStaminaOncePerDay) {
    setTiers({5});
    const int today = Config::getTodayTime();
    ASSERT_GT(today, 0);
    // The stored day is yesterday, which makes the first report below the first one of a new day.
    user()->setFirstInvitation(today - 1);
    const int vit = user()->getVit();
    gametest::PostLog top("UpdateTopInfo");
    BoxFaceBookInvite* box = open();

    // Both numbers are totals since the start of the test, not gains of one step, because the
    // stamina is read once before the loop.
    struct Step {
        int type;
        std::string data;
        int vitGain;
        int invited;
    };
    const std::vector<Step> steps = {
        {3, "a,b", 5, 2},   // the day's first report: one bonus for both ids
        {3, "c", 5, 3},     // same day: no bonus
        {3, "a,,c,", 5, 3},  // known ids, empty pieces skipped
        {3, "", 5, 3},      // nothing recorded, still saved and refreshed
        {5, "d", 5, 3},     // another type is not an invitation report
    };
    int posts = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.data);
        Config::onSDKInfoCB(s.type, s.data);
        // Each report of type 3 posts one update, even with empty data, so four posts are expected
        // by the end; type 5 adds none.
        if (s.type == 3) ++posts;
        EXPECT_EQ(user()->getVit(), vit + s.vitGain);
        EXPECT_EQ(user()->getFbInviteNum(), s.invited);
        EXPECT_EQ(user()->getFirstInvitation(), today);
        EXPECT_EQ(text(node(box, "itemBack/probar/loadingTest")), std::to_string(s.invited) + "/5");
        EXPECT_EQ(top.count, posts);
    }
    // The three saved ids are a, b and c; d came with the other type and was never recorded.
    EXPECT_EQ(relaunch()->getFbInviteNum(), 3);
}

TEST_F(InviteTest, WithoutAPlatformClockNoBonusIsGiven) {
    standIn_.setTime(0);
    ASSERT_EQ(Config::getTodayTime(), 0);
    // The stored day and today are both 0 here. The id is still recorded; only the stamina is
    // withheld.
    user()->setFirstInvitation(0);
    const int vit = user()->getVit();
    open();
    Config::onSDKInfoCB(3, "a");
    EXPECT_EQ(user()->getVit(), vit);
    EXPECT_EQ(user()->getFbInviteNum(), 1);
}

TEST_F(InviteTest, InviteButtonsAskThePlatformWhichReportsTheInvitedFriends) {
    // The friends are known before the dialog is created, so its list can be built with their
    // cells.
    ASSERT_NO_FATAL_FAILURE(sendFriends(2));
    setTiers({5});
    BoxFaceBookInvite* box = open();
    tap(node(box, "itemBack/inviteBtn"));
    // The platform's answer to the tap arrives within a frame and names both friends as invited.
    frames(1);
    EXPECT_EQ(user()->getFbInviteNum(), 2);
    // The last cell of the list invites too.
    engine::ListView* friends = list(box);
    ASSERT_NE(friends, nullptr);
    // Two friends and the closing invite cell make three items, so index 2 is the invite cell.
    ASSERT_EQ(friends->getItemCount(), 3u);
    tap(at(friends->getItem(2), "askBtn"));
    EXPECT_EQ(standIn_.callsTo("showSDKMess").size(), 2u);
    // A friend's own cell asks nothing.
    tap(at(friends->getItem(0), "askBtn"));
    // The total is still the two calls made by the invite button and the last cell.
    EXPECT_EQ(standIn_.callsTo("showSDKMess").size(), 2u);
}

TEST_F(InviteTest, FriendCellsReceiveTheirPicturesInTurn) {
    const std::string avatar = contentBytes("gres/pic/avatar_1.png");
    const std::string small = contentBytes("gres/error.png");
    // The two pictures differ in width, 96 and 32, so a picture placed in the wrong cell would be
    // noticed.
    server.route("/f/1.png", Reply::answer(200, avatar));
    server.route("/f/2.png", Reply::answer(200, small));
    // The body is a valid picture, so only the status can keep it from being shown.
    server.route("/f/3.png", Reply::answer(404, avatar));  // an error reply shows nothing
    ASSERT_NO_FATAL_FAILURE(sendFriends(3));
    BoxFaceBookInvite* box = show(BoxFaceBookInvite::create());

    engine::ListView* friends = list(box);
    ASSERT_NE(friends, nullptr);
    std::vector<std::string> names;
    for (size_t i = 0; i < friends->getItemCount(); ++i) names.push_back(friends->getItem(i)->getName());
    // Friend cells are numbered from 1; the invite cell at the end has the plain name.
    EXPECT_EQ(names, (std::vector<std::string>{"cell1", "cell2", "cell3", "cell"}));

    // One download every 0.1 s after the first second: at about 1.1, 1.2 and 1.3 s.
    seconds(1.05);
    EXPECT_EQ(box->getAvatarCount(), 0);
    // The checks fall at about 1.15, 1.25 and 1.35 s, half an interval after each download is due,
    // which leaves room for frame rounding.
    for (int k = 1; k <= 3; ++k) {
        seconds(0.1);
        EXPECT_EQ(box->getAvatarCount(), k);
    }
    seconds(1.0);
    // Another second brings no fourth download: the count stops at the number of friends.
    EXPECT_EQ(box->getAvatarCount(), 3);

    // The avatar count rises when a download starts, not when it ends, so the replies are awaited
    // before the cells are examined.
    ASSERT_TRUE(testsupport::frameUntil([] { return engine::HttpClient::instance().getPendingCount() == 0; }));
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(server.hits("/f/" + std::to_string(k) + ".png"), 1);
    const auto one = pictures(friends->getItemByName("cell1"));
    const auto two = pictures(friends->getItemByName("cell2"));
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(one[0]->getTexture()->getWidth(), 96);
    EXPECT_EQ(two[0]->getTexture()->getWidth(), 32);
    EXPECT_EQ(one[0]->getPosition(), at(friends->getItemByName("cell1"), "head")->getPosition());
    EXPECT_TRUE(pictures(friends->getItemByName("cell3")).empty());
    EXPECT_TRUE(pictures(friends->getItem(3)).empty());
}

TEST_F(InviteTest, WithoutFriendsOnlyTheInviteCellAndNoDownload) {
    BoxFaceBookInvite* box = show(BoxFaceBookInvite::create());
    // Long enough for the first second and about ten download turns after it, had there been any
    // friend.
    seconds(2.0);
    ASSERT_NE(list(box), nullptr);
    EXPECT_EQ(list(box)->getItemCount(), 1u);
    EXPECT_EQ(box->getAvatarCount(), 0);
    EXPECT_EQ(engine::HttpClient::instance().getPendingCount(), 0u);
}

TEST_F(InviteTest, PicturesArrivingAfterTheDialogIsGoneTouchNothing) {
    for (const char* gate : {"1", "2"}) {
        Reply late = Reply::answer(200, contentBytes("gres/pic/avatar_1.png"));
        // The server holds a gated reply until open() is called with the same name, so the test
        // decides when the picture arrives.
        late.gate = gate;
        server.route(std::string("/f/") + gate + ".png", late);
    }
    ASSERT_NO_FATAL_FAILURE(sendFriends(2));

    // Closed by its button: "stop", then removed 0.4 s later.
    BoxFaceBookInvite* box = show(BoxFaceBookInvite::create());
    // By 1.15 s only the first download, due at 1.1 s, has started; the second is due at 1.2 s.
    seconds(1.15);
    // The request must have reached the server before the dialog closes, or there would be no late
    // reply to test.
    ASSERT_TRUE(server.waitForHits("/f/1.png", 1));
    EXPECT_EQ(pictureListeners(), 1u);
    tap(node(box, "itemBack/closeBtn"));
    // The listener goes at the tap itself, while the dialog is still in the tree for its closing
    // animation.
    EXPECT_EQ(pictureListeners(), 0u);
    EXPECT_FALSE(visible(node(box, "itemBack/list")));
    seconds(0.3);
    EXPECT_NE(box->getParent(), nullptr);
    // This brings the time since the tap to 0.45 s, just past the removal at 0.4 s.
    seconds(0.15);
    EXPECT_EQ(find<BoxFaceBookInvite>(), nullptr);
    server.open("1");

    // Taken away with its screen, without closing: the listener goes with it.
    BoxFaceBookInvite* second = show(BoxFaceBookInvite::create());
    // At 1.25 s the second friend's download is under way too, and its reply is still held.
    seconds(1.25);
    ASSERT_TRUE(server.waitForHits("/f/2.png", 1));
    EXPECT_EQ(pictureListeners(), 1u);
    second->removeFromParent();
    EXPECT_EQ(pictureListeners(), 0u);
    server.open("2");

    ASSERT_TRUE(testsupport::frameUntil([] { return engine::HttpClient::instance().getPendingCount() == 0; }));
    // With both dialogs gone, these frames let anything the finished replies left queued be
    // delivered to nobody.
    frames(2);
}

TEST_F(InviteTest, TheBottomBarOpensOneInvitationAtATime) {
    BoxBottom* bar = show(BoxBottom::create(0));
    ASSERT_NE(bar, nullptr);
    tap(at(bar, "back/btn_3"));
    auto* box = dynamic_cast<BoxFaceBookInvite*>(bar->getChildByTag(BoxBottom::kSingleDialogTag));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getLocalZOrder(), 100);
    // The second request goes straight to the handler, which must find the dialog already there
    // under its tag.
    bar->btnClick(nullptr, 3);
    EXPECT_EQ(count<BoxFaceBookInvite>(bar), 1);
}

}  // namespace
