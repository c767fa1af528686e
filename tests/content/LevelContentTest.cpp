// The level screen's content: every layout the level code loads, with the
// nodes it looks up and the timeline ranges it plays; the sprite frames the
// code and the tables name; the particle files and pictures on disk; and the
// geometry of the screen that play relies on (board width, over line,
// launcher, jars).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "ContentChecks.h"
#include "ContentSheets.h"
#include "config/Config.h"
#include "engine/FileLayer.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"

namespace {

namespace fs = std::filesystem;
using namespace contenttest;

// Every node the level code looks up, by file.
std::vector<LayoutSpec> layoutTable() {
    using K = Kind;
    std::vector<NodeSpec> main = {
        {"back", K::Sprite},          {"bubbles"},          {"bubbles/bubbles_ef"},
        {"bubbles/top_line", K::Sprite}, {"shoot_bubbles"},  {"ef_back"},
        {"over_line", K::Sprite},     {"pro_bar", K::Bar},  {"warning"},
        {"clear_line", K::Sprite},    {"clear_back", K::Sprite}, {"btn_ad", K::Button},
        {"change_btn", K::Button},    {"newbie_node", K::Button}, {"role"},
        {"role_1"},                   {"skill_bar", K::Bar}, {"bottom"},
        {"bottom/forg"},              {"bottom/change_ani"}, {"bottom/value_back"},
        {"bottom/value_back/value_num", K::Label},
        {"top"},                      {"top/pause_btn", K::Button}, {"top/score_num", K::Label},
        {"top/coin_num", K::Label},   {"top/icon_img", K::Sprite}, {"top/star_bar", K::Bar},
        {"top/key_target"},           {"top/key_target/key", K::Sprite},
        {"top/key_target/key_collect", K::Label}, {"top/collect_back"},
        {"top/collect_back/collect_item", K::Sprite}, {"top/collect_back/collect_num", K::Label},
        {"time_back"},                {"time_back/pause_btn", K::Button},
        {"time_back/time_target_score", K::Label}, {"time_back/time_score", K::Label},
        {"time_back/time_time", K::Label},
    };
    // Both bounds are included: this adds skill_frame_0 to skill_frame_3. The numbered families
    // are appended to the fixed names so that the whole screen is checked as one layout.
    append(main, numbered("skill_frame_%d", 0, 3, K::Any));
    append(main, numbered("skill_frame_%d/skill", 0, 3, K::Button));
    // Starts at 1, unlike the two lines above: no count label is asked for in skill_frame_0.
    append(main, numbered("skill_frame_%d/count", 1, 3, K::Label));
    append(main, numbered("bottom/ball%d", 1, 4, K::Sprite));
    append(main, numbered("bottom/box%d", 1, 4, K::Any));
    append(main, numbered("bottom/jar%d", 1, 5, K::Any));
    append(main, numbered("bottom/drop_back_%d", 0, 1, K::Sprite));
    append(main, numbered("bottom/drop_front_%d", 0, 1, K::Sprite));
    append(main, numbered("top/star_%d", 0, 2, K::Sprite));
    append(main, numbered("top/star_%d/par", 0, 2, K::Particle));

    // Each entry pairs a file with the paths looked up in it. An empty list names the layout
    // without asking for a node inside it.
    std::vector<LayoutSpec> all = {
        {"res/form_main.csb", main},
        {"res/item_frog.csb", {{"back"}, {"back/launch", K::Sprite}, {"back/ready"}, {"back/wait"}}},
        {"res/box_start_tips.csb", {}},
        {"res/ef_score1.csb", {{"back", K::Label}}},
        {"res/ef_drop_score.csb", {{"back", K::Label}}},
        {"res/ef_bubble_clear.csb", {}},
        {"res/ef_bubble_clear_z.csb", {{"back"}}},
        {"res/ef_bubble_clear_z1.csb", {{"back"}}},
        {"res/ef_bubble_clear_n.csb", {}},
        {"res/ef_bubble_clear_t.csb", {}},
        {"res/ef_bubble_bomb.csb", {}},
        {"res/ef_coin.csb", {}},
        {"res/ef_bubble_key.csb", {}},
        {"res/ef_bubble_ranse.csb", {}},
        {"res/ef_jiaohuan.csb", {}},
        {"res/ef_battle_screen.csb", {}},
        {"res/ef_battle_effect1.csb", {}},
        {"res/ef_battle_effect2.csb", {}},
        {"res/ef_battle_effect3.csb", {}},
        {"res/ef_star.csb", {}},
        {"res/ef_bonus_time.csb", {}},
        {"res/ani_kivra.csb", {}},
        {"res/ani_popo.csb", {}},
        {"res/ani_yoyo.csb", {}},
        {"res/ani_kivra_huanqiu.csb", {}},
        {"res/ani_kivra_happy.csb", {}},
        {"res/ani_kivra_kuqi.csb", {}},
        {"res/bubble_20.csb", {{"back"}, {"back/item", K::Sprite}}},
        {"res/bubble_21.csb", {{"back"}, {"back/item", K::Sprite}}},
        {"res/bubble_33.csb", {{"back"}, {"back/item", K::Sprite}}},
    };
    // Three effect layouts share each number. For c = 3 they are ef_bubble_clear_3, which needs
    // two particle nodes under "back", ef_bubble_clear_v_3, which needs only "back", and
    // ef_bubble_clear_s_3, which needs no named node.
    for (int c = 1; c <= 5; ++c) {
        const std::string n = std::to_string(c);
        all.push_back({"res/ef_bubble_clear_" + n + ".csb", {{"back/par1", K::Particle}, {"back/par2", K::Particle}}});
        all.push_back({"res/ef_bubble_clear_v_" + n + ".csb", {{"back"}}});
        all.push_back({"res/ef_bubble_clear_s_" + n + ".csb", {}});
    }
    for (int v = 1; v <= 3; ++v) all.push_back({"res/bubble_bird_" + std::to_string(v) + ".csb", {{"par", K::Particle}}});
    return all;
}

// The timelines the level code plays.
std::vector<TimelineSpec> timelineTable() {
    // The first list holds animation names and the second holds start and end frames, for
    // timelines played by number. Changing the frames of such an animation in the layout means
    // changing its pair here too. Neighbouring ranges may share a frame, as 0-45 and 45-85 do in
    // ef_star.
    std::vector<TimelineSpec> all = {
        {"res/box_start_tips.csb", {}, {{469, 590}, {0, 140}, {150, 290}, {300, 440}, {600, 740}, {750, 885}}},
        {"res/ani_kivra.csb", {}, {{0, 120}, {250, 330}}},
        {"res/ani_popo.csb", {}, {{0, 140}, {150, 200}, {210, 310}, {320, 500}}},
        {"res/ani_yoyo.csb", {}, {{0, 140}, {150, 200}, {210, 310}}},
        {"res/ani_kivra_huanqiu.csb", {}, {{0, 70}}},
        {"res/ani_kivra_happy.csb", {}, {{0, 100}}},
        {"res/ani_kivra_kuqi.csb", {"ani"}, {}},
        {"res/ef_jiaohuan.csb", {"ani"}, {}},
        {"res/ef_battle_screen.csb", {"ani"}, {}},
        {"res/ef_battle_effect1.csb", {"ani"}, {}},
        {"res/ef_battle_effect2.csb", {"ani"}, {}},
        {"res/ef_battle_effect3.csb", {}, {{0, 100}, {110, 225}}},
        {"res/bubble_20.csb", {"ani"}, {}},
        {"res/bubble_21.csb", {"ani"}, {}},
        {"res/bubble_33.csb", {"ani"}, {}},
        {"res/ef_star.csb", {}, {{0, 45}, {45, 85}, {95, 125}}},
        {"res/ef_bonus_time.csb", {"ani"}, {}},
        {"res/ef_bubble_bomb.csb", {"bubble_bomb"}, {}},
        {"res/ef_bubble_clear_z.csb", {"blowup"}, {}},
        {"res/ef_bubble_clear_z1.csb", {"blowup"}, {}},
        {"res/ef_bubble_clear_t.csb", {"ani_clear"}, {}},
        {"res/ef_coin.csb", {"bubble_coin"}, {}},
        {"res/ef_bubble_key.csb", {}, {{0, 140}, {140, 180}}},
        {"res/ef_bubble_ranse.csb", {"bubble_ranse"}, {}},
        {"res/ef_bubble_clear.csb", {"normal_clear"}, {}},
    };
    // The same numbered families as in layoutTable, but the animation name differs: the plain one
    // plays "normal_clear", the "_v_" and "_s_" ones play "ani".
    for (int c = 1; c <= 5; ++c) {
        const std::string n = std::to_string(c);
        all.push_back({"res/ef_bubble_clear_" + n + ".csb", {"normal_clear"}, {}});
        all.push_back({"res/ef_bubble_clear_v_" + n + ".csb", {"ani"}, {}});
        all.push_back({"res/ef_bubble_clear_s_" + n + ".csb", {"ani"}, {}});
    }
    for (int v = 1; v <= 3; ++v) all.push_back({"res/bubble_bird_" + std::to_string(v) + ".csb", {}, {{0, 210}, {300, 500}}});
    return all;
}

// Frames the code names literally.
const char* const kLiteralFrames[] = {
    "error.png",           "back_mesh.png",        "line1.png",           "ball_v1.png",
    "ball_v2.png",         "ball_v3.png",          "ball_v4.png",         "ball_v5.png",
    "btn_0.png",           "btn_2.png",            "btn_3.png",           "btn_4.png",
    "common_icon_point.png", "bt_start_icon_1.png", "bt_start_icon_2.png", "bt_review_heimu.png",
    "stage_chapter_frame_0.png", "shop_meiyuan.png", "role_icon_max.png",  "sign_select.png",
    "sign_unselect.png",   "friend_rewardbox_off.png", "friend_rewardbox_on.png"};

// Particle files the code names literally.
const char* const kLiteralParticles[] = {
    "gres/par/Kivra2_battle_effect2.plist",   "gres/par/Kivra2_battle_star1.plist",
    "gres/par/Kivra2_battle_xingguang_1.plist", "gres/par/Kivra2_battle_xingguang_2.plist",
    "gres/par/Kivra2_battle_xingguang_3.plist", "gres/par/Kivra2_battle_xingguang_4.plist",
    "gres/par/Kivra2_battle_xingguang_5.plist", "gres/par/Kivra2_battle_xingguang_7.plist",
    "gres/par/yeziguan.plist",                "gres/par/Kivra2_battle_heidong1.plist",
    "gres/par/Kivra2_battle_heidong2.plist",  "gres/par/Kivra2_battle_heidong3.plist"};

// The pre-level items, whose "des_str" is their tip frame.
const char* const kStartItems[] = {"f", "upball", "uptime", "flower", "shield"};

// Loads the tables (a fresh install's launch) and registers the sheets once.
class LevelContentTest : public ContentSuite {
protected:
    // Has to come before any test body, since radius() and the table loops read Config.
    static void SetUpTestSuite() { openContent(true); }

    // Read from the table rather than written as a number, so the geometry checks follow a change
    // of the bubble size.
    static float radius() { return static_cast<float>(Config::getBase("bubble_radius")); }
    // The distance between the centre lines of two rows of touching circles, where each row is
    // shifted by half a bubble: 2r times the sine of 60 degrees. A radius of 30 gives about 51.96,
    // less than the diameter of 60, because the rows sink into each other's gaps.
    static float rowHeight() { return 2.0f * radius() * std::sin(3.14159265f / 3.0f); }
};

TEST_F(LevelContentTest, EverySheetLoads) {
    EXPECT_TRUE(failedSheets().empty()) << joined(failedSheets());
    // Each sheet's own frames arrived: the loader waits for all of them.
    for (const std::string& sheet : contentsheets::names()) {
        // A text search and not a parse: it shows that the description can be read and has a
        // frames section, but says nothing about the single frames in it.
        const std::string plist = engine::FileLayer::instance().readString(sheet + ".plist");
        EXPECT_NE(plist.find("<key>frames</key>"), std::string::npos) << sheet;
        // The picture is expected beside the description under the same base name.
        EXPECT_TRUE(engine::FileLayer::instance().exists(sheet + ".png")) << sheet;
    }
}

TEST_F(LevelContentTest, FramesNamedByTheCodeAndTheTablesAreInASheet) {
    // Starts from the literal names and grows with those from the tables. As a set it looks up a
    // frame used by several tables only once.
    std::set<std::string> wanted(std::begin(kLiteralFrames), std::end(kLiteralFrames));
    for (const auto& kind : Config::_bubbleConfig) {
        // A bubble kind names two frames, and both have to be in a sheet.
        wanted.insert(kind.second.fzStr);
        wanted.insert(kind.second.iconStr);
    }
    for (const auto& item : Config::_itemConfig) wanted.insert(item.second.iconStr);
    // For these few items the description field is itself a frame name, so it is added besides the
    // icon taken in the loop above.
    for (const char* id : kStartItems) wanted.insert(Config::getItem(id).desStr);
    for (const auto& goods : Config::_goodsConfig) wanted.insert(goods.second.iconStr);
    for (const auto& task : Config::_taskConfig) wanted.insert(task.second.iconStr);
    // Achievements are nested, first by achievement and then by level, and each level has its own
    // icon. The skills below are built the same way.
    for (const auto& achieve : Config::_achieveConfig)
        for (const auto& level : achieve.second) wanted.insert(level.second.iconStr);
    for (const auto& day : Config::_dailyConfig) wanted.insert(day.second.iconStr);
    for (const auto& skill : Config::_enhanceInfo)
        for (const auto& level : skill.second) wanted.insert(level.second.iconStr);
    // The boss picture counts only for levels whose winType is 0. The table stores it without the
    // extension, so "abc" becomes the frame "abc.png".
    for (const auto& level : Config::_levelInfoConfig)
        if (level.second.winType == 0) wanted.insert(level.second.boss.pic + ".png");

    // The lookup waits until all the tables have been gathered, so one failure lists the whole set
    // of absent frames.
    const std::vector<std::string> missing = missingFrames(wanted);
    EXPECT_TRUE(missing.empty()) << "frames in no sheet:" << joined(missing);
}

TEST_F(LevelContentTest, LayoutsHoldEveryNodeTheCodeLooksUp) {
    const std::vector<std::string> faults = layoutFaults(layoutTable());
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// A frame or particle file a layout names but the pack lacks is logged at load.
TEST_F(LevelContentTest, EveryLayoutLoadsWithoutAnError) {
    // A particle file is read once per process: forget the loading sequence's reads.
    engine::ParticleSystem::clearFileCache();
    // The layouts are forgotten as well, so that each load below works from the file and can log
    // its errors again.
    engine::LayoutLoader::clearCache();
    std::vector<std::string> errors;
    int count = 0;
    // Goes through the folder instead of layoutTable(), so a new layout is covered without being
    // listed. Subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(fs::path(contentDir()) / "res")) {
        if (entry.path().extension() != ".json") continue;
        ++count;
        // On disk a layout is a .json file, but it is asked for under the .csb name that the code
        // uses: form_main.json is loaded as "res/form_main.csb".
        const std::string file = "res/" + entry.path().stem().string() + ".csb";
        // A null result gets its own entry, so a layout that fails without logging anything is
        // still reported.
        if (load(file, &errors) == nullptr) errors.push_back(file + ": does not load");
    }
    // An empty folder would leave the error list empty too, and the test would pass without
    // loading a layout.
    EXPECT_GT(count, 0);
    EXPECT_TRUE(errors.empty()) << joined(errors);
}

TEST_F(LevelContentTest, TimelinesHoldTheRangesTheCodePlays) {
    const std::vector<std::string> faults = timelineFaults(timelineTable());
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// Every track of every layout moves a node of its own file, and a frame track
// shows frames the sheets hold.
TEST_F(LevelContentTest, TimelineTracksFindTheirNodesAndFrames) {
    std::vector<std::string> faults;
    for (const auto& entry : fs::directory_iterator(fs::path(contentDir()) / "res")) {
        if (entry.path().extension() != ".json") continue;
        const std::string file = "res/" + entry.path().stem().string() + ".csb";
        // The tree and the timeline are obtained separately from the same file: the tree supplies
        // the nodes, the timeline the names of the nodes it moves.
        engine::Node* root = load(file);
        engine::Timeline* timeline = engine::LayoutLoader::createTimeline(file);
        if (root == nullptr || timeline == nullptr) continue;  // reported by the load test
        for (const engine::TimelineTrack& track : timeline->getData().tracks) {
            // The names are searched for in this layout's own tree, so a track left behind after a
            // node was renamed shows up here.
            if (trackNode(root, track.node) == nullptr) faults.push_back(file + ": track node \"" + track.node + "\"");
            // Only the keys of a frame track are looked up as sprite frames by their text; for
            // other properties the check ends with the node.
            if (track.property != engine::TimelineProperty::Frame) continue;
            for (const engine::TimelineKey& key : track.keys)
                if (engine::SpriteFrameCache::instance().get(key.text) == nullptr)
                    faults.push_back(file + ": track frame \"" + key.text + "\"");
        }
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(LevelContentTest, ParticleFilesExist) {
    // The literal files come first; the walk below adds those from the layouts, and the set drops
    // repeats.
    std::set<std::string> files(std::begin(kLiteralParticles), std::end(kLiteralParticles));
    // And every one a layout names.
    std::function<void(const rapidjson::Value&)> collect = [&](const rapidjson::Value& n) {
        // Ends the descent at a value that is not an object, so an odd entry among the children is
        // passed over.
        if (!n.IsObject()) return;
        // FindMember gives MemberEnd() for an absent key, which the conditions below test.
        // Indexing with an absent key would trip an assertion in RapidJSON.
        auto type = n.FindMember("type");
        auto file = n.FindMember("file");
        if (type != n.MemberEnd() && type->value.IsString() && std::string(type->value.GetString()) == "Particle" &&
            file != n.MemberEnd() && file->value.IsString())
            files.insert(file->value.GetString());
        // Calls itself for nested nodes through the captured std::function, since a lambda has no
        // name of its own to call. A node without children ends the branch.
        auto children = n.FindMember("children");
        if (children != n.MemberEnd() && children->value.IsArray())
            for (const auto& c : children->value.GetArray()) collect(c);
    };
    for (const auto& entry : fs::directory_iterator(fs::path(contentDir()) / "res")) {
        if (entry.path().extension() != ".json") continue;
        // A fresh document for each file. The set holds copies of the names, so they outlive the
        // document they were read from.
        rapidjson::Document doc;
        doc.Parse(engine::FileLayer::instance().readString("res/" + entry.path().filename().string()).c_str());
        // After a failed parse the document is still null and is skipped here; a layout that
        // cannot be loaded is the business of EveryLayoutLoadsWithoutAnError.
        if (doc.IsObject() && doc.HasMember("root")) collect(doc["root"]);
    }
    const std::vector<std::string> faults = particleFaults(files);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(LevelContentTest, BackgroundsCoverTheScreen) {
    // Chapters and timed levels may share a background; the set has each picture loaded and
    // measured once.
    std::set<std::string> names;
    for (const auto& chapter : Config::_chaptersInfoConfig) names.insert(chapter.second.bgStr);
    for (const auto& timed : Config::_timeConfig) names.insert(timed.second.bgStr);
    for (const std::string& name : names) {
        engine::Texture2D* texture = engine::TextureCache::instance().addImage("gres/pic/" + name);
        // Fatal, because the size is read from the texture next; the names after a failed one are
        // then not checked.
        ASSERT_NE(texture, nullptr) << name;
        // "back" takes the picture's size: screen-sized keeps its node space the screen's.
        EXPECT_EQ(texture->getWidth(), 720) << name;
        EXPECT_EQ(texture->getHeight(), 1280) << name;
    }
}

TEST_F(LevelContentTest, BubbleLayoutsFollowTheBubbleTable) {
    // The diameter, which is the side expected of "back". One unit of deviation is allowed in each
    // direction: with a radius of 30, sides from 59 to 61 pass.
    const float size = 2.0f * radius();
    std::vector<std::string> faults;
    for (const auto& entry : Config::_bubbleConfig) {
        const stBubbleInfo& kind = entry.second;
        const std::string& id = kind.idStr;
        // The kind "h" has numbered layouts and is checked through number 0: a uiStr of "abc"
        // gives "res/abc_0.csb" for it and "res/abc.csb" for the other kinds.
        const std::string file = "res/" + kind.uiStr + (id == "h" ? "_0" : "") + ".csb";
        engine::Node* root = load(file);
        // Without a root there is nothing more to examine for this kind, so it is reported and the
        // loop goes on with the next one. The same holds for "back" below.
        if (root == nullptr) {
            faults.push_back(id + ": " + file + " does not load");
            continue;
        }
        engine::Node* back = root->getChildByName("back");
        if (back == nullptr) {
            faults.push_back(id + ": " + file + " has no \"back\"");
            continue;
        }
        // The bubble takes the size of "back": the board and the physics assume 2r.
        if (std::fabs(back->getContentSize().width - size) > 1.0f || std::fabs(back->getContentSize().height - size) > 1.0f)
            faults.push_back(id + ": \"back\" is not " + std::to_string(static_cast<int>(size)) + " square");
        // A dynamic_cast of null is null, so an absent node and a node of another type end in the
        // same message.
        if (dynamic_cast<engine::Sprite*>(back->getChildByName("item")) == nullptr)
            faults.push_back(id + ": no sprite \"back/item\"");
        engine::Timeline* timeline = engine::LayoutLoader::createTimeline(file);
        // Only these three kinds have to offer an animation called "ani"; others may have no
        // timeline at all.
        if ((id == "t" || id == "c" || id == "q") && (timeline == nullptr || !timeline->hasAnimation("ani")))
            faults.push_back(id + ": no animation \"ani\"");
        // This kind has two nodes named "item": the one under "back" checked above and a second
        // one beside "back", which has to start hidden.
        if (id == "i") {
            engine::Node* item = root->getChildByName("item");
            // The type test comes first: when it finds no sprite, the visibility of a possibly
            // null node is not asked.
            if (dynamic_cast<engine::Sprite*>(item) == nullptr || item->isVisible())
                faults.push_back(id + ": no hidden sprite \"item\" directly under the root");
            // A depth-first lookup must find the same node.
            if (root->findChildByName("item") != item) faults.push_back(id + ": \"item\" is not the first one found");
        }
        // This kind carries three more parts under "back": a bar, a picture and a label that
        // starts hidden.
        if (id == "b") {
            if (dynamic_cast<engine::LoadingBar*>(back->getChildByName("hp_bar")) == nullptr)
                faults.push_back(id + ": no loading bar \"back/hp_bar\"");
            if (dynamic_cast<engine::Sprite*>(back->getChildByName("boss")) == nullptr)
                faults.push_back(id + ": no sprite \"back/boss\"");
            engine::Node* time = back->getChildByName("time_num");
            if (dynamic_cast<engine::Label*>(time) == nullptr || time->isVisible())
                faults.push_back(id + ": no hidden label \"back/time_num\"");
            // The action segment is played by frame number, so what matters is the length and not
            // an animation name. A duration of exactly 330 is enough.
            if (timeline == nullptr || timeline->getDuration() < 330)
                faults.push_back(id + ": the timeline does not reach the action segment 270-330");
        }
        // Besides the layout loaded above, this kind has five .gui files, numbered 0 to 4, and
        // each needs its own "back".
        if (id == "h") {
            for (int n = 0; n <= 4; ++n) {
                const std::string gui = "gres/ui/" + kind.uiStr + "_" + std::to_string(n) + ".gui";
                engine::Node* cycle = load(gui);
                if (cycle == nullptr || cycle->getChildByName("back") == nullptr)
                    faults.push_back(id + ": " + gui + " has no \"back\"");
            }
        }
    }
    // The birds are not taken from the bubble table, so they are checked on their own. A layout
    // that fails to load gives a null "par" and the same message.
    for (int v = 1; v <= 3; ++v) {
        engine::Node* bird = load("res/bubble_bird_" + std::to_string(v) + ".csb");
        engine::Node* par = bird != nullptr ? bird->getChildByName("par") : nullptr;
        if (par == nullptr || par->isVisible()) faults.push_back("bird " + std::to_string(v) + ": \"par\" not hidden");
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(LevelContentTest, FormMainKeepsTheBoardContract) {
    engine::Node* ui = load("res/form_main.csb");
    ASSERT_NE(ui, nullptr);
    // With the root at the origin and as large as the screen, positions directly under it can be
    // read as screen positions. The tutorial check further down relies on this.
    EXPECT_EQ(ui->getPosition().x, 0.0f);
    EXPECT_EQ(ui->getPosition().y, 0.0f);
    EXPECT_EQ(ui->getContentSize().width, 720.0f);
    EXPECT_EQ(ui->getContentSize().height, 1280.0f);

    engine::Node* board = ui->getChildByName("bubbles");
    ASSERT_NE(board, nullptr);
    // A shot sticks to the ceiling only while x is inside the board's width.
    const float columns = static_cast<float>(Config::getBase("coloumn_max"));
    // The extra radius makes room for the rows shifted by half a bubble. With a radius of 30 and
    // 11 columns the width is 660 + 30 = 690.
    EXPECT_FLOAT_EQ(board->getContentSize().width, 2.0f * radius() * columns + radius());
    // The board counts as empty at two children.
    EXPECT_EQ(board->getChildrenCount(), 2u);
    // This node and "bubbles_ef" below are the two children counted above; another node put under
    // the board would break that count.
    engine::Node* topLine = board->getChildByName("top_line");
    ASSERT_NE(topLine, nullptr);
    EXPECT_TRUE(topLine->getTag() == 777 || topLine->getTag() == 778) << topLine->getTag();
    engine::Node* ef = board->getChildByName("bubbles_ef");
    ASSERT_NE(ef, nullptr);
    EXPECT_EQ(ef->getPosition().x, 0.0f);
    EXPECT_EQ(ef->getPosition().y, 0.0f);
    // The ceiling is the top of the screen, the board within the walls.
    const engine::Rect boardRect = worldRect(board);
    // Measured on the screen and not in the parent's space, so an offset anywhere above the board
    // is noticed as well.
    EXPECT_FLOAT_EQ(boardRect.getMaxY(), 1280.0f);
    EXPECT_GE(boardRect.getMinX(), 0.0f);
    EXPECT_LE(boardRect.getMaxX(), 720.0f);

    engine::Node* shoot = ui->getChildByName("shoot_bubbles");
    ASSERT_NE(shoot, nullptr);
    const engine::Rect play = worldRect(shoot);
    // Covering the screen exactly from the corner makes a point in this node's space the same as a
    // point on the screen.
    EXPECT_EQ(play.getMinX(), 0.0f);
    EXPECT_EQ(play.getMinY(), 0.0f);
    EXPECT_EQ(play.size.width, 720.0f);
    EXPECT_EQ(play.size.height, 1280.0f);

    // The tutorial reads its position as the hole centre on the screen.
    engine::Node* newbie = ui->getChildByName("newbie_node");
    ASSERT_NE(newbie, nullptr);
    // A direct child of the root, so no parent in between can shift or scale its position.
    EXPECT_EQ(newbie->getParent(), ui);
    const engine::Rect hole = worldRect(newbie);
    // For a node with a size this holds only when its anchor is in the middle: a width of 100 at x
    // = 200 has to cover 150 to 250.
    EXPECT_NEAR(hole.getMinX() + hole.size.width / 2, newbie->getPositionX(), 0.01f);
    EXPECT_NEAR(hole.getMinY() + hole.size.height / 2, newbie->getPositionY(), 0.01f);

    for (int d = 0; d <= 3; ++d) {
        engine::Node* skill = childPath(ui, "skill_frame_" + std::to_string(d) + "/skill");
        ASSERT_NE(skill, nullptr) << d;
        // The tag has to repeat the number in the name, starting at 0.
        EXPECT_EQ(skill->getTag(), d) << "skill_frame_" << d;
    }
    for (int k = 1; k <= 5; ++k) {
        engine::Node* jar = childPath(ui, "bottom/jar" + std::to_string(k));
        ASSERT_NE(jar, nullptr) << k;
        // The jar names count from 1 but their tags from 0: jar1 has tag 0 and jar5 has tag 4.
        EXPECT_EQ(jar->getTag(), k - 1) << "jar" << k;
    }

    // "star_2" ends the bar; the code puts the other two between its start and end.
    engine::Node* bar = childPath(ui, "top/star_bar");
    engine::Node* star2 = childPath(ui, "top/star_2");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(star2, nullptr);
    // The right end of the bar is its position plus the share of its width that lies right of the
    // anchor. At x = 100 with a width of 200, an anchor of 0.5 puts the end at 200 and an anchor
    // of 0 at 300.
    EXPECT_NEAR(star2->getPositionX(),
                bar->getPositionX() + (1.0f - bar->getAnchorPoint().x) * bar->getContentSize().width, 0.5f);
}

TEST_F(LevelContentTest, LauncherOverLineAndJarsLeavePlayPossible) {
    engine::Node* ui = load("res/form_main.csb");
    engine::Node* frog = load("res/item_frog.csb");
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(frog, nullptr);
    engine::Node* forg = childPath(ui, "bottom/forg");
    ASSERT_NE(forg, nullptr);
    // The launcher has to hang in its place before positions are converted; on its own, its points
    // would lack the offset of "forg" and the nodes above it.
    forg->addChild(frog, -5);

    // The guide's space is "back" space; its right wall uses half the height.
    engine::Node* back = frog->getChildByName("back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getContentSize().width, back->getContentSize().height);
    // Centred on the launcher's origin: with a side of 200, the point (100, 100) in "back" is that
    // origin. Another anchor or position would shift the guide against the launcher.
    EXPECT_EQ(back->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(back->getAnchorPoint().y, 0.5f);
    EXPECT_EQ(back->getPosition().x, 0.0f);
    EXPECT_EQ(back->getPosition().y, 0.0f);

    engine::Node* ready = childPath(frog, "back/ready");
    engine::Node* wait = childPath(frog, "back/wait");
    engine::Node* over = ui->getChildByName("over_line");
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(over, nullptr);
    // The node's own zero point on the screen, taken as the centre of the loaded bubble.
    const engine::Vec2 origin = ready->convertToWorldSpace(engine::Vec2(0, 0));
    // A node's position is given in its parent's space, so the parent does the conversion. The
    // result can then be compared with the launcher's points.
    const engine::Vec2 line = over->getParent()->convertToWorldSpace(over->getPosition());
    const float r = radius();
    // Shots start below the line (a release above it fires) and inside the walls.
    EXPECT_LT(origin.y + r, line.y);
    EXPECT_GE(origin.x - r, 0.0f);
    EXPECT_LE(origin.x + r, 720.0f);
    const engine::Vec2 next = wait->convertToWorldSpace(engine::Vec2(0, 0));
    // The waiting bubble has to stay below the line with its whole radius too.
    EXPECT_LT(next.y + r, line.y);

    // Aim limit as the board set-up computes it, each position in its parent's space.
    const engine::Vec2 p(over->getPositionX() - ready->getPositionX(), over->getPositionY() - ready->getPositionY());
    // The line's height cancels out, leaving atan2(ready.y, ready.x - over.x). With "ready" at
    // (100, 20) and the line at x = 0 the angle is about 11.3 degrees, and the limit, counted from
    // straight up, about 78.7.
    const float angle = std::atan2(over->getPositionY() - p.y, 0.0f - p.x) * 180.0f / 3.14159265f;
    const float aimLimit = std::fabs(90.0f - angle);
    // The lower bound keeps the aim wide enough to play, the upper one rules out shots that run
    // almost level.
    EXPECT_GT(aimLimit, 60.0f);
    EXPECT_LT(aimLimit, 89.0f);

    // The rows kept in view start clear of the warning above the over line.
    int visible = 0;
    // The tallest start over both tables decides, so a single level with more rows can fail the
    // check.
    for (const auto& level : Config::_levelInfoConfig) visible = std::max(visible, level.second.initLines);
    for (const auto& timed : Config::_timeConfig) visible = std::max(visible, timed.second.line);
    // One full diameter below the ceiling, then one row height for each visible row. With a radius
    // of 30 and 10 rows this is 1280 - 60 - 519.6, about 700.
    const float lowestBottom = 1280.0f - 2.0f * r - static_cast<float>(visible) * rowHeight();
    // The warning zone is counted in whole diameters, not in row heights, which asks for a little
    // more room than the packed rows would take.
    EXPECT_GT(lowestBottom - line.y, 2.0f * r * static_cast<float>(Config::getBase("warning_lines")))
        << "with " << visible << " rows in view";

    // Physics bodies need a size; pegs are circles.
    std::vector<std::string> faults;
    for (const char* each : {"ball1", "ball2", "ball3", "ball4", "box1", "box2", "box3", "box4", "jar1", "jar2", "jar3",
                             "jar4", "jar5"}) {
        const std::string name = each;
        engine::Node* node = childPath(ui, "bottom/" + name);
        if (node == nullptr) continue;  // reported elsewhere
        const engine::Size s = node->getContentSize();
        if (s.width <= 0 || s.height <= 0) faults.push_back(name + ": no content size");
        // rfind with position 0 can match only at the start, so this picks the names that begin
        // with "ball". Boxes and jars may be oblong.
        if (name.rfind("ball", 0) == 0 && s.width != s.height) faults.push_back(name + ": not square");
        const engine::Rect rect = worldRect(node);
        // Touching the walls or the bottom is allowed, but the top edge has to stay strictly below
        // the line.
        if (rect.getMinX() < 0 || rect.getMaxX() > 720 || rect.getMinY() < 0 || rect.getMaxY() >= line.y)
            faults.push_back(name + ": outside the strip below the over line");
    }
    // Jar-bonus bubbles start at the jar's position + half its size, then (-80, +50), inside the walls.
    engine::Node* boardNode = ui->getChildByName("bubbles");
    for (int k = 1; k <= 5; ++k) {
        engine::Node* jar = childPath(ui, "bottom/jar" + std::to_string(k));
        if (jar == nullptr || boardNode == nullptr) continue;
        // From the jar's parent to the screen and from there into the board, because the start
        // offset is added in the board's space.
        const engine::Vec2 inBoard =
            boardNode->convertToNodeSpace(jar->getParent()->convertToWorldSpace(jar->getPosition()));
        // For a jar of 120 by 100 at (100, 0) in the board's space, the start is (100 + 60 - 80, 0
        // + 50 + 50) = (80, 100). It goes back to screen space because the walls are screen edges.
        const engine::Vec2 start = boardNode->convertToWorldSpace(
            engine::Vec2(inBoard.x + jar->getContentSize().width / 2 - 80, inBoard.y + jar->getContentSize().height / 2 + 50));
        // The bubble's whole circle is tested against the left, right and bottom edges; the top
        // plays no part here.
        if (start.x - r < 0 || start.x + r > 720 || start.y - r < 0)
            faults.push_back("jar" + std::to_string(k) + ": its bonus bubble starts outside the walls");
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// A release above the over line aims and fires; a button there would take the touch.
TEST_F(LevelContentTest, ButtonsLeaveTheAimingAreaFree) {
    engine::Node* ui = load("res/form_main.csb");
    ASSERT_NE(ui, nullptr);
    engine::Node* over = ui->getChildByName("over_line");
    ASSERT_NE(over, nullptr);
    const float line = over->getParent()->convertToWorldSpace(over->getPosition()).y;
    const float hud = 1280.0f - 200.0f;  // the head-up display's strip
    std::vector<std::string> faults;
    // Returning from the callback skips just the one node; its children are looked at in their own
    // turn.
    walkTree(ui, [&](engine::Node* node) {
        auto* widget = dynamic_cast<engine::Widget*>(node);
        // The tutorial's target is switched off outside the tutorial.
        if (widget == nullptr || !widget->isTouchEnabled() || node->getName() == "newbie_node") return;
        const engine::Rect rect = worldRect(node);
        // Only the height counts, wherever the widget lies across the screen. With the line at 400
        // and the strip from 1080 up, a widget from 380 to 420 is reported, while one from 300 to
        // 400 only touches the line and passes.
        if (rect.getMaxY() > line && rect.getMinY() < hud) faults.push_back(node->getName());
    });
    EXPECT_TRUE(faults.empty()) << "buttons in the aiming area:" << joined(faults);
}

}  // namespace
