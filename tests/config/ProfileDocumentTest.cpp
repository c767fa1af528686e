/*
 * Checks the profile's way into the settings store and back. Config::saveUserData writes the
 * profile as enciphered JSON under "res" plus the slot number, and Config::getUser reads it again,
 * or reads the default file when nothing is stored. Tests place a text with storeDocument, launch
 * with getUser or relaunch, and inspect what was saved through storedDocument. A stored text that
 * cannot be read in full must be copied to "res0_bak", because the next save overwrites the
 * original.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <sqlite3.h>

#include <filesystem>

#include "ProfileTestEnv.h"
#include "config/Config.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace {

using profiletest::kNow;
using profiletest::ProfileTest;

// Compared name by name with the saved document, so spelling and order both count. A member added,
// renamed or moved in the writer needs the same change here.
const std::vector<std::string> kMemberOrder = {
    "_userID_str", "_userName",      "_userCreate",   "coin",         "task_stamp",
    "vit",         "vit_stamp",      "sign_day",      "sign_stamp",   "invite_reward",
    "FristPay",    "RoleID",         "newbie",        "limitMaxScore", "timeMaxScore",
    "DailyShowStamp", "SeverStamp",  "firstInvitation", "uuid",       "items",
    "tasks",       "stages",         "task_type_num", "signs",        "_puzzleRewardState",
    "reward_state", "dialogue_state", "roleLvs",      "timeState",    "puzzleState",
    "invite",      "weekendMatch",
};

std::vector<std::string> memberNames(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    std::vector<std::string> names;
    // Text that does not parse gives an empty list, which then fails the comparison with
    // kMemberOrder.
    if (doc.HasParseError() || !doc.IsObject()) return names;
    // RapidJSON walks the members in document order, so the list shows the order in which they
    // were written.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) names.emplace_back(it->name.GetString());
    return names;
}

// Every member away from its creation value, every map with a few entries.
void fill(User* u) {
    // Holds a two-byte and a four-byte UTF-8 character and a space, so the name tests that text
    // outside ASCII comes back unchanged.
    u->setUserName("Zo\xc3\xab \xf0\x9f\x98\x80");
    u->setUserCreate(true);
    u->setUuid("dev-42");
    u->setCoin(1234);
    u->setTaskStamp(11);
    u->setVit(37);
    u->setVitStamp(12);
    u->setSignDay(3);
    u->setSignStamp(13);
    u->setInviteReward(2);
    u->setFristPay(1);
    u->setRoleID(3);
    u->setNewbie(1);
    u->setLimitMaxScore(900);
    u->setTimeMaxScore(800);
    u->setDailyShowStamp(14);
    u->setSeverStamp(15);
    u->setFirstInvitation(19000);
    u->addItemNum("light", 2);
    u->addItemNum("dm", 150);  // beside the default file's 200
    u->addItemNum("\xc3\xa9t\xc3\xa9", 1);
    // The keys are chosen for their byte order: "Z" is 0x5A, before the small letters, and the
    // accented key starts with 0xC3, after them. The negative count has to survive as well.
    u->addItemNum("Z", -3);
    u->setTaskState(5, 1);
    // Set in the order 10, 2, -1, so that ascending numeric order in the saved text cannot come
    // from the order of insertion.
    u->setStageStar(10, 2);
    u->setStageStar(2, 3);
    u->setStageStar(-1, 1);
    u->setTaskTypeNum(1, 40);
    u->setSignState(19000, 2);
    u->setPuzzleRewardState(1, 1);
    u->setRewardState(2, 1);
    u->setDialogueState(3, 1);
    u->setRoleLv(1, 2);
    u->setTimeState(1, 4);
    u->setPuzzleState(6, 1);
    // As strings "f10" sorts before "f2", unlike the numbers in them.
    u->setFbInvite("f2", 1);
    u->setFbInvite("f10", 1);
    u->setWeekMatchScore(6, 300);
    u->setWeekMatchScore(0, 100);
}

// Compares what the document stores; getVitMax is left out because it is not saved. A new saved
// member needs a line here and a value in fill: if fill leaves it at its creation value, a member
// lost on the way would still compare equal.
void expectSameProfile(const User* a, const User* b) {
    EXPECT_EQ(a->getUserID(), b->getUserID());
    EXPECT_EQ(a->getUserName(), b->getUserName());
    EXPECT_EQ(a->getUserCreate(), b->getUserCreate());
    EXPECT_EQ(a->getUuid(), b->getUuid());
    EXPECT_EQ(a->getCoin(), b->getCoin());
    EXPECT_EQ(a->getTaskStamp(), b->getTaskStamp());
    EXPECT_EQ(a->getVit(), b->getVit());
    EXPECT_EQ(a->getVitStamp(), b->getVitStamp());
    EXPECT_EQ(a->getSignDay(), b->getSignDay());
    EXPECT_EQ(a->getSignStamp(), b->getSignStamp());
    EXPECT_EQ(a->getInviteReward(), b->getInviteReward());
    EXPECT_EQ(a->getFristPay(), b->getFristPay());
    EXPECT_EQ(a->getRoleID(), b->getRoleID());
    EXPECT_EQ(a->getNewbie(), b->getNewbie());
    EXPECT_EQ(a->getLimitMaxScore(), b->getLimitMaxScore());
    EXPECT_EQ(a->getTimeMaxScore(), b->getTimeMaxScore());
    EXPECT_EQ(a->getDailyShowStamp(), b->getDailyShowStamp());
    EXPECT_EQ(a->getSeverStamp(), b->getSeverStamp());
    EXPECT_EQ(a->getFirstInvitation(), b->getFirstInvitation());
    // Maps are compared whole, so an extra entry fails just as a lost one does.
    EXPECT_EQ(a->itemNumMap(), b->itemNumMap());
    EXPECT_EQ(a->taskStateMap(), b->taskStateMap());
    EXPECT_EQ(a->stageStarMap(), b->stageStarMap());
    EXPECT_EQ(a->taskTypeNumMap(), b->taskTypeNumMap());
    EXPECT_EQ(a->signStateMap(), b->signStateMap());
    EXPECT_EQ(a->puzzleRewardStateMap(), b->puzzleRewardStateMap());
    EXPECT_EQ(a->rewardStateMap(), b->rewardStateMap());
    EXPECT_EQ(a->dialogueStateMap(), b->dialogueStateMap());
    EXPECT_EQ(a->roleLvMap(), b->roleLvMap());
    EXPECT_EQ(a->timeStateMap(), b->timeStateMap());
    EXPECT_EQ(a->puzzleStateMap(), b->puzzleStateMap());
    EXPECT_EQ(a->fbInviteMap(), b->fbInviteMap());
    EXPECT_EQ(a->weekMatchScoreMap(), b->weekMatchScoreMap());
}

using ProfileDocumentTest = ProfileTest;

TEST_F(ProfileDocumentTest, FreshInstallReadsTheDefaultFileAndSavesEnciphered) {
    User* user = Config::getUser();
    ASSERT_NE(user, nullptr);
    // The profile is read once and then held: a second call gives the same object.
    EXPECT_EQ(Config::getUser(), user);
    EXPECT_EQ(user->getCoin(), 1000);
    EXPECT_EQ(user->getVit(), 30);
    EXPECT_EQ(user->getVitMax(), 0);  // the base table is not loaded yet
    EXPECT_EQ(user->getItemNum("dm"), 200);
    // No id and no stamp in the default file: each install makes its own.
    std::smatch m;
    // The matches in m point into this string, so it needs a variable that lives as long as they
    // do.
    std::string id = user->getUserID();
    ASSERT_TRUE(std::regex_match(id, m, std::regex("([0-9]+)_([0-9]{4})"))) << id;
    // The id is the clock's time, an underscore and a four-digit random number; both parts also
    // appear in the log line checked next.
    EXPECT_EQ(m[1].str(), std::to_string(kNow));
    EXPECT_TRUE(log.contains("time:" + std::to_string(kNow) + ", rand:" + m[2].str()));
    EXPECT_EQ(user->getSeverStamp(), static_cast<int>(kNow));

    Config::saveUserData(true);
    std::string stored = settings().getString("res0", "");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find_first_not_of(std::string(BUBBLE_PROFILE_BASE64_ALPHABET) + "?"), std::string::npos);
    EXPECT_EQ(settings().getInt("saveNo", -1), 0);

    std::string json = storedDocument();
    EXPECT_EQ(memberNames(json), kMemberOrder);
    // Written without spacing between tokens. The search covers string values too, so it suits the
    // default profile but not the one from fill, whose name contains a space.
    EXPECT_EQ(json.find_first_of(" \n\r\t"), std::string::npos) << json;
    EXPECT_NE(json.find("\"items\":[{\"id\":\"dm\",\"value\":200}]"), std::string::npos) << json;
    // The id and stamp that the default file lacks are filled in quietly, not reported as errors.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
}

TEST_F(ProfileDocumentTest, SavedProfileReadsBackTheSame) {
    User* first = Config::getUser();
    fill(first);
    // Keeps the first profile alive after Config lets go of it in relaunch, both for the
    // comparison and so that its address cannot be reused for the second.
    first->retain();
    Config::saveUserData(true);
    const std::string stored = settings().getString("res0", "");

    User* second = relaunch();
    ASSERT_NE(second, first);
    expectSameProfile(first, second);
    // Not saved: the cap comes from the base table, the level state starts anew.
    EXPECT_EQ(second->getVitMax(), 0);
    first->release();

    // Maps go out in ascending key order (strings by byte).
    std::string json = storedDocument();
    EXPECT_EQ(memberNames(json), kMemberOrder);
    EXPECT_NE(json.find("\"stages\":[{\"id\":-1,\"value\":1},{\"id\":2,\"value\":3},{\"id\":10,\"value\":2}]"),
              std::string::npos)
        << json;
    // 350 is the default file's 200 plus the 150 added in fill.
    EXPECT_NE(json.find("\"items\":[{\"id\":\"Z\",\"value\":-3},{\"id\":\"dm\",\"value\":350},{\"id\":\"light\","
                        "\"value\":2},{\"id\":\"\xc3\xa9t\xc3\xa9\",\"value\":1}]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"invite\":[{\"id\":\"f10\",\"value\":1},{\"id\":\"f2\",\"value\":1}]"), std::string::npos);

    // The cipher has no random part: the same profile gives the same text.
    Config::saveUserData(true);
    // This save was made from the profile that was read back, so equal text also shows that
    // nothing changed on the way through the reader.
    EXPECT_EQ(settings().getString("res0", ""), stored);
    Config::saveUserData(true);
    EXPECT_EQ(settings().getString("res0", ""), stored);
}

TEST_F(ProfileDocumentTest, IdMadeOnceStaysAcrossLaunches) {
    std::string id = Config::getUser()->getUserID();
    Config::saveUserData(true);
    // Moves the clock so that an id made on the second launch would differ in its time part.
    engine::Clock::setFixed(kNow + 500);
    // Cleared because making the id logs a "time:" line; one found after this would come from the
    // second launch.
    log.clear();
    EXPECT_EQ(relaunch()->getUserID(), id);
    EXPECT_FALSE(log.contains("time:"));
}

TEST_F(ProfileDocumentTest, MissingMembersTakeTheirFallbacks) {
    storeDocument("{\"coin\":5}");
    // Set directly in the table and before getUser, because the fallback for a missing "vit" is
    // looked up while the profile is read.
    Config::_baseConfig["vit_max"] = 20;
    User* user = Config::getUser();
    EXPECT_EQ(user->getCoin(), 5);
    EXPECT_EQ(user->getVit(), 20);
    EXPECT_EQ(user->getVitMax(), 20);
    EXPECT_EQ(user->getSeverStamp(), static_cast<int>(kNow));
    // The first digit of the random part is never 0 here, so the number lies in 1000 to 9999.
    EXPECT_TRUE(std::regex_match(user->getUserID(), std::regex(std::to_string(kNow) + "_[1-9][0-9]{3}")));

    // Before the tables are loaded the fallback reads 0.
    Config::_baseConfig.clear();
    EXPECT_EQ(relaunch()->getVit(), 0);
}

TEST_F(ProfileDocumentTest, ReadingRules) {
    // Each repeated or odd entry stands for one rule: item counts of the same id add up, 2 + 3 =
    // 5; a negative star count becomes 0; a lower star count does not replace a higher one read
    // before it, so stage 5 stays at 2.
    storeDocument(
        "{\"_userID_str\":\"u1\",\"SeverStamp\":99,\"vit\":4,"
        "\"items\":[{\"id\":\"f\",\"value\":2},{\"id\":\"f\",\"value\":3}],"
        "\"stages\":[{\"id\":4,\"value\":-2},{\"id\":5,\"value\":2},{\"id\":5,\"value\":1}],"
        "\"roleLvs\":[{\"id\":2,\"value\":3}]}");
    Config::_baseConfig["vit_max"] = 20;
    User* user = Config::getUser();
    EXPECT_EQ(user->getUserID(), "u1");
    EXPECT_EQ(user->getSeverStamp(), 99);
    EXPECT_EQ(user->getVit(), 4);
    EXPECT_EQ(user->getItemNum("f"), 5);
    // Shows that the entry exists, so the 0 read next is a stored value and not the answer for an
    // absent stage.
    ASSERT_EQ(user->stageStarMap().count(4), 1u);
    EXPECT_EQ(user->getStageStar(4), 0);
    EXPECT_EQ(user->getStageStar(5), 2);
    EXPECT_EQ(user->getRoleLv(2), 3);
    EXPECT_EQ(user->getVitMax(), 20);
    // A stored id is kept, so no new one is made and logged.
    EXPECT_FALSE(log.contains("time:"));
}

TEST_F(ProfileDocumentTest, WeekResetIsSavedAsZeros) {
    User* user = Config::getUser();
    user->setWeekMatchScore(2, 40);
    user->setWeekMatchScore(5, 70);
    // Sets the scores to 0 but keeps their keys, so days 2 and 5 still appear in the saved list.
    user->clearWeekMatch();
    // Asking for an unknown item must not create an entry for it; otherwise "never" would show up
    // in the saved text.
    EXPECT_EQ(user->getItemNum("never"), 0);
    Config::saveUserData(true);
    std::string json = storedDocument();
    EXPECT_NE(json.find("\"weekendMatch\":[{\"id\":2,\"value\":0},{\"id\":5,\"value\":0}]"), std::string::npos)
        << json;
    EXPECT_EQ(json.find("never"), std::string::npos);
}

TEST_F(ProfileDocumentTest, MembersOfTheWrongTypeAreSkipped) {
    // Mixes wrong types with good values in the same lists. 3000000000 is a whole number but
    // exceeds the int limit of 2147483647, so "newbie" counts as bad too.
    storeDocument(
        "{\"_userID_str\":7,\"coin\":\"12\",\"vit\":\"x\",\"RoleID\":2.5,\"_userCreate\":1,\"SeverStamp\":\"s\","
        "\"uuid\":\"ok\",\"newbie\":3000000000,"
        "\"items\":[{\"id\":\"f\",\"value\":2},{\"id\":3,\"value\":1},5,{\"id\":\"g\",\"value\":\"1\"},{\"id\":\"h\"}],"
        "\"stages\":{\"id\":1,\"value\":3},"
        "\"signs\":[{\"id\":\"1\",\"value\":1},{\"id\":2,\"value\":1}],"
        "\"invite\":[{\"id\":\"a\",\"value\":1},{\"id\":1,\"value\":1}]}");
    Config::_baseConfig["vit_max"] = 20;
    User* user = Config::getUser();
    EXPECT_EQ(user->getCoin(), 0);
    EXPECT_EQ(user->getVit(), 20);  // a bad "vit" is treated as absent
    // The creation value of the role is 1, not 0; 2.5 is not rounded.
    EXPECT_EQ(user->getRoleID(), 1);
    EXPECT_FALSE(user->getUserCreate());
    EXPECT_EQ(user->getNewbie(), 0);
    EXPECT_EQ(user->getSeverStamp(), static_cast<int>(kNow));
    EXPECT_TRUE(std::regex_match(user->getUserID(), std::regex("[0-9]+_[0-9]{4}")));
    EXPECT_EQ(user->getUuid(), "ok");
    // Only the good element is kept: the others have a numeric id, are no object, have a text
    // value or lack the value.
    EXPECT_EQ(user->itemNumMap(), (std::map<std::string, int>{{"f", 2}}));
    EXPECT_TRUE(user->stageStarMap().empty());
    EXPECT_EQ(user->signStateMap(), (std::map<int, int>{{2, 1}}));
    EXPECT_EQ(user->getFbInviteNum(), 1);
    // One line per bad member or element, and one for the copy kept aside.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 15u);
    EXPECT_TRUE(log.contains("\"coin\""));
    EXPECT_TRUE(log.contains("\"items\" element 1"));

    // What could not be read is not lost with the next save.
    const std::string stored = settings().getString("res0", "");
    EXPECT_EQ(settings().getString("res0_bak", ""), stored);
    Config::saveUserData(true);
    // The save has replaced "res0", but the copy keeps the text as it was first found.
    EXPECT_EQ(settings().getString("res0_bak", ""), stored);
}

TEST_F(ProfileDocumentTest, AProfileThatReadsBackWholeMakesNoCopy) {
    storeDocument("{\"coin\":5,\"items\":[{\"id\":\"f\",\"value\":2}]}");
    EXPECT_EQ(Config::getUser()->getCoin(), 5);
    // Members that are merely absent do not count as unreadable, so a short document makes no
    // copy.
    EXPECT_FALSE(settings().has("res0_bak"));
}

// Nested far beyond any stack: read as unreadable, kept aside, and the game starts.
TEST_F(ProfileDocumentTest, ADeeplyNestedStoredTextIsAnErrorNotACrash) {
    // Arrays and objects are nested separately, because a parser handles them on different paths.
    for (const std::string& unit : {std::string("["), std::string("{\"a\":")}) {
        SCOPED_TRACE(unit);
        std::string deep;
        deep.reserve(unit.size() * 300000);
        for (int i = 0; i < 300000; ++i) deep += unit;
        // Enciphered with the valid key, so the text passes deciphering and the depth is met by
        // the JSON parser.
        const std::string stored = Config::xxtea_encrypt(deep, Config::_saveKey);
        settings().setString("res0", stored);
        // Removes the copy of the round before, so the one checked below belongs to this text.
        settings().remove("res0_bak");
        User* user = relaunch();
        EXPECT_EQ(user->getCoin(), 0);
        EXPECT_EQ(settings().getString("res0_bak", ""), stored);
    }
}

// An edited or foreign store keeps the profile text under another type: it is read, and kept aside.
TEST_F(ProfileDocumentTest, AProfileTextStoredUnderAnotherTypeIsReadAndKeptAside) {
    storeDocument("{\"coin\":77}");
    const std::string stored = settings().getString("res0", "");
    // Drops the held profile, so that the next getUser has to read the store.
    Config::destroyUser();
    const std::string db = settings().getPath();
    // Closed before the file is edited through a second connection and opened again afterwards, so
    // the settings are read from the changed file.
    settings().close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE settings SET type = 1, value = CAST(value AS TEXT) WHERE key = 'res0'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // open takes the folder, while getPath gives the file in it.
    ASSERT_TRUE(settings().open(std::filesystem::path(db).parent_path().string()));

    EXPECT_EQ(Config::getUser()->getCoin(), 77);
    EXPECT_EQ(settings().getString("res0_bak", ""), stored);
    Config::saveUserData(true);
    Config::destroyUser();
    // After a save the profile reads back in the normal way, so the odd type does no lasting harm.
    EXPECT_EQ(Config::getUser()->getCoin(), 77);
}

TEST_F(ProfileDocumentTest, UnreadableStoredTextIsKeptAsideAndTheProfileStartsAnew) {
    std::string otherKey = Config::xxtea_encrypt("{\"coin\":9}", "another-key-0000");
    // The cases stop at different steps: the last two decipher with the right key, but one lacks
    // its closing brace and the other has an array as its root.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"damaged text", "MBX07l1i/3WgIPOnoVJ9v5DSs84reQRLfFKj"},
        {"another key", otherKey},
        {"not JSON", Config::xxtea_encrypt("{\"coin\":9", Config::_saveKey)},
        {"not an object", Config::xxtea_encrypt("[{\"coin\":9}]", Config::_saveKey)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Each round starts without a copy and with an empty log, so the checks cannot be met by
        // the case before.
        settings().remove("res0_bak");
        settings().setString("res0", c.second);
        log.clear();
        User* user = relaunch();
        EXPECT_EQ(user->getCoin(), 0);
        EXPECT_EQ(user->getVit(), 1);
        EXPECT_EQ(user->getVitMax(), 5);
        // The profile is left at its creation values: no id is made and "vit" takes no fallback,
        // unlike a document that reads but lacks these members.
        EXPECT_EQ(user->getUserID(), "");
        EXPECT_EQ(settings().getString("res0_bak", ""), c.second);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "res0_bak"));

        // The next save makes the creation values permanent; the copy stays.
        Config::saveUserData(true);
        EXPECT_NE(settings().getString("res0", ""), c.second);
        EXPECT_EQ(memberNames(storedDocument()), kMemberOrder);
        EXPECT_EQ(settings().getString("res0_bak", ""), c.second);
    }
}

TEST_F(ProfileDocumentTest, MissingDefaultFileLeavesCreationValues) {
    // Points the file layer at the data folder, where the default profile is not found; nothing is
    // stored either, so both sources fail.
    engine::FileLayer::instance().setRoot(dataDir());
    User* user = Config::getUser();
    EXPECT_EQ(user->getCoin(), 0);
    EXPECT_EQ(user->getUserID(), "");
    // There was no stored text, so there is nothing to keep aside.
    EXPECT_FALSE(settings().has("res0_bak"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "default profile"));
}

TEST_F(ProfileDocumentTest, ChangedSlotReplacesTheProfile) {
    storeDocument("{\"_userID_str\":\"zero\",\"coin\":10}", 0);
    storeDocument("{\"_userID_str\":\"one\",\"coin\":11}", 1);
    User* zero = Config::getUser();
    EXPECT_EQ(zero->getUserID(), "zero");
    // Changing the slot number is enough: the next getUser sees that the held profile belongs to
    // another slot and reads slot 1. The pointer to the old profile is not used after that.
    Config::_saveNo = 1;
    User* one = Config::getUser();
    EXPECT_EQ(one->getSaveNo(), 1);
    EXPECT_EQ(one->getUserID(), "one");
    one->setCoin(12);
    Config::saveUserData(true);
    EXPECT_EQ(settings().getInt("saveNo", -1), 1);
    EXPECT_NE(storedDocument(1).find("\"coin\":12"), std::string::npos);
    // The save went to slot 1 alone; slot 0 still has its 10 coins.
    EXPECT_NE(storedDocument(0).find("\"coin\":10"), std::string::npos);
}

TEST_F(ProfileDocumentTest, DestroyUserReleasesTheHeldProfile) {
    Config::destroyUser();  // nothing held: nothing happens
    User* user = Config::getUser();
    user->retain();
    // Carries out releases still waiting in the pool, so the count is exact: one reference held by
    // Config and one by this test.
    engine::AutoreleasePool::drain();
    EXPECT_EQ(user->getReferenceCount(), 2u);
    Config::destroyUser();
    EXPECT_EQ(Config::_pUser, nullptr);
    // destroyUser gives up only Config's reference; the object lives on until the test releases
    // its own.
    EXPECT_EQ(user->getReferenceCount(), 1u);
    user->release();
}

}  // namespace
