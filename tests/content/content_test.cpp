// The sample content loaded through the game's own loading sequence, and
// checked against what the game needs of it: complete tables, known items
// and bubble kinds, levels that can be played and chapters that reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "ContentChecks.h"
#include "config/Config.h"
#include "config/ConfigJson.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace {

using contenttest::joined;

// BaseTableHoldsEveryTuningKey looks these names up one by one in Config::_baseConfig. The lookup
// is by exact string, so each spelling here must be the table's own. A table key that is not
// listed goes unnoticed, so a new tuning key is guarded only once it is added here.
const char* const kBaseKeys[] = {
    "vit_max", "vit_cd", "vit_cd_num", "world_gracity_y", "bubble_radius", "coloumn_max",
    "bubble_change_time", "bubble_score_base", "frog_fz_interval", "warning_lines", "warning_time",
    "warning_step", "warning_time_time", "bubble_hit_around", "limit_lines", "speed_back_down",
    "speed_back_down_fast", "box_score_0", "box_score_1", "box_score_2", "box_score_3", "box_score_4",
    "box_power_0", "box_power_1", "box_power_2", "box_power_3", "box_power_4", "bubble_clear_sub_time",
    "bubble_hit_init_dis", "bubble_hit_sub_dis", "bubble_drop_rest", "bubble_drop_linear", "bubble_drop_x",
    "bubble_drop_y", "bubble_coin", "func_bomb_around", "func_bomb_around1", "bubble_limit_clear_sub_time",
    "over_frop_angle", "over_frop_speed_min", "over_frop_speed_max", "over_frop_time", "over_shoot_num_per",
    "over_shoot_time", "over_shoot_angle", "over_shoot_speed_min", "over_shoot_speed_max",
    "over_shoot_clear_min", "over_shoot_clear_max", "over_shoot_score_0", "over_shoot_score_1",
    "over_shoot_score_2", "over_shoot_score_3", "over_shoot_score_4", "revive_time", "revive_step"};

// Kinds of JSON value a table key holds.
enum Kind { kStr, kInt, kArr, kObj };

// Expected shape of one table file: the keys each top-level element must have and, where the
// elements nest a list, the keys of that list's entries. The check runs one way: members of the
// file that are not named here raise no fault.
struct Format {
    const char* file;
    std::vector<std::pair<const char*, Kind>> keys;
    // The keys of the entries of "arry", when the elements have one.
    std::vector<std::pair<const char*, Kind>> arry;
};

// Built on the first call and kept in a function-local static, so the returned reference stays
// valid for the whole run. An empty third list switches off the nested pass in
// TablesKeepTheKeyContract. A table with nested entries must also name "arry" as kArr in its
// second list, because that is where a missing or mistyped list gets reported.
const std::vector<Format>& formats() {
    static const std::vector<Format> all = {
        {"base_config.dat", {{"id_str", kStr}, {"value", kInt}}, {}},
        {"revive_config.dat", {{"id", kInt}, {"diamond", kInt}}, {}},
        {"item_config.dat",
         {{"id_str", kStr}, {"des_str", kStr}, {"name_str", kStr}, {"name1_str", kStr}, {"icon_str", kStr},
          {"func", kInt}, {"value", kInt}},
         {}},
        {"achieve.dat",
         {{"id", kInt}, {"arry", kArr}},
         {{"need_type", kInt}, {"level", kInt}, {"icon_str", kStr}, {"des_str", kStr}, {"num", kInt},
          {"rewards_json", kArr}}},
        {"week.dat", {{"id", kInt}, {"arry", kArr}}, {{"level", kInt}, {"score", kInt}, {"rewards_json", kArr}}},
        {"role_enhance.dat",
         {{"arry", kArr}},
         {{"lv", kInt}, {"enchange", kInt}, {"active_value", kInt}, {"icon_str", kStr}, {"rate", kInt}}},
        {"task_config.dat",
         {{"id", kInt}, {"des_str", kStr}, {"icon_str", kStr}, {"num", kInt}, {"need_type", kInt},
          {"rewards_json", kArr}},
         {}},
        {"fbinvite_config.dat", {{"num", kInt}, {"rewards_json", kArr}}, {}},
        {"bubble_config.dat",
         {{"id_str", kStr}, {"icon_str", kStr}, {"name_str", kStr}, {"ui_str", kStr}, {"fz_str", kStr},
          {"bomb_str", kStr}, {"bomb_sound_str", kStr}, {"tw_str", kStr}, {"type", kInt}, {"speed", kInt},
          {"score", kInt}, {"own", kInt}, {"hit", kInt}, {"func", kInt}, {"drop", kInt}, {"track", kInt}},
         {}},
        {"daily_config.dat", {{"id", kInt}, {"icon_str", kStr}, {"rewards_json", kArr}}, {}},
        {"start_item_config.dat", {{"type", kInt}, {"item_json", kArr}}, {}},
        {"shop_config.dat",
         {{"id_str", kStr}, {"type", kInt}, {"pay_index", kInt}, {"sort", kInt}, {"pay_price", kInt},
          {"pay_type", kInt}, {"icon_str", kStr}, {"des_str", kStr}, {"name_str", kStr}, {"goods_json", kArr}},
         {}},
        {"newbie_config.dat",
         {{"id", kInt}, {"angle", kInt}, {"mess_str", kStr}, {"pos_ints", kArr}, {"size_ints", kArr}},
         {}},
        {"time_config.dat",
         {{"id", kInt}, {"time", kInt}, {"score", kInt}, {"bubble", kInt}, {"line", kInt}, {"drop", kInt},
          {"bg_str", kStr}, {"goods_json", kObj}},
         {}},
        {"chapter_reward_config.dat",
         {{"id", kInt}, {"arry", kArr}},
         {{"need_star", kInt}, {"stages_ints", kArr}, {"reward_json", kArr}}},
        {"chapter_config.dat",
         {{"id", kInt}, {"collect", kInt}, {"drop", kInt}, {"star", kInt}, {"need_chapters", kInt},
          {"bg_str", kStr}, {"ui_str", kStr}, {"music_str", kStr}, {"dialog_str", kStr}, {"stages_ints", kArr},
          {"rewards_ints", kArr}},
         {}},
    };
    return all;
}

// kInt follows RapidJSON's IsInt, which holds only for numbers written as integers that fit a
// signed 32-bit int: 5 passes, while 5.0 and 3000000000 do not.
bool hasKind(const rapidjson::Value& v, Kind kind) {
    switch (kind) {
        case kStr:
            return v.IsString();
        case kInt:
            return v.IsInt();
        case kArr:
            return v.IsArray();
        case kObj:
            return v.IsObject();
    }
    // Reached only by a value outside the four enumerators, so that every path returns something.
    return false;
}

// Faults of one element against a key list ("<key> missing" / "<key> of another type").
void checkKeys(const rapidjson::Value& obj, const std::vector<std::pair<const char*, Kind>>& keys,
               const std::string& where, std::vector<std::string>& faults) {
    // FindMember may only be called on an object, so anything else has to stop here. The element
    // then gives one fault instead of one for each key.
    if (!obj.IsObject()) {
        faults.push_back(where + ": not an object");
        return;
    }
    for (const auto& key : keys) {
        // The iterator must be compared with MemberEnd() before its value is read. The two
        // branches exclude each other, so a key gives at most one fault: absent or of the wrong
        // kind.
        auto it = obj.FindMember(key.first);
        if (it == obj.MemberEnd()) {
            faults.push_back(where + ": no \"" + key.first + "\"");
        } else if (!hasKind(it->value, key.second)) {
            faults.push_back(where + ": \"" + key.first + "\" of another JSON type");
        }
    }
}

// The size test runs first, so an empty id never reaches id[0]. "3" is a base colour; "6", "12"
// and "" are not.
bool isBase(const std::string& id) { return id.size() == 1 && id[0] >= '1' && id[0] <= '5'; }

// Neighbour cells of the hexagonal board (odd rows shifted right).
std::vector<std::pair<int, int>> around(int row, int col, int columns) {
    // Column of the left one of the two cells touched in the row above and in the row below; the
    // right one is e + 1. For (1, 3) e is 3, giving columns 3 and 4 in rows 0 and 2; for (2, 3) e
    // is 2, giving columns 2 and 3 in rows 1 and 3. The relation must stay symmetric, or the flood
    // in LevelsCanBePlayed would depend on its direction.
    const int e = (row % 2 == 1) ? col : col - 1;
    const std::pair<int, int> cand[] = {{row - 1, e}, {row, col - 1}, {row + 1, e},
                                        {row + 1, e + 1}, {row, col + 1}, {row - 1, e + 1}};
    std::vector<std::pair<int, int>> out;
    for (const auto& c : cand) {
        // Rows above the board and columns beyond either edge are dropped here. There is no lower
        // row limit, because the function does not know the board's height; the caller discards
        // such cells when it finds nothing at them in its own map.
        if (c.first >= 0 && c.second >= 0 && c.second < columns) out.push_back(c);
    }
    return out;
}

// Every reward list of every table, named for the failure messages.
std::vector<std::pair<std::string, std::vector<stRewardInfo>>> allRewardLists() {
    // Flattens tables of different nesting into one list of label and rewards, so that
    // ItemsAndRewardsAreKnown can apply the same rules to all of them. The entries are copies. The
    // label carries the table's keys, such as "achievement 2/1", since it is all a failure message
    // has to locate the entry.
    std::vector<std::pair<std::string, std::vector<stRewardInfo>>> out;
    for (const auto& a : Config::_achieveConfig)
        for (const auto& l : a.second)
            out.emplace_back("achievement " + std::to_string(a.first) + "/" + std::to_string(l.first),
                             l.second.rewards);
    for (const auto& w : Config::_weekConfig)
        for (const auto& l : w.second)
            out.emplace_back("week tier " + std::to_string(w.first) + "/" + std::to_string(l.first), l.second.rewards);
    for (const auto& t : Config::_taskConfig) out.emplace_back("task " + std::to_string(t.first), t.second.rewards);
    for (const auto& i : Config::_inviteConfig)
        out.emplace_back("invitation tier " + std::to_string(i.first), i.second.rewards);
    for (const auto& d : Config::_dailyConfig) out.emplace_back("sign-in day " + std::to_string(d.first), d.second.rewards);
    for (const auto& s : Config::_startItemConfig)
        out.emplace_back("start items " + std::to_string(s.first), s.second.items);
    for (const auto& g : Config::_goodsConfig) out.emplace_back("goods " + g.first, g.second.goods);
    // A timed match holds a single reward rather than a list, so it is wrapped in a one-element
    // vector to fit the common form.
    for (const auto& t : Config::_timeConfig)
        out.emplace_back("timed match " + std::to_string(t.first), std::vector<stRewardInfo>{t.second.reward});
    // The tiers of a chapter share one label, as only the chapter number goes into it; a fault
    // here names the chapter but not the tier.
    for (const auto& c : Config::_chaptersRewardConfig)
        for (const auto& tier : c.second)
            out.emplace_back("chapter reward " + std::to_string(c.first), tier.rewards);
    return out;
}

// Loads the whole pack once per test program: a fresh install's launch.
class ContentTest : public contenttest::ContentSuite {
protected:
    // GoogleTest calls this once before the suite's first test, so the tests below share one
    // loaded Config. They must not alter it: even operator[] with a missing key would add an
    // entry, which is why a count is asserted before such lookups.
    static void SetUpTestSuite() { openContent(false); }
};

TEST_F(ContentTest, LoadsWithoutAnError) { EXPECT_TRUE(loadErrors.empty()) << joined(loadErrors); }

// Reads the raw JSON again instead of the loaded maps, because a zero or an empty string in a
// loaded record cannot tell whether its key was absent from the file.
TEST_F(ContentTest, TablesKeepTheKeyContract) {
    std::vector<std::string> faults;
    for (const Format& format : formats()) {
        const std::string file = std::string("gres/dat/") + format.file;
        rapidjson::Document doc = configjson::openDocument(file);
        // A table that cannot be walked gives one fault and is skipped, so the remaining tables
        // are still checked in the same run.
        if (doc.HasParseError() || !doc.IsArray() || doc.Empty()) {
            faults.push_back(file + ": not a non-empty array");
            continue;
        }
        for (rapidjson::SizeType i = 0; i < doc.Size(); ++i) {
            const std::string where = file + "[" + std::to_string(i) + "]";
            checkKeys(doc[i], format.keys, where, faults);
            // The order of these tests matters: HasMember needs an object, and operator[] needs a
            // member that exists. A missing or mistyped "arry" is passed over without a fault here
            // because checkKeys has just reported it.
            if (format.arry.empty() || !doc[i].IsObject() || !doc[i].HasMember("arry") || !doc[i]["arry"].IsArray())
                continue;
            const rapidjson::Value& arry = doc[i]["arry"];
            // The loop below would run zero times over an empty list and find nothing wrong, so
            // emptiness needs its own fault.
            if (arry.Empty()) faults.push_back(where + ": empty \"arry\"");
            for (rapidjson::SizeType j = 0; j < arry.Size(); ++j)
                checkKeys(arry[j], format.arry, where + ".arry[" + std::to_string(j) + "]", faults);
        }
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// Looks at the maps the loader filled rather than at the files, so it also catches a table whose
// JSON is well formed but whose rows never reached Config.
TEST_F(ContentTest, EveryTableIsFilled) {
    EXPECT_FALSE(Config::_baseConfig.empty());
    EXPECT_FALSE(Config::_reviveConfig.empty());
    EXPECT_FALSE(Config::_itemConfig.empty());
    EXPECT_FALSE(Config::_achieveConfig.empty());
    EXPECT_FALSE(Config::_weekConfig.empty());
    EXPECT_FALSE(Config::_enhanceInfo.empty());
    EXPECT_FALSE(Config::_taskConfig.empty());
    EXPECT_FALSE(Config::_inviteConfig.empty());
    EXPECT_FALSE(Config::_bubbleConfig.empty());
    EXPECT_FALSE(Config::_levelInfoConfig.empty());
    EXPECT_FALSE(Config::_dailyConfig.empty());
    EXPECT_FALSE(Config::_startItemConfig.empty());
    EXPECT_FALSE(Config::_goodsConfig.empty());
    EXPECT_FALSE(Config::_newbieConfig.empty());
    EXPECT_FALSE(Config::_timeConfig.empty());
    EXPECT_FALSE(Config::_chaptersRewardConfig.empty());
    EXPECT_FALSE(Config::_chaptersInfoConfig.empty());
    EXPECT_TRUE(Config::_roleConfig.empty());  // no file fills it
}

TEST_F(ContentTest, BaseTableHoldsEveryTuningKey) {
    for (const char* key : kBaseKeys) EXPECT_EQ(Config::_baseConfig.count(key), 1u) << key;
    // Level rows are padded to ten cells; the grid must have as many.
    EXPECT_EQ(Config::getBase("coloumn_max"), 10);
    // Divisors and sizes that must not be zero.
    EXPECT_GT(Config::getBase("vit_cd"), 0);
    EXPECT_GT(Config::getBase("bubble_radius"), 0);
    EXPECT_GT(Config::getBase("frog_fz_interval"), 0);
    // Each lower bound may equal its upper bound; only a reversed range fails.
    EXPECT_LE(Config::getBase("over_frop_speed_min"), Config::getBase("over_frop_speed_max"));
    EXPECT_LE(Config::getBase("over_shoot_speed_min"), Config::getBase("over_shoot_speed_max"));
    EXPECT_LE(Config::getBase("over_shoot_clear_min"), Config::getBase("over_shoot_clear_max"));
}

TEST_F(ContentTest, ReviveTableStartsAtKeyZero) {
    // A level starts with no revive taken, so the first price is looked up under 0.
    ASSERT_EQ(Config::_reviveConfig.count(0), 1u);
    int last = 0;
    // Compares each price with the one before it, which relies on the map being walked in
    // ascending key order. Equal neighbours pass: 10, 20, 20 is accepted, while 10, 20, 15 fails
    // at the third price.
    for (const auto& price : Config::_reviveConfig) {
        EXPECT_GT(price.second, 0) << "revive " << price.first;
        EXPECT_GE(price.second, last) << "revive " << price.first;
        last = price.second;
    }
    // operator[] would insert a zero price for a missing key; the assertion at the top of the test
    // ends it before that can happen.
    EXPECT_EQ(Config::getReviveCoin(0), Config::_reviveConfig[0]);
}

TEST_F(ContentTest, ItemsAndRewardsAreKnown) {
    for (const char* id : {"f", "light", "colour", "energy", "dm", "coin", "vit", "upball", "uptime", "flower",
                           "shield"}) {
        // An unknown id gives a default item instead of an error, so comparing the returned id
        // with the one asked for is what proves that the row exists.
        const stItemInfo item = Config::getItem(id);
        EXPECT_EQ(item.idStr, id);
        EXPECT_FALSE(item.iconStr.empty()) << id;
    }
    // Pre-level items: extra shots and seconds come from the item's value.
    EXPECT_GT(Config::getItem("upball").value, 0);
    EXPECT_GT(Config::getItem("uptime").value, 0);

    // Faults are gathered over all the lists and judged once at the end, so a single run names
    // every bad reward instead of only the first.
    std::vector<std::string> faults;
    for (const auto& list : allRewardLists()) {
        if (list.second.empty()) faults.push_back(list.first + ": no reward");
        for (const stRewardInfo& reward : list.second) {
            // An id the item table lacks reads as the empty default item.
            if (reward.item.idStr.empty()) faults.push_back(list.first + ": an item the item table lacks");
            if (reward.count <= 0) faults.push_back(list.first + ": count " + std::to_string(reward.count));
        }
        // Reward dialogs show at most four entries.
        if (list.second.size() > 4) faults.push_back(list.first + ": more than four rewards");
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(ContentTest, BubbleKindsCoverWhatThePlayNeeds) {
    std::set<int> colourTypes;
    for (const char* id : {"1", "2", "3", "4", "5"}) {
        const stBubbleInfo b = Config::getBubble(id);
        ASSERT_EQ(b.idStr, id);
        EXPECT_GE(b.type, 2) << id;  // 0 matches everything, 1 nothing
        EXPECT_EQ(b.score, -1) << id;
        // The set drops duplicates, so its size reaches five only if all five types differ. Types
        // 2, 3, 4, 4, 5 would leave four entries and fail the check after the loop.
        colourTypes.insert(b.type);
    }
    EXPECT_EQ(colourTypes.size(), 5u) << "the five colours need five matching classes";

    // "n" is the fallback of every unknown id; the tutorial loads z, c, t and q.
    for (const char* id : {"n", "z", "c", "t", "q", "b", "l", "k", "6", "7", "8", "9", "m"})
        EXPECT_EQ(Config::getBubble(id).idStr, id);
    EXPECT_EQ(Config::getBubble("c").type, 0);   // the rainbow matches any colour
    EXPECT_EQ(Config::getBubble("q").own, 1);    // the energy ball passes through

    // Taken when cut loose: without it a falling key is lost and the level hangs.
    EXPECT_EQ(Config::getBubble("k").drop, 1);
    EXPECT_EQ(Config::getBubble("k").func, 3);
    for (const char* bird : {"6", "7", "8", "9", "m"}) {
        EXPECT_EQ(Config::getBubble(bird).drop, 1) << bird;
        EXPECT_EQ(Config::getBubble(bird).func, 5) << bird;
    }
    // Boss parts: hurt by a touch, never removed by an area clear (hit 3), and
    // never run their function when they fall after the boss (drop 0).
    for (const char* part : {"b", "l"}) {
        EXPECT_EQ(Config::getBubble(part).func, 4) << part;
        EXPECT_EQ(Config::getBubble(part).hit, 3) << part;
        EXPECT_EQ(Config::getBubble(part).drop, 0) << part;
    }

    // A shot moves speed / 320 points between two collision tests: less than a radius.
    const int radius = Config::getBase("bubble_radius");
    for (const auto& kind : Config::_bubbleConfig) {
        EXPECT_GT(kind.second.speed, 0) << kind.first;
        // The limit is the speed at which one step equals a full radius. With a radius of 30, for
        // example, it is 9600: a speed of 9599 passes and 9600 fails.
        EXPECT_LT(kind.second.speed, 320 * radius) << kind.first;
        EXPECT_GE(kind.second.func, 0) << kind.first;
        EXPECT_LE(kind.second.func, 19) << kind.first;
        EXPECT_FALSE(kind.second.uiStr.empty()) << kind.first;
        EXPECT_FALSE(kind.second.fzStr.empty()) << kind.first;
    }
}

TEST_F(ContentTest, EveryLevelIdIsLoaded) {
    const std::vector<int> ids = Config::levelIds();
    // The number of levels is pinned, so adding or removing a level means changing this figure
    // too.
    ASSERT_EQ(ids.size(), 211u);
    for (int id : ids) {
        ASSERT_EQ(Config::_levelInfoConfig.count(id), 1u) << "level " << id;
        EXPECT_EQ(Config::getLevel(id).id, id);
    }
    // The loop shows that each listed id was loaded. The equal sizes add the other direction: no
    // level was loaded that the list does not name.
    EXPECT_EQ(Config::_levelInfoConfig.size(), ids.size());
}

// The loader splits on either character of "\r\n" and skips two, so a bare
// line feed loads without a word but eats the next line's first cell: only
// the text shows it.
TEST_F(ContentTest, LevelFilesKeepTheBoardFormat) {
    std::vector<std::string> faults;
    for (int id : Config::levelIds()) {
        const std::string file = "gres/levels/" + std::to_string(id) + ".json";
        rapidjson::Document doc = configjson::openDocument(file);
        if (!doc.IsObject() || !doc.HasMember("balls") || !doc["balls"].IsString()) {
            faults.push_back(file + ": no board text");
            continue;
        }
        const std::string text = doc["balls"].GetString();
        // The length test must come first: for a text shorter than two characters, size() - 2
        // would wrap round to a huge position and compare would throw.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
            faults.push_back(file + ": the last line does not end in CR LF");
        std::string::size_type start = 0;
        int line = 0;
        // Cuts the text at each full CR LF pair. For "11\r\n22\r\n" the rows are "11" (start 0,
        // end 2) and "22" (start 4, end 6); start then becomes 8, the text's length, so the
        // closing pair yields no empty row. An unterminated last line ends at the text's end, and
        // the step of two then takes start past it, which also ends the loop.
        while (start < text.size()) {
            std::string::size_type end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const std::string row = text.substr(start, end - start);
            const std::string at = file + " line " + std::to_string(line) + ": ";
            if (row.empty()) faults.push_back(at + "empty line inside the board");
            // Only the upper bound is tested, since shorter rows are legal and get padded. One
            // character is one cell.
            if (row.size() > 10) faults.push_back(at + "more than 10 cells");
            // Only the full pair splits rows, so a lone CR or LF stays inside one. "11\n22"
            // arrives here as a single row of five characters and is caught by this search.
            if (row.find_first_of("\r\n") != std::string::npos) faults.push_back(at + "a line break that is not CR LF");
            start = end + 2;
            ++line;
        }
        // The queue may be left out, but must be a string if it is there. The descent ratio below
        // is required, and may be an integer or a fraction.
        if (doc.HasMember("wait_balls") && !doc["wait_balls"].IsString()) faults.push_back(file + ": queue");
        if (!doc.HasMember("down_speed_ratio") || !doc["down_speed_ratio"].IsNumber())
            faults.push_back(file + ": no descent ratio");
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(ContentTest, LevelsCanBePlayed) {
    const int columns = Config::getBase("coloumn_max");
    std::vector<std::string> faults;
    for (const auto& entry : Config::_levelInfoConfig) {
        const stLevelInfo& level = entry.second;
        const std::string at = "level " + std::to_string(entry.first) + ": ";
        // Captures by reference, so each message gets the prefix of the level being checked. A
        // fault does not leave the loop; later checks must therefore cope with data that an
        // earlier one has already rejected.
        auto fault = [&](const std::string& text) { faults.push_back(at + text); };

        // Goal category 5 has no start tip and hangs in its intro.
        if (level.winType < 0 || level.winType > 4) fault("goal category " + std::to_string(level.winType));
        const auto& s = level.starScore;
        // The size is tested first so that s[0] to s[2] are read only when they exist. The
        // thresholds must be positive and strictly rising: 100, 200, 300 passes and 100, 100, 300
        // does not.
        if (s.size() != 3 || !(0 < s[0] && s[0] < s[1] && s[1] < s[2])) fault("star thresholds");
        // A score of 0 means that there is no target to compare. The size is tested again because
        // the fault above does not stop the checks for this level.
        if (level.score != 0 && s.size() == 3 && level.score > s[2]) fault("target score above the stars");
        // Category 2 is limited by time and the others by shots. A level with 60 seconds and no
        // shots passes in category 2 but fails in category 1.
        if (level.winType == 2 ? level.time <= 0.0f : level.shootNum <= 0) fault("no shot or time limit");
        if (level.initLines <= 0) fault("no visible lines");
        if (level.downSpeedRatio < 0.0f) fault("negative descent");

        // Board: rows 0..n-1 without gaps, exactly one cell per column.
        if (level.balls.empty()) {
            fault("no board");
            continue;
        }
        // Holds occupied cells only, keyed by row and column. The "0" cells are left out, so
        // finding a key here means that a bubble is there; the hanging check below depends on
        // that.
        std::map<std::pair<int, int>, std::string> cells;
        int expect = 0;
        for (const auto& row : level.balls) {
            // The counter advances by one for each row, matching or not. With rows 0, 1, 3, 4 both
            // row 3 (expected 2) and row 4 (expected 3) are reported, so one gap faults every row
            // after it; the first message shows where it is.
            if (row.first != expect++) fault("board rows have a gap before row " + std::to_string(row.first));
            if (static_cast<int>(row.second.size()) != columns)
                fault("row " + std::to_string(row.first) + " has " + std::to_string(row.second.size()) + " cells");
            for (size_t c = 0; c < row.second.size(); ++c) {
                const std::string& id = row.second[c];
                if (id == "0") continue;
                if (Config::_bubbleConfig.count(id) == 0) fault("kind \"" + id + "\" is not in the bubble table");
                cells[{row.first, static_cast<int>(c)}] = id;
            }
        }
        // Unlike the board loop, this one does not skip "0": a queue entry has to be a kind from
        // the bubble table.
        for (const std::string& id : level.waitBalls)
            if (Config::_bubbleConfig.count(id) == 0) fault("queue kind \"" + id + "\" is not in the bubble table");

        // Every bubble hangs from the top row; row 0 holds nothing that can never leave it.
        std::set<std::pair<int, int>> held;
        std::vector<std::pair<int, int>> stack;
        // Row 0 is the anchor and seeds the flood. The set "held" also serves as the visited
        // marks, so a cell is put on the stack together with its entry in the set.
        for (const auto& cell : cells) {
            if (cell.first.first == 0) {
                held.insert(cell.first);
                stack.push_back(cell.first);
                const std::string& id = cell.second;
                if (id == "n" || id == "k" || id == "b" || Config::getBubble(id).func == 5)
                    fault("\"" + id + "\" in row 0 can never be cut loose");
            }
        }
        while (!stack.empty()) {
            const auto cur = stack.back();
            stack.pop_back();
            for (const auto& n : around(cur.first, cur.second, columns)) {
                // The lookup in "cells" comes first so that empty places never enter "held".
                // insert(...).second is true only the first time, so no cell is pushed twice and
                // the loop ends even though neighbours point back at each other.
                if (cells.count(n) != 0 && held.insert(n).second) stack.push_back(n);
            }
        }
        // "held" contains nothing that is not in "cells", so equal sizes mean that every bubble
        // was reached. With 30 bubbles and a loose pair, "held" stops at 28.
        if (held.size() != cells.size()) fault("bubbles that hang from nothing");

        // Colours in the top rows: the "flower" item turns two of them into lightning.
        int topColours = 0;
        std::map<std::string, int> count;
        for (const auto& cell : cells) {
            if (cell.first.first <= 9 && isBase(cell.second)) ++topColours;
            // Tallies each kind over the whole board, while topColours stops at row 9. Kinds
            // waiting in the queue are not counted, so the goal checks below must be met by the
            // board alone.
            ++count[cell.second];
        }
        if (topColours < 2) fault("fewer than two colour bubbles in rows 0-9");

        // The goal's own bubbles.
        if (level.winType == 1 && count["k"] != 1) fault("a key level needs one key");
        if (level.winType != 1 && count["k"] != 0) fault("a key outside a key level");
        if (level.winType == 0) {
            if (count["b"] != 1) fault("a boss level needs one boss");
            if (level.boss.hp <= 0 || level.boss.upInterval <= 0 || level.boss.pic.empty()) fault("boss data");
        } else if (count["b"] != 0 || count["l"] != 0) {
            fault("boss parts outside a boss level");
        }
        if (level.winType == 4) {
            if (level.collection.empty()) fault("a collection level without goals");
            for (const stCollectInfo& goal : level.collection) {
                if (goal.bubble.idStr.empty()) fault("a goal of an unknown kind");
                // More bubbles of the kind than the goal asks for are fine; only a shortage makes
                // the goal unreachable from the board.
                if (count[goal.bubble.idStr] < goal.count) fault("fewer \"" + goal.bubble.idStr + "\" than the goal");
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(ContentTest, ChaptersListEveryLevelInReadingOrder) {
    std::vector<int> listed;
    std::set<int> ids;
    for (const auto& entry : Config::_chaptersInfoConfig) ids.insert(entry.first);
    // The loop below runs over the same fixed range, so a seventh chapter needs both this set and
    // the loop's bound changed.
    ASSERT_EQ(ids, (std::set<int>{1, 2, 3, 4, 5, 6}));

    for (int c = 1; c <= 6; ++c) {
        const stChaptersInfo chapter = Config::getChapters(c);
        EXPECT_EQ(chapter.id, c);
        ASSERT_FALSE(chapter.stages.empty()) << "chapter " << c;
        for (int stage : chapter.stages) {
            EXPECT_EQ(Config::_levelInfoConfig.count(stage), 1u) << "chapter " << c << " stage " << stage;
            // Checks the reverse lookup against the list. It returns one chapter for a stage, so a
            // stage listed under two chapters fails in at least one of them.
            EXPECT_EQ(Config::getChaptersID(stage), c) << "stage " << stage;
            listed.push_back(stage);
        }
        // Unlock chain: each chapter opens with stars of the one before.
        if (c == 1) {
            EXPECT_EQ(chapter.needChapters, 0);
        } else {
            EXPECT_EQ(chapter.needChapters, c - 1);
            EXPECT_GT(chapter.star, 0) << "chapter " << c;
            // A stage gives at most three stars. If the chapter before has 20 stages, a demand of
            // 60 can just be met, while 61 would keep this chapter closed for good.
            EXPECT_LE(chapter.star, 3 * static_cast<int>(Config::getChapters(c - 1).stages.size())) << "chapter " << c;
        }
        EXPECT_TRUE(chapter.drop == 0 || chapter.drop == 1) << "chapter " << c;
        EXPECT_FALSE(chapter.bgStr.empty()) << "chapter " << c;
        EXPECT_FALSE(chapter.musicStr.empty()) << "chapter " << c;
        ASSERT_FALSE(chapter.rewards.empty()) << "chapter " << c;
        for (const auto& tiers : chapter.rewards) EXPECT_FALSE(tiers.empty()) << "chapter " << c;
    }
    // Compares the chapters' stages, strung together, with the full list of ids in order. A stage
    // that is missing, repeated or out of place breaks the equality.
    EXPECT_EQ(listed, Config::levelIds());
    // The timed match is hosted by the chapter of stage 1 and plays level 4's record.
    EXPECT_EQ(Config::getChaptersID(1), 1);
    EXPECT_EQ(Config::getLevel(4).id, 4);
    // A fresh profile starts on the first stage.
    EXPECT_EQ(Config::getCurStageID(), 1);
}

TEST_F(ContentTest, StartItemSetsCoverEveryGoalCategory) {
    std::set<int> types = {2};  // the timed match
    for (const auto& level : Config::_levelInfoConfig) types.insert(level.second.winType);
    for (int type : types) {
        // Must stay an assertion ahead of the operator[] below, which would otherwise create an
        // empty set for the missing category and alter the shared table.
        ASSERT_EQ(Config::_startItemConfig.count(type), 1u) << "no set for category " << type;
        const stStartItemInfo& set = Config::_startItemConfig[type];
        ASSERT_EQ(set.items.size(), 3u) << "category " << type;
        // The tutorial's hole and the daily task's "go" both land on slot 1.
        EXPECT_EQ(set.items[1].item.idStr, "f") << "category " << type;
        for (const stRewardInfo& slot : set.items) EXPECT_FALSE(slot.item.iconStr.empty()) << "category " << type;
    }
    // Coin prices of the pre-level items.
    for (const char* goods : {"201", "202", "203", "204", "205"}) EXPECT_GT(Config::getGoods(goods).payPrice, 0) << goods;
}

TEST_F(ContentTest, SkillTableHasFiveFullSkills) {
    ASSERT_EQ(Config::_enhanceInfo.size(), 5u);
    for (int skill = 0; skill < 5; ++skill) {
        // Five entries with each of the keys 0 to 4 present leave no room for any other key. The
        // same pairing of size and count is used for the levels inside each skill.
        ASSERT_EQ(Config::_enhanceInfo.count(skill), 1u);
        const auto& levels = Config::_enhanceInfo[skill];
        ASSERT_EQ(levels.size(), 5u) << "skill " << skill;
        for (int lv = 0; lv < 5; ++lv) {
            ASSERT_EQ(levels.count(lv), 1u) << "skill " << skill << " level " << lv;
            // Level 0 is exempt: only the steps from 1 to 4 must have a positive value.
            if (lv > 0) {
                EXPECT_GT(levels.at(lv).enchange, 0) << "skill " << skill << " level " << lv;
            }
        }
    }
    for (int lv = 0; lv < 5; ++lv) {
        EXPECT_GT(Config::_enhanceInfo[0][lv].activeValue, 0) << "the power bar divides by it";
        EXPECT_GT(Config::_enhanceInfo[2][lv].activeValue, 0) << "the win dialog divides the score by it";
    }
}

TEST_F(ContentTest, GoodsTheScreensNameExist) {
    for (const char* id : {"1", "2", "11", "12", "13", "14", "21", "101", "103", "201", "202", "203", "204", "205",
                           "302", "303", "304"})
        EXPECT_EQ(Config::getGoods(id).idStr, id);
    EXPECT_EQ(Config::getGoods("1").payType, 0);
    EXPECT_EQ(Config::getGoods("2").payType, 0);

    std::set<int> payIndexes;
    std::set<int> sorts;
    for (const auto& entry : Config::_goodsConfig) {
        const stGoodsInfo& goods = entry.second;
        // insert(...).second is false when the value is already in the set, which turns the
        // insertion itself into the test for duplicates.
        EXPECT_TRUE(payIndexes.insert(goods.payIndex).second) << "pay index " << goods.payIndex << " twice";
        // The win dialog takes a report with pay index 1 for the end of a social login.
        EXPECT_NE(goods.payIndex, 1) << entry.first;
        EXPECT_GE(goods.type, 0) << entry.first;
        EXPECT_LE(goods.type, 4) << entry.first;
        EXPECT_GT(goods.payPrice, 0) << entry.first;
        // Goods of type 0 do not take part in the sort order check, so they may share a sort value
        // with others.
        if (goods.type != 0) {
            EXPECT_TRUE(sorts.insert(goods.sort).second) << "sort " << goods.sort << " twice";
        }
        if (goods.type == 4 || entry.first == "103") {
            // Looks the goods up again by pay index and must land on the same entry. This depends
            // on the uniqueness checked above: with a shared index, one of the two entries would
            // come back for both.
            EXPECT_EQ(Config::getGoodsByPayIndex(goods.payIndex).idStr, entry.first);
            // An assertion, because the next line reads the first element.
            ASSERT_FALSE(goods.goods.empty()) << entry.first;
            EXPECT_EQ(goods.goods[0].item.idStr, "dm") << entry.first;
        }
    }
    EXPECT_LE(Config::getGoods("103").goods.size(), 3u);  // the first-purchase box shows three
}

TEST_F(ContentTest, TasksAchievementsAndTiersAreComplete) {
    // The dialogs and the badge walk ids 1..N.
    int id = 0;
    std::set<int> dailyNeeds;
    for (const auto& task : Config::_taskConfig) {
        // The counter is raised before the comparison, so the ids must run 1, 2, 3 without a gap:
        // for 1, 2, 4 the third task is compared with 3 and fails. "id" is set back to 0 before
        // each later table that is checked in this way.
        EXPECT_EQ(task.first, ++id);
        EXPECT_GT(task.second.num, 0);
        // Claimed flags are kept per need type.
        EXPECT_TRUE(dailyNeeds.insert(task.second.needType).second) << "need type " << task.second.needType;
    }
    id = 0;
    for (const auto& achievement : Config::_achieveConfig) {
        EXPECT_EQ(achievement.first, ++id);
        int level = 0;
        int last = 0;
        for (const auto& lv : achievement.second) {
            EXPECT_EQ(lv.first, ++level) << "achievement " << achievement.first;
            // "last" starts at 0, so the first threshold must be positive and each later one
            // strictly higher: 10, 50, 100 passes and 10, 10, 50 fails.
            EXPECT_GT(lv.second.num, last) << "achievement " << achievement.first;
            last = lv.second.num;
            // The daily reset zeroes the counters of the daily tasks' need types.
            EXPECT_EQ(dailyNeeds.count(lv.second.needType), 0u) << "achievement " << achievement.first;
        }
    }
    id = 0;
    for (const auto& day : Config::_dailyConfig) EXPECT_EQ(day.first, ++id);
    // After the loop "id" equals the number of sign-in days, so this pins the cycle at seven.
    EXPECT_EQ(id, 7);
    for (const auto& tier : Config::_inviteConfig) EXPECT_GT(tier.second.num, 0) << "the progress divides by it";
    for (int step = 0; step <= 12; ++step) EXPECT_EQ(Config::_newbieConfig.count(step), 1u) << "step " << step;
    EXPECT_FALSE(Config::getNewbie(0).messStr.empty());
    EXPECT_FALSE(Config::getNewbie(1).messStr.empty());

    // Timed match: three daily tiers with rising thresholds, one weekly tier.
    ASSERT_EQ(Config::_weekConfig.count(1), 1u);
    ASSERT_EQ(Config::_weekConfig.count(2), 1u);
    const auto& daily = Config::_weekConfig[1];
    ASSERT_EQ(daily.size(), 3u);
    // "daily" is a const reference, so at() is needed in place of operator[]. It throws on a
    // missing key, which fails the test if the three tiers are not numbered 1 to 3.
    EXPECT_LT(daily.at(1).score, daily.at(2).score);
    EXPECT_LT(daily.at(2).score, daily.at(3).score);
    EXPECT_EQ(Config::_weekConfig[2].count(1), 1u);
    for (const auto& match : Config::_timeConfig) {
        EXPECT_GT(match.second.time, 0.0f);
        EXPECT_GE(match.second.bubble, 1);
        EXPECT_LE(match.second.bubble, 5);
        EXPECT_GT(match.second.line, 0);
        EXPECT_GT(match.second.score, 0);
    }
}

TEST_F(ContentTest, DefaultProfileIsTheFreshInstallDocument) {
    rapidjson::Document doc = configjson::openDocument("gres/dat/user_config.dat");
    ASSERT_TRUE(doc.IsObject());
    const std::vector<std::string> expected = {
        "_userName", "_userCreate", "coin", "task_stamp", "vit", "vit_stamp", "sign_day", "sign_stamp",
        "invite_reward", "FristPay", "RoleID", "newbie", "limitMaxScore", "timeMaxScore", "DailyShowStamp",
        "firstInvitation", "uuid", "items", "tasks", "stages", "task_type_num", "signs", "_puzzleRewardState",
        "reward_state", "dialogue_state", "roleLvs", "timeState", "puzzleState", "invite", "weekendMatch"};
    // A vector rather than a set, so the comparison covers the order of the members in the file as
    // well as their names. Adding a profile field means adding it to the expected list at the same
    // position.
    std::vector<std::string> members;
    for (const auto& m : doc.GetObject()) members.emplace_back(m.name.GetString());
    // No "_userID_str" and no "SeverStamp": each install makes its own.
    EXPECT_EQ(members, expected);

    // Coins of exactly 1000 keep the compensation box from rewriting them on the
    // first map; the stamina must be in the file (the fallback reads 0 on a first run).
    User* user = Config::getUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->getCoin(), 1000);
    EXPECT_EQ(user->getVit(), 30);
    // Taken relative to the base table, so retuning "vit_max" does not break this line, whereas
    // the starting stamina of 30 above is a fixed figure.
    EXPECT_EQ(user->getVitMax(), Config::getBase("vit_max") + 10);
    EXPECT_EQ(user->getItemNum("dm"), 200);
    for (const char* item : {"f", "energy", "light", "colour"}) EXPECT_EQ(user->getItemNum(item), 2) << item;
}

}  // namespace
