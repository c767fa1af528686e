// The content of the task dialog, the sign-in and the skill dialog: their layouts with
// the nodes the code looks up, the ranges and animations they play, the frames and
// pictures they name; and the tables they read (tasks, achievements, seven days, five
// skills with their levels) in the shape the dialogs rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ContentChecks.h"
#include "config/Config.h"
#include "engine/FileLayer.h"

namespace {

using namespace contenttest;

// Checks the layouts, timelines, pictures and config tables behind the task, sign-in and skill
// dialogs. Some expected nodes depend on the loaded skill table, so SetUpTestSuite opens the
// content before any test builds its lists. The first test covers nodes and ranges, the second the
// frames and pictures named in code or tables, and the third the shape of the tables themselves.
// Each collects its faults as text and fails once at the end with the whole list.
constexpr int kSignDays = 7;
constexpr int kSkills = 5;

// Takes the level count from the first skill and lets it stand for all of them, which the table
// test verifies. The empty check is needed because begin() of an empty map must not be
// dereferenced; 0 is returned then.
int skillLevels() { return Config::_enhanceInfo.empty() ? 0 : static_cast<int>(Config::_enhanceInfo.begin()->second.size()); }

// Nodes common to the task row and the achievement row. A node added here is required in both
// layouts; one that only achievements have belongs in layoutTable.
std::vector<NodeSpec> rowNodes() {
    using K = Kind;
    return {{"back"},           {"back/icon", K::Sprite}, {"back/word", K::Label}, {"back/count", K::Label},
            {"back/probar", K::Bar}, {"back/sure", K::Button}, {"back/pro", K::Label}};
}

std::vector<LayoutSpec> layoutTable() {
    using K = Kind;
    std::vector<LayoutSpec> all = {
        {"res/box_task.csb",
         {{"cover"}, {"back"}, {"back/exit", K::Widget}, {"back/daily", K::Button}, {"back/achieve", K::Button},
          {"back/sv", K::ScrollView}}},
        {"res/item_task.csb", rowNodes()},
        {"res/box_enhance.csb", {{"cover"}, {"back"}, {"back/exit", K::Widget}, {"back/sv", K::ScrollView}}},
    };
    std::vector<NodeSpec> achieve = rowNodes();
    achieve.push_back({"back/reward_icon", K::Sprite});
    all.push_back({"res/item_achieve.csb", achieve});

    std::vector<NodeSpec> sign = {{"bg"}, {"itemBack"}, {"itemBack/signLalout"}, {"itemBack/okBtn", K::Widget},
                                  {"itemBack/closeBtn", K::Widget}};
    // Each day needs five nodes, the slot and its four children, which makes 35 for the week. The
    // paths are lookup keys, so their spelling, "singItem" and "signLalout" included, has to match
    // the layout exactly.
    for (int d = 1; d <= kSignDays; ++d) {
        const std::string slot = "itemBack/signLalout/singItem" + std::to_string(d);
        sign.push_back({slot, K::Sprite});
        for (const char* child : {"sign", "item"}) sign.push_back({slot + "/" + child, K::Sprite});
        for (const char* child : {"num", "day"}) sign.push_back({slot + "/" + child, K::Label});
    }
    all.push_back({"res/box_sign.csb", sign});

    std::vector<NodeSpec> skill = {{"back"}, {"back/icon", K::Sprite}, {"back/enhance", K::Widget},
                                   {"back/enhance/cost", K::Label}, {"back/rate", K::Label}};
    append(skill, numbered("back/txt_%d", 1, kSkills, K::Any));
    // There is one star fewer than there are levels: with 5 levels, star_1 to star_4 are required.
    // The table test asks for at least two levels, so that this range holds at least one star.
    append(skill, numbered("back/star_%d", 1, skillLevels() - 1, K::Sprite));
    all.push_back({"res/item_enhance.csb", skill});
    return all;
}

// The sign-in layout is checked by animation name and the others by frame range. The popo and momo
// files have no entry in layoutTable, so only their ranges are checked here.
std::vector<TimelineSpec> timelineTable() {
    return {
        {"res/box_task.csb", {}, {{0, 60}, {100, 260}, {300, 350}}},
        {"res/box_sign.csb", {"start", "stop"}, {}},
        {"res/box_enhance.csb", {}, {{0, 50}, {100, 130}}},
        {"res/ani_popo.csb", {}, {{320, 500}}},
        {"res/ani_kivra_momo_1.csb", {}, {{0, 50}, {100, 450}, {500, 550}}},
    };
}

class TaskContentTest : public ContentSuite {
protected:
    static void SetUpTestSuite() { openContent(true); }
};

TEST_F(TaskContentTest, LayoutsHoldEveryNodeTheDialogsLookUpAndTheirTimelinesTheirRanges) {
    std::vector<std::string> faults = layoutFaults(layoutTable());
    for (const LayoutSpec& spec : layoutTable()) load(spec.file, &faults);
    for (const std::string& fault : timelineFaults(timelineTable())) faults.push_back(fault);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(TaskContentTest, FramesAndPicturesTheDialogsAndTheirTablesNameExist) {
    std::set<std::string> frames = {"sign_select.png", "sign_unselect.png", "role_icon_max.png"};
    // Captures the set by reference, so every call below adds to the same collection of frames.
    // Tasks, achievement levels and sign-in days all carry the same kind of reward list.
    auto rewardIcons = [&](const std::vector<stRewardInfo>& rewards) {
        for (const stRewardInfo& r : rewards) frames.insert(r.item.iconStr);
    };
    for (const auto& task : Config::_taskConfig) {
        frames.insert(task.second.iconStr);
        rewardIcons(task.second.rewards);
    }
    // Achievements are nested, id first and then level, and each level has its own icon and
    // rewards.
    for (const auto& achievement : Config::_achieveConfig) {
        for (const auto& level : achievement.second) {
            frames.insert(level.second.iconStr);
            rewardIcons(level.second.rewards);
        }
    }
    for (const auto& day : Config::_dailyConfig) {
        frames.insert(day.second.iconStr);
        rewardIcons(day.second.rewards);
    }
    for (const auto& skill : Config::_enhanceInfo)
        for (const auto& level : skill.second) frames.insert(level.second.iconStr);

    std::vector<std::string> faults;
    // The quotes in the message keep a blank icon name from a table visible in the report.
    for (const std::string& frame : missingFrames(frames)) faults.push_back("frame in no sheet: \"" + frame + "\"");
    // These are files on disk, looked up by path, so they are kept apart from the sheet frames
    // above.
    for (const char* picture : {"shop_icon_1.png", "shop_icon_2.png", "task_0.png", "task_1.png", "task_2.png"}) {
        const std::string path = std::string("gres/img/santu/") + picture;
        if (!engine::FileLayer::instance().exists(path)) faults.push_back("no picture " + path);
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(TaskContentTest, TablesHoldTasksAchievementsSevenDaysAndFiveSkillsAsTheDialogsReadThem) {
    std::vector<std::string> faults;
    const int tasks = static_cast<int>(Config::_taskConfig.size());
    if (tasks == 0) faults.push_back("no daily tasks");
    // Keys must run from 1 to the number of tasks without a gap. With keys 1, 2 and 4 the size is
    // 3, so the loop looks for 3 and reports it as skipped; key 4 itself is not examined.
    for (int key = 1; key <= tasks; ++key) {
        // find is used because operator[] would insert the missing key and so hide the gap.
        auto it = Config::_taskConfig.find(key);
        if (it == Config::_taskConfig.end()) {
            faults.push_back("task keys skip " + std::to_string(key));
        } else if (it->second.num <= 0 || it->second.rewards.empty()) {
            faults.push_back("task " + std::to_string(key) + " needs a target and a reward");
        }
    }
    const int achievements = static_cast<int>(Config::_achieveConfig.size());
    if (achievements == 0) faults.push_back("no achievements");
    for (int id = 1; id <= achievements; ++id) {
        auto it = Config::_achieveConfig.find(id);
        if (it == Config::_achieveConfig.end() || it->second.empty()) {
            faults.push_back("achievement " + std::to_string(id) + " missing or without levels");
            // Without a record there is nothing to read levels from, and the iterator may be
            // end(), so the loop moves on to the next id.
            continue;
        }
        const int levels = static_cast<int>(it->second.size());
        for (int lv = 1; lv <= levels; ++lv) {
            auto level = it->second.find(lv);
            // The order matters: the end() test short-circuits before the level is dereferenced.
            // Levels follow the same rule as the ids, counting from 1 without a gap.
            if (level == it->second.end() || level->second.num <= 0 || level->second.rewards.empty())
                faults.push_back("achievement " + std::to_string(id) + " level " + std::to_string(lv) +
                                 " missing, without a target or without a reward");
        }
    }
    for (int d = 1; d <= kSignDays; ++d) {
        if (Config::getDaily(d).rewards.empty()) faults.push_back("sign-in day " + std::to_string(d) + " has no reward");
    }
    if (static_cast<int>(Config::_enhanceInfo.size()) != kSkills) faults.push_back("not five skills");
    for (const auto& skill : Config::_enhanceInfo) {
        // Each skill is compared with the first one's level count. If the first has 5 levels and
        // another 4, the other is reported; if the first is the odd one out, all the others are
        // reported instead.
        if (static_cast<int>(skill.second.size()) != skillLevels() || skillLevels() < 2)
            faults.push_back("skill " + std::to_string(skill.first) + ": every skill needs the same levels, two or more");
    }
    // The power bar's capacity and the win coins' divisor at every level.
    for (int position : {0, 2})
        for (const auto& level : Config::_enhanceInfo[position])
            if (level.second.activeValue <= 0)
                faults.push_back("skill " + std::to_string(position) + " level " + std::to_string(level.first) +
                                 ": value must be above 0");
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

}  // namespace
