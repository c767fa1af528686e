// The screens' content: every layout the scenes load (loading, menu, settings,
// comic, chapter maps, bars, overview, stage entry, result dialogs and their
// characters), with the nodes they look up and the timeline ranges and
// animations they play; the sprite frames, pictures and particle files they
// name. Whole-tree checks (every layout loads without an error, every track
// finds its node and frames) are LevelContentTest's.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ContentChecks.h"
#include "config/Config.h"
#include "engine/FileLayer.h"

namespace {

using namespace contenttest;

constexpr int kChapters = 6;
constexpr int kSlots = 3;  // the stage entry's pre-level item slots

// The goal categories of the stages on the chapter maps.
std::set<int> mapGoalCategories() {
    std::set<int> categories;
    for (int c = 1; c <= kChapters; ++c)
        for (int stage : Config::getChapters(c).stages) categories.insert(Config::getLevel(stage).winType);
    return categories;
}

std::vector<NodeSpec> under(const std::string& parent, const std::vector<NodeSpec>& nodes) {
    std::vector<NodeSpec> out;
    for (const NodeSpec& n : nodes) out.push_back({parent + "/" + n.path, n.kind});
    return out;
}

// Every node the scenes look up, by file. Chapter maps get one button per stage
// of the chapter table, and the stage entry one goal marker per category in use.
std::vector<LayoutSpec> layoutTable() {
    using K = Kind;
    std::vector<LayoutSpec> all = {
        {"res/box_loading.csb", {}},
        {"res/box_loading_1.csb", {}},
        {"res/box_loading_2.csb", {}},
        {"res/form_menu.csb", {{"back"}, {"back/guest", K::Widget}, {"back/setting", K::Widget}, {"back/fb_login", K::Widget}}},
        {"res/sound_setting.csb",
         {{"back"}, {"back/fb_icon"}, {"back/fb_logout", K::Widget}, {"back/guest_icon"},
          {"back/guest_logout", K::Widget}, {"back/sign", K::Widget}, {"back/btn_ok", K::Widget},
          {"back/sound_switch", K::Widget}, {"back/sound"}}},
        {"res/sound_setting2.csb",
         {{"back"}, {"back/exit", K::Widget}, {"back/btn_ok", K::Widget}, {"back/sound_switch", K::Widget}, {"back/sound"}}},
        {"res/ef_ani_cloud.csb", {}},
        {"res/ani_kivra.csb", {}},
        {"res/ani_kivra_momo_1.csb", {}},
        {"res/ani_kivra_nini_1.csb", {}},
    };
    for (int page = 1; page <= 3; ++page)
        all.push_back({"res/box_manhua_" + std::to_string(page) + ".csb", {{"itemBack", K::Widget}}});

    for (int c = 1; c <= kChapters; ++c) {
        std::vector<NodeSpec> map = {{"sv", K::ScrollView}, {"sv/back"}, {"sv/back/stage"},
                                     {"sv/back/pre", K::Widget}, {"sv/back/next", K::Widget}, {"sv/back/cloud_pre"},
                                     {"sv/back/cloud_next"}, {"sv/back/target_num", K::Label},
                                     {"sv/back/cur_num", K::Label}, {"sv/back/unlock_word"}};
        const int stages = static_cast<int>(Config::getChapters(c).stages.size());
        for (int j = 1; j <= stages; ++j) {
            const std::string button = "sv/back/stage/stage_" + std::to_string(j);
            map.push_back({button, K::Widget});
            append(map, under(button, numbered("icon_%d", 1, 3, K::Any)));
            map.push_back({button + "/mode", K::Sprite});
        }
        all.push_back({"res/item_stage_" + std::to_string(c) + ".csb", map});
    }

    std::vector<NodeSpec> top = {{"back"}, {"back/vit_max", K::Label}, {"back/vit_time", K::Label}};
    append(top, numbered("back/num_%d", 0, 2, K::Label));
    append(top, numbered("back/add_%d", 0, 2, K::Widget));
    all.push_back({"res/box_top.csb", top});

    std::vector<NodeSpec> bottom = {{"back"}, {"back/tips"}};
    append(bottom, numbered("back/btn_%d", 0, 9, K::Widget));
    all.push_back({"res/box_bottom.csb", bottom});

    std::vector<NodeSpec> overview = {{"bg", K::Widget}, {"back"}, {"back/me", K::Widget}, {"back/cur_lv", K::Label}};
    for (int c = 1; c <= kChapters; ++c) {
        const std::string card = "back/chapter_" + std::to_string(c);
        overview.push_back({card, K::Sprite});
        append(overview, under(card, {{"lv", K::Label}, {"lock"}, {"count", K::Label}, {"star"}, {"btn", K::Widget}}));
    }
    all.push_back({"res/box_overview.csb", overview});

    std::vector<NodeSpec> stage = {{"back"},           {"cover"},           {"back/video", K::Widget},
                                   {"back/exit", K::Widget}, {"back/start", K::Widget}, {"back/level_num", K::Label},
                                   {"back/tips", K::Sprite}, {"back/vit_icon"}};
    append(stage, numbered("back/star_%d", 0, 2, K::Any));
    append(stage, numbered("back/frame_%d", 0, kSlots - 1, K::Sprite));
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string button = "back/btn_" + std::to_string(slot);
        stage.push_back({button, K::Button});
        append(stage, under(button, {{"count", K::Label}, {"coin"}, {"cost", K::Label}, {"check"}}));
    }
    for (int category : mapGoalCategories()) stage.push_back({"back/type_" + std::to_string(category)});
    all.push_back({"res/box_stage.csb", stage});

    std::vector<NodeSpec> win = {{"back"},
                                 {"back/video", K::Widget},
                                 {"back/continue", K::Widget},
                                 {"back/fbshare", K::Widget},
                                 {"back/score_num", K::Label},
                                 {"back/coin_num", K::Label},
                                 {"back/coin"},
                                 {"back/vit_num", K::Label},
                                 {"back/vit"}};
    append(win, numbered("back/star_frame_%d", 0, 2, K::Any));
    append(win, numbered("back/star_frame_%d/star", 0, 2, K::Any));
    all.push_back({"res/box_win.csb", win});

    all.push_back({"res/box_fail.csb",
                   {{"back"}, {"back/video", K::Widget}, {"back/continue", K::Widget}, {"back/restart", K::Widget},
                    {"back/score_num", K::Label}}});
    all.push_back({"res/box_revive2.csb",
                   {{"back"}, {"back/video", K::Widget}, {"back/btn_ok", K::Widget}, {"back/exit", K::Widget},
                    {"back/cost", K::Label}}});
    return all;
}

// The comic's pages: a tap skips to the tail, which must lie inside "p1".
struct ComicPage {
    const char* file;
    int tailStart;
    int tailEnd;
};
const ComicPage kComicPages[] = {
    {"res/box_manhua_1.csb", 400, 520}, {"res/box_manhua_2.csb", 400, 500}, {"res/box_manhua_3.csb", 200, 280}};

// The animations and frame ranges the scenes play.
std::vector<TimelineSpec> timelineTable() {
    const std::pair<int, int> opening{0, 50};
    const std::pair<int, int> closing{100, 130};
    std::vector<TimelineSpec> all = {
        {"res/box_loading.csb", {"ani"}, {}},
        {"res/box_loading_1.csb", {"ani"}, {}},
        {"res/box_loading_2.csb", {"ani"}, {}},
        {"res/form_menu.csb", {}, {{0, 100}, {100, 300}}},
        {"res/sound_setting.csb", {}, {opening, closing}},
        {"res/ef_ani_cloud.csb", {"cloud1"}, {}},
        {"res/box_stage.csb", {}, {opening, closing}},
        {"res/ani_kivra_momo_1.csb", {}, {{0, 50}, {100, 450}, {500, 550}}},
        {"res/ani_kivra_nini_1.csb", {}, {{0, 50}, {100, 450}, {500, 550}}},
        {"res/box_win.csb", {}, {opening, {200, 245}}},
        {"res/box_fail.csb", {}, {opening, {200, 250}}},
        {"res/ani_kivra.csb", {}, {{0, 120}}},
    };
    for (const ComicPage& page : kComicPages) all.push_back({page.file, {"p1"}, {{page.tailStart, page.tailEnd}}});
    for (int c = 1; c <= kChapters; ++c) all.push_back({"res/item_stage_" + std::to_string(c) + ".csb", {"layer_ani"}, {}});
    return all;
}

// Frames the scenes name literally ("error.png" is the fallback of every lookup).
const char* const kLiteralFrames[] = {"error.png", "back_mesh.png", "common_icon_point.png",
                                      "stage_chapter_frame_0.png", "bt_start_icon_1.png", "bt_start_icon_2.png"};

// Particle files the scenes name literally.
const char* const kLiteralParticles[] = {"gres/par/Kivra2_zhangjieanniuxuanzhuan.plist", "gres/par/jiesuan.plist",
                                         "gres/par/jiesuan3.plist", "gres/par/jiesun4.plist"};

class SceneContentTest : public ContentSuite {
protected:
    static void SetUpTestSuite() { openContent(true); }
};

TEST_F(SceneContentTest, LayoutsLoadWithoutAnErrorAndHoldEveryNodeTheScenesLookUp) {
    std::vector<std::string> faults = layoutFaults(layoutTable());
    // A frame, picture or particle file a layout names but the pack lacks is logged at load.
    for (const LayoutSpec& spec : layoutTable()) load(spec.file, &faults);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(SceneContentTest, TimelinesHoldTheAnimationsAndRangesTheScenesPlay) {
    std::vector<std::string> faults = timelineFaults(timelineTable());
    for (const ComicPage& page : kComicPages) {
        engine::Timeline* timeline = engine::LayoutLoader::createTimeline(page.file);
        int start = 0, end = 0;
        if (timeline == nullptr || !timeline->animationRange("p1", start, end)) continue;  // reported above
        // A tap between frame 1 and the tail start skips; the page ends where "p1" ends.
        if (start > 1 || end != page.tailEnd)
            faults.push_back(std::string(page.file) + ": \"p1\" is " + std::to_string(start) + "-" +
                             std::to_string(end) + "; it must start by frame 1 and end with the tail at " +
                             std::to_string(page.tailEnd));
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(SceneContentTest, FramesThePicturesAndParticlesTheScenesNameExist) {
    std::set<std::string> frames(std::begin(kLiteralFrames), std::end(kLiteralFrames));
    // The map marks each goal category other than 1 with "btn_<category>.png".
    for (int category : mapGoalCategories())
        if (category != 1) frames.insert("btn_" + std::to_string(category) + ".png");
    // The stage entry's slots: the item's tip frame and its picture on disk.
    std::vector<std::string> faults;
    for (int category : mapGoalCategories()) {
        auto set = Config::_startItemConfig.find(category);
        if (set == Config::_startItemConfig.end() || set->second.items.size() < static_cast<size_t>(kSlots)) {
            faults.push_back("goal category " + std::to_string(category) + ": fewer than 3 start items");
            continue;
        }
        for (const stRewardInfo& slot : set->second.items) {
            const stItemInfo item = Config::getItem(slot.item.idStr);
            frames.insert(item.desStr);
            const std::string picture = "gres/img/santu/" + item.iconStr;
            if (!engine::FileLayer::instance().exists(picture)) faults.push_back(slot.item.idStr + ": no " + picture);
        }
    }
    for (const std::string& frame : missingFrames(frames)) faults.push_back("frame in no sheet: " + frame);
    const std::set<std::string> particles(std::begin(kLiteralParticles), std::end(kLiteralParticles));
    for (const std::string& fault : particleFaults(particles)) faults.push_back(fault);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

}  // namespace
