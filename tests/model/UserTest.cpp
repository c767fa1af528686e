/*
 * Checks the player profile: its starting values, the rules of its stored maps, its one-second
 * tick and its reactions to payment and friend messages. Most tests work on the profile that the
 * fixture holds through Config, while those about rules or lifetime create further ones that
 * belong to the autorelease pool. Messages enter through Config's SDK callbacks or straight
 * through the notification centre, and the effects are read back from the profile, the settings
 * and the captured log. Tables of cases cover the rules, with state reset between cases so that
 * one cannot hide a failure in the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProfileTestEnv.h"
#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/SceneRunner.h"
#include "engine/Scheduler.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace {

using profiletest::ProfileTest;

// A profile held for the test, as Config holds it.
class UserTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        user = User::create(0);
        ASSERT_NE(user, nullptr);
        // create() hands the profile to the autorelease pool, so without this reference the drains
        // in the tests below would destroy it.
        user->retain();
        Config::_pUser = user;  // the payment handler saves through Config
    }
    User* user = nullptr;
};

TEST_F(UserTest, NewProfileHoldsItsCreationValues) {
    User* other = User::create(3);
    ASSERT_NE(other, nullptr);
    // The caller gets no reference of its own: a profile that is not retained lasts until the next
    // drain.
    EXPECT_TRUE(engine::AutoreleasePool::contains(other));
    EXPECT_EQ(other->getSaveNo(), 3);

    EXPECT_EQ(user->getCoin(), 0);
    EXPECT_EQ(user->getVit(), 1);
    EXPECT_EQ(user->getVitMax(), 5);
    EXPECT_EQ(user->getRoleID(), 1);
    EXPECT_EQ(user->getCurStage(), 1);
    EXPECT_EQ(user->getTimeID(), 1);
    EXPECT_EQ(user->getSeverStamp(), 0);
    EXPECT_EQ(user->getFristPay(), 0);
    EXPECT_EQ(user->getUserID(), "");
    EXPECT_FALSE(user->getUserCreate());
    EXPECT_DOUBLE_EQ(user->getServerClock(), 0.0);

    // Keys that were never stored read as 0 in each of these getters, and the empty maps below
    // show that asking does not create the entry.
    EXPECT_EQ(user->getItemNum("dm"), 0);
    EXPECT_EQ(user->getStageStar(1), 0);
    EXPECT_EQ(user->getWeekAllScore(), 0);
    EXPECT_EQ(user->getFbInviteNum(), 0);
    EXPECT_EQ(user->getFaceBookFriendNum(), 0);
    // Reads insert nothing.
    EXPECT_TRUE(user->itemNumMap().empty());
    EXPECT_TRUE(user->stageStarMap().empty());
    EXPECT_TRUE(user->weekMatchScoreMap().empty());
}

// Each case applies act to a fresh profile and then lets check read the result, so the order of
// the table does not matter.
TEST_F(UserTest, MapRules) {
    struct Case {
        const char* name;
        std::function<void(User*)> act;
        std::function<void(User*)> check;
    };
    const std::vector<Case> cases = {
        {"stars keep the best", [](User* u) { u->setStageStar(7, 3); u->setStageStar(7, 1); },
         [](User* u) { EXPECT_EQ(u->getStageStar(7), 3); }},
        {"negative stars store 0",
         [](User* u) { u->setStageStar(8, -1); },
         [](User* u) {
             // getStageStar would give 0 for a missing stage too, so the entry itself is looked
             // for. It also guards the at() below, which throws on an absent key.
             ASSERT_EQ(u->stageStarMap().count(8), 1u);
             EXPECT_EQ(u->stageStarMap().at(8), 0);
         }},
        {"stars above 3 are kept", [](User* u) { u->setStageStar(9, 5); },
         [](User* u) { EXPECT_EQ(u->getStageStar(9), 5); }},
        {"items go below zero", [](User* u) { u->addItemNum("dm", -10); },
         [](User* u) { EXPECT_EQ(u->getItemNum("dm"), -10); }},
        {"items add up", [](User* u) { u->addItemNum("f", 2); u->addItemNum("f", 3); },
         [](User* u) { EXPECT_EQ(u->getItemNum("f"), 5); }},
        {"task counters add from 0", [](User* u) { u->addTaskTypeNum(2, 4); u->addTaskTypeNum(2, 3); },
         [](User* u) { EXPECT_EQ(u->getTaskTypeNum(2), 7); }},
        {"week scores sum, clear keeps the days",
         [](User* u) {
             u->addWeekMatchScore(1, 100);
             u->addWeekMatchScore(1, 50);
             u->setWeekMatchScore(4, 30);
             // Day 1 adds up to 150 and day 4 holds 30, which makes 180.
             EXPECT_EQ(u->getWeekAllScore(), 180);
             u->clearWeekMatch();
         },
         [](User* u) {
             EXPECT_EQ(u->getWeekAllScore(), 0);
             EXPECT_EQ(u->getWeekMatchScore(1), 0);
             EXPECT_EQ(u->getWeekMatchScore(4), 0);
             // Clearing sets the scores of days 1 and 4 to 0 but keeps both entries.
             EXPECT_EQ(u->weekMatchScoreMap().size(), 2u);
         }},
        {"invites count friend ids",
         [](User* u) { u->setFbInvite("a", 1); u->setFbInvite("b", 1); u->setFbInvite("a", 0); },
         [](User* u) { EXPECT_EQ(u->getFbInviteNum(), 2); }},
        {"role 2 recomputes the cap",
         [](User* u) {
             // Set before the role level changes, because the cap is worked out at that moment;
             // the profile was created with a cap of 5.
             Config::_baseConfig["vit_max"] = 20;
             u->setRoleLv(2, 4);
         },
         [](User* u) {
             EXPECT_EQ(u->getRoleLv(2), 4);
             EXPECT_EQ(u->getVitMax(), 20);
         }},
        {"other roles leave the cap",
         [](User* u) {
             // The same configured value as in the case before, so the cap staying at 5 is due to
             // the role and not to a missing setting.
             Config::_baseConfig["vit_max"] = 20;
             u->setRoleLv(1, 4);
         },
         [](User* u) { EXPECT_EQ(u->getVitMax(), 5); }},
        {"stamina has no cap and no floor",
         [](User* u) {
             EXPECT_EQ(u->setVit(3), 3);
             // Both calls return the new amount: 3 + 10 gives 13, well above the cap of 5.
             EXPECT_EQ(u->addVit(10), 13);
         },
         [](User* u) {
             EXPECT_EQ(u->getVit(), 13);
             // 13 - 20 gives -7: the amount is not stopped at zero.
             EXPECT_EQ(u->addVit(-20), -7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the "vit_max" of 20 that some cases set, which would otherwise carry over into
        // later ones.
        Config::_baseConfig.clear();
        User* u = User::create(0);
        c.act(u);
        c.check(u);
    }
}

TEST_F(UserTest, TickCountsSecondsAndIgnoresLongGaps) {
    struct Case {
        std::vector<float> ticks;
        // Must be as long as ticks, since both are read with the same index.
        std::vector<int> stamps;  // severStamp after each tick
    };
    const std::vector<Case> cases = {
        {{1.0f, 1.0f, 1.0f}, {1, 2, 3}},
        {{2.5f}, {0}},
        {{0.6f, 0.6f, 0.6f, 0.6f}, {0, 1, 1, 2}},
        {{2.0f, 3.0f, 1.0f}, {2, 2, 3}},
    };
    for (const Case& c : cases) {
        User* u = User::create(0);
        u->setSeverStamp(0);
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            u->onUpdate(c.ticks[i]);
            EXPECT_EQ(u->getSeverStamp(), c.stamps[i]) << "tick " << i << " of case starting " << c.ticks[0];
        }
    }
    User* u = User::create(0);
    // A dropped gap leaves the server clock untouched as well, not just the stamp.
    u->onUpdate(2.5f);
    EXPECT_DOUBLE_EQ(u->getServerClock(), 0.0);
}

TEST_F(UserTest, TickRunsEverySecondUntilTheProfileGoes) {
    auto& runner = engine::SceneRunner::instance();
    auto& scheduler = runner.getScheduler();
    // The timer is found by key and target together, so each profile has its own under the same
    // key.
    EXPECT_TRUE(scheduler.isScheduled(User::kTickKey, user));
    user->setSeverStamp(1700000000);  // a loaded value is overwritten by the first tick
    // 40 steps of 0.025 s make one second, hence one tick; the 80 steps further down make two
    // more.
    for (int i = 0; i < 40; ++i) runner.step(0.025);
    // The tick writes its own count and does not add to the loaded value, so the stamp is 1 and
    // not 1700000001.
    EXPECT_EQ(user->getSeverStamp(), 1);
    for (int i = 0; i < 80; ++i) runner.step(0.025);
    EXPECT_EQ(user->getSeverStamp(), 3);

    User* other = User::create(1);
    other->retain();
    EXPECT_TRUE(scheduler.isScheduled(User::kTickKey, other));
    // Undoes the retain above; the pool still holds the creation reference, so the profile goes
    // only with the drain on the next line.
    other->release();
    engine::AutoreleasePool::drain();
    EXPECT_FALSE(scheduler.isScheduled(User::kTickKey, other));
    runner.step(1.0);  // the gone profile's timer does not fire
    // The fixture's profile was retained and survives the drain, so this one-second step takes it
    // from 3 to 4.
    EXPECT_EQ(user->getSeverStamp(), 4);
}

TEST_F(UserTest, ObserversComeAndGoWithTheProfile) {
    auto& center = engine::NotificationCenter::instance();
    // Counts are compared with a baseline because the fixture's own profile is already observing
    // both names.
    int pay = center.observerCount("E_SDK_PAY_CB");
    int info = center.observerCount("E_SDK_INFO_CB");
    User* other = User::create(0);
    EXPECT_EQ(center.observerCount("E_SDK_PAY_CB"), pay + 1);
    EXPECT_EQ(center.observerCount("E_SDK_INFO_CB"), info + 1);
    // Nobody retained the second profile, so the drain destroys it and its observers must go too.
    // Do not use the pointer after this line.
    engine::AutoreleasePool::drain();
    (void)other;
    EXPECT_EQ(center.observerCount("E_SDK_PAY_CB"), pay);
    EXPECT_EQ(center.observerCount("E_SDK_INFO_CB"), info);
}

// Status 0 changes nothing. Statuses 1 and 2 set the mark and save the profile, 3 and -1 set the
// mark without saving, and a payment after the first one saves again.
TEST_F(UserTest, PaymentResultMarksTheFirstPurchaseAndSaves) {
    struct Case {
        int fristPayBefore;
        int status;
        int fristPayAfter;
        bool saved;
    };
    const std::vector<Case> cases = {
        {0, 1, 1, true}, {0, 0, 0, false}, {0, 2, 1, true}, {0, 3, 1, false}, {0, -1, 1, false}, {1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", fristPay " + std::to_string(c.fristPayBefore));
        // Removes what an earlier case saved, so that finding the key afterwards proves this case
        // wrote it.
        settings().remove("res0");
        user->setFristPay(c.fristPayBefore);
        // An amount that is easy to recognise: it must turn up in the saved document, which shows
        // that the current state was written, and it must be unchanged at the end.
        user->setCoin(77);
        Config::onSdkPayCB(c.status, 4);
        // Read straight after the callback, so the notification has to be handled before
        // onSdkPayCB returns.
        EXPECT_EQ(user->getFristPay(), c.fristPayAfter);
        EXPECT_EQ(settings().has("res0"), c.saved);
        if (c.saved) {
            EXPECT_NE(storedDocument().find("\"coin\":77"), std::string::npos);
        }
        // The profile grants nothing itself.
        EXPECT_EQ(user->getCoin(), 77);
    }
}

TEST_F(UserTest, ForeignPayloadsAreLoggedAndIgnored) {
    // Posted directly to the centre because Config's callbacks would wrap the values in the proper
    // payload types. One post carries the wrong class and the other carries nothing.
    engine::NotificationCenter::instance().post("E_SDK_PAY_CB", engine::Integer::create(1));
    engine::NotificationCenter::instance().post("E_SDK_INFO_CB", nullptr);
    EXPECT_EQ(user->getFristPay(), 0);
    EXPECT_FALSE(settings().has("res0"));
    // One error for each of the two posts, so neither was dropped silently.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 2u);
}

TEST_F(UserTest, FriendMessagesAppendAndClear) {
    auto friendJson = [](const std::string& id) {
        return "{\"id\":\"" + id + "\",\"name\":\"N\\u00e9 " + id +
               "\",\"picture\":{\"data\":{\"url\":\"http://127.0.0.1/" + id + ".png\"}}}";
    };
    Config::onSDKInfoCB(kInfoFriend, friendJson("a"));
    Config::onSDKInfoCB(kInfoFriend, friendJson("b"));
    Config::onSDKInfoCB(kInfoFriend, friendJson("c"));
    ASSERT_EQ(user->getFaceBookFriendNum(), 3);
    // Friends keep the order in which they arrived, counted from 0, so index 1 is the second
    // message.
    oFaceBookFriendInfo b = user->getFaceBookFriendInfo(1);
    EXPECT_EQ(b.id, "b");
    EXPECT_EQ(b.name, "N\xc3\xa9 b");
    EXPECT_EQ(b.url, "http://127.0.0.1/b.png");
    // An index past the end gives a record of empty strings, and the count checked next shows that
    // the list did not grow.
    oFaceBookFriendInfo none = user->getFaceBookFriendInfo(5);
    EXPECT_EQ(none.id + none.name + none.url, "");
    EXPECT_EQ(user->getFaceBookFriendNum(), 3);

    Config::onSDKInfoCB(kInfoInvited, "a,b");  // the invitation dialog's, not the profile's
    EXPECT_EQ(user->getFaceBookFriendNum(), 3);

    Config::onSDKInfoCB(kInfoFriendsClear, "");
    EXPECT_EQ(user->getFaceBookFriendNum(), 0);
    // After a clear the list fills again from index 0.
    Config::onSDKInfoCB(kInfoFriend, friendJson("d"));
    ASSERT_EQ(user->getFaceBookFriendNum(), 1);
    EXPECT_EQ(user->getFaceBookFriendInfo(0).id, "d");
    // Also covers the invitation message above: the profile passes over it without logging an
    // error.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
}

TEST_F(UserTest, MalformedFriendMessagesAddNobody) {
    // Each message breaks one requirement: no text, no JSON, a root that is not an object, an id
    // that is missing or a number, a missing name, and a picture, data or url that is absent or of
    // the wrong type.
    const std::vector<std::string> messages = {
        "",
        "not json",
        "[\"a\"]",
        "{\"name\":\"n\",\"picture\":{\"data\":{\"url\":\"u\"}}}",
        "{\"id\":5,\"name\":\"n\",\"picture\":{\"data\":{\"url\":\"u\"}}}",
        "{\"id\":\"a\",\"picture\":{\"data\":{\"url\":\"u\"}}}",
        "{\"id\":\"a\",\"name\":\"n\"}",
        "{\"id\":\"a\",\"name\":\"n\",\"picture\":\"u\"}",
        "{\"id\":\"a\",\"name\":\"n\",\"picture\":{\"data\":[]}}",
        "{\"id\":\"a\",\"name\":\"n\",\"picture\":{\"data\":{\"url\":null}}}",
    };
    for (const std::string& m : messages) {
        SCOPED_TRACE(m);
        // Without this, the error logged for an earlier message would satisfy the last check for
        // the ones that follow.
        log.clear();
        Config::onSDKInfoCB(kInfoFriend, m);
        EXPECT_EQ(user->getFaceBookFriendNum(), 0);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "friend message ignored"));
    }
}

}  // namespace
