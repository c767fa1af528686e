// The chapter overview.
#include "scene/BoxOverview.h"

#include <string>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"

using engine::Node;

namespace {

// Fills one card per chapter in a single pass and sends the player to the map of a chosen open
// chapter. The pass also records the highest open chapter, which the "me" button uses as its
// target. Whether a chapter is open is worked out from the stars of the one before it, so nothing
// about locks is stored here. Leaving goes either through the closing mask to a map or by sliding
// the panel out and removing it.
constexpr int kChapters = 6;

// One star is enough for a stage to count; a chapter without stages passes.
bool everyStageStarred(const stChaptersInfo& chapter) {
    User* user = Config::getUser();
    for (int stage : chapter.stages) {
        if (user->getStageStar(stage) < 1) return false;
    }
    return true;
}

}  // namespace

BoxOverview* BoxOverview::create() { return engine::createAutoreleased<BoxOverview>(); }

bool BoxOverview::init() {
    if (!engine::Layer::init()) return false;
    lastOpen = 1;
    if (!loadLayout("res/box_overview.csb")) return false;
    Node* back = getBack();
    bg = mapui::child(getRoot(), "bg");
    mapui::bind(bg, [this](engine::Ref* sender) { exit(sender); });
    bindButton("me", [this](engine::Ref* sender) { gotoStage(sender, 0); });
    mapui::setText(mapui::child(back, "cur_lv"), std::to_string(getCurLv()));

    // Stage numbers run on across chapters: with 20 and 25 stages the first two cards read "1-20"
    // and "21-45".
    int first = 1;
    for (int c = 1; c <= kChapters; ++c) {
        const stChaptersInfo info = Config::getChapters(c);
        const int n = static_cast<int>(info.stages.size());
        Node* card = mapui::child(back, mapui::format("chapter_%d", c));
        mapui::setText(mapui::child(card, "lv"), mapui::format("%d-%d", first, first + n - 1));
        first += n;

        // Chapter 1 skips the test because isLock() would measure it against its own stars.
        if (c == 1 || isLock(c)) {
            mapui::setVisible(mapui::child(card, "lock"), false);
            mapui::setVisible(mapui::child(card, "count"), true);
            mapui::setVisible(mapui::child(card, "star"), true);
            mapui::setText(mapui::child(card, "count"), mapui::format("%d/%d", Config::getChaptersStar(c), 3 * n));
            mapui::bind(mapui::child(card, "btn"), [this, c](engine::Ref* sender) { gotoStage(sender, c); });
            // Chapters are visited in rising order, so the last write leaves the highest open one.
            lastOpen = c;
        } else {
            mapui::setFrame(card, "stage_chapter_frame_0.png");
            mapui::setVisible(mapui::child(card, "lock"), true);
            mapui::setVisible(mapui::child(card, "star"), false);
            mapui::setActive(mapui::child(card, "btn"), false);
        }
    }
    return true;
}

// Opening takes both conditions: enough stars in the previous chapter and no stage there without
// one. If 40 stars are asked for, 40 with one stage still at zero keep the chapter shut.
bool BoxOverview::isLock(int chapter) {
    const int previous = chapter - 1 < 1 ? 1 : chapter - 1;
    return Config::getChaptersStar(previous) >= Config::getChapters(chapter).star &&
           everyStageStarred(Config::getChapters(previous));
}

int BoxOverview::getCurLv() {
    User* user = Config::getUser();
    int number = 0;
    for (int c = 1; c <= kChapters; ++c) {
        for (int stage : Config::getChapters(c).stages) {
            // Counted before the test, so the result starts from 1: with 20 starred stages in
            // chapter 1 and the third of chapter 2 unstarred, it is 23.
            ++number;
            if (user->getStageStar(stage) == 0) return number;
        }
    }
    return number;
}

void BoxOverview::gotoStage(engine::Ref*, int chapter) {
    // One jump at a time: the mask lets taps through while it closes.
    if (changing_) return;
    changing_ = true;
    // The target is fixed now and captured by value for the delayed callback.
    const int target = chapter == 0 ? lastOpen : chapter;
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this, target] { openChapterMap(target); });
}

void BoxOverview::openChapterMap(int chapter) { FormStage::openMap(chapter); }

void BoxOverview::exit(engine::Ref*) {
    mapui::playClick();
    // Stops a second tap on the background from starting another slide during the half second
    // before removal.
    if (engine::Widget* widget = mapui::widget(bg)) widget->setTouchEnabled(false);
    // It slides out the way it came, then goes.
    Node* back = getBack();
    if (back == nullptr) {
        removeNow();
        return;
    }
    back->runAction(engine::Sequence::create({engine::MoveBy::create(0.5f, engine::Vec2(610.0f, 0.0f)),
                                              engine::CallFunc::create([this] { removeNow(); })}));
}
