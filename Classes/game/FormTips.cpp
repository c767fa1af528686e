/*
 * Plays the stretch of the banner timeline that belongs to the tip type, then lets the level go
 * on. init() picks the end signal: the segment's last frame when there is both a segment and a
 * timeline, otherwise the 0.6 second wait that also times the ready sound. Both routes lead to
 * finish(), which posts the notification and removes the banner.
 */
#include "game/FormTips.h"

#include <new>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Timeline.h"
#include "game/PlayEffects.h"

namespace {
constexpr const char* kLayout = "res/box_start_tips.csb";

struct Segment {
    int type;
    int start;
    int end;
};
// Type 5 has no entry, so segmentOf() returns false for it and leaves both frame arguments
// untouched. Type 3 plays frames 300 to 440 once.
constexpr Segment kSegments[] = {
    {0, 469, 590}, {1, 0, 140}, {2, 150, 290}, {3, 300, 440}, {4, 600, 740}, {6, 750, 885},
};
}  // namespace

FormTips* FormTips::create(int tipType, int /*goalValue*/) { return engine::createAutoreleased<FormTips>(tipType); }

bool FormTips::segmentOf(int tipType, int& startFrame, int& endFrame) {
    for (const Segment& s : kSegments) {
        if (s.type == tipType) {
            startFrame = s.start;
            endFrame = s.end;
            return true;
        }
    }
    return false;
}

bool FormTips::init(int tipType) {
    if (!engine::Layer::init()) return false;

    engine::Node* root = engine::LayoutLoader::createNode(kLayout);
    if (root != nullptr) {
        addChild(root);
        timeline_ = engine::LayoutLoader::createTimeline(kLayout);
        if (timeline_ != nullptr) root->runAction(timeline_);
    }

    int start = 0;
    int end = 0;
    bool hasSegment = segmentOf(tipType, start, end);
    if (hasSegment && timeline_ != nullptr) {
        timeline_->gotoFrameAndPlay(start, end, false);
        timeline_->setLastFrameCallFunc([this] { finish(); });
    } else if (!hasSegment) {
        // Without a segment the banner would never end and the level would never start.
        engine::logWarn("FormTips", "tip type %d has no segment; the level starts after the wait", tipType);
    } else {
        engine::logError("FormTips", "%s has no timeline; the level starts after the wait", kLayout);
    }
    // A layout that failed to load also ends after the wait, because timeline_ then stays null.
    bool endsAfterWait = !hasSegment || timeline_ == nullptr;

    runAction(playfx::callAfter(0.6f, [this, endsAfterWait] {
        playfx::playSound("audio/Kivra2_ready.mp3");
        if (endsAfterWait) finish();
    }));
    return true;
}

void FormTips::finish() {
    if (posted_) return;
    // Set before the post, so a finish() reached from an observer returns at once.
    posted_ = true;
    engine::NotificationCenter::instance().post("TouchTips");
    removeFromParent();
}
