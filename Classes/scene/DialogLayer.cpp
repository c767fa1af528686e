/*
 * Gives dialogs their common life: load a layout, bind its buttons, run its timeline, and remove
 * the dialog after a closing range. loadLayout() sets the root, the "back" panel and the file name
 * that the other helpers rely on, so it must come first. The opening and closing ranges share one
 * timeline, and close() takes over its last-frame callback to remove the dialog.
 */
#include "scene/DialogLayer.h"

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Timeline.h"
#include "scene/BoxAni.h"
#include "scene/MapUi.h"

namespace {

constexpr int kEnterEnd = 50;
constexpr int kIdleStart = 100;
constexpr int kIdleEnd = 450;
constexpr int kLeaveStart = 500;
constexpr int kLeaveEnd = 550;

}  // namespace

// Handlers usually capture the dialog, so none may stay registered after it is gone.
DialogLayer::~DialogLayer() { engine::NotificationCenter::instance().removeAllObservers(this); }

bool DialogLayer::loadLayout(const std::string& file, int z, const std::string& backName) {
    file_ = file;
    root_ = engine::LayoutLoader::createNode(file);
    if (root_ == nullptr) {
        engine::logError("dialog", "layout \"%s\" does not load", file.c_str());
        return false;
    }
    addChild(root_, z);
    // A missing panel does not fail the load; back_ may then be null although the result is true.
    back_ = mapui::child(root_, backName);
    return true;
}

void DialogLayer::bindButton(const std::string& name, Handler onClick) {
    bindButton(back_, name, std::move(onClick));
}

void DialogLayer::bindButton(engine::Node* parent, const std::string& name, Handler onClick) {
    mapui::bind(mapui::child(parent, name), std::move(onClick));
}

void DialogLayer::playOpening(int openEnd, int loopStart, int loopEnd) {
    timeline_ = mapui::playOpening(root_, file_, openEnd, loopStart, loopEnd);
}

void DialogLayer::playAnimation(const std::string& name, bool loop) {
    // A timeline already started by playOpening() is reused, so the root never runs two of them.
    if (timeline_ == nullptr) {
        timeline_ = engine::LayoutLoader::createTimeline(file_);
        if (timeline_ == nullptr || root_ == nullptr) return;
        root_->runAction(timeline_);
    }
    timeline_->play(name, loop);
}

void DialogLayer::close(int start, int end, std::function<void()> beforeRemove) {
    if (closing_) return;
    // Set before anything plays, so a second tap can neither restart the range nor run
    // beforeRemove twice.
    closing_ = true;
    auto finish = [this, beforeRemove = std::move(beforeRemove)] {
        if (beforeRemove) beforeRemove();
        removeNow();
    };
    if (timeline_ == nullptr) {
        // Without a timeline the removal happens inside this call, so a caller must not count on
        // the dialog afterwards.
        finish();
        return;
    }
    timeline_->gotoFrameAndPlay(start, end, false);
    // Replaces the callback the opening may have left, which would otherwise start its loop again.
    timeline_->setLastFrameCallFunc(std::move(finish));
}

void DialogLayer::removeNow() {
    // The caller may be one of our own buttons or timeline callbacks.
    engine::RefPtr<DialogLayer> keep(this);
    removeFromParent();
}

BoxAni* DialogLayer::addCharacter(engine::Node* parent, const std::string& file, const engine::Vec2& at, float scale,
                                  int z) {
    if (parent == nullptr) return nullptr;
    BoxAni* ani = BoxAni::create(file, at);
    if (ani == nullptr) return nullptr;
    ani->setScale(scale);
    parent->addChild(ani, z);
    ani->setAniInfo(0, kEnterEnd, false, [ani] { ani->setAniInfo(kIdleStart, kIdleEnd, true, nullptr); });
    // Kept as a plain pointer for leaveCharacters(); the parent owns the character and must not
    // drop it before then.
    characters_.push_back(ani);
    return ani;
}

BoxAni* DialogLayer::addSlidingCharacter(const std::string& file) {
    // Starts at x = -100 and moves 200 to the right, ending at x = 100. It is not in characters_,
    // so leaveCharacters() does not touch it.
    BoxAni* ani = BoxAni::create(file, engine::Vec2(-100.0f, 470.0f));
    if (ani == nullptr) return nullptr;
    addChild(ani);
    ani->setAniInfo(0, 120, true, nullptr);
    ani->runAction(engine::MoveBy::create(0.6f, engine::Vec2(200.0f, 0.0f)));
    return ani;
}

void DialogLayer::leaveCharacters() {
    for (BoxAni* ani : characters_) {
        // Hidden rather than removed, so the pointers in characters_ stay usable.
        ani->setAniInfo(kLeaveStart, kLeaveEnd, false, [ani] { ani->setVisible(false); });
    }
}

void DialogLayer::observe(const std::string& name, Handler handler) {
    engine::NotificationCenter::instance().addObserver(this, name, std::move(handler));
}

void DialogLayer::showVideoButtonFor(engine::Ref* adResult) {
    auto* boxed = dynamic_cast<engine::Integer*>(adResult);
    if (boxed == nullptr) return;
    engine::Node* video = mapui::optionalChild(back_, "video");
    // A watched advert and an unavailable one both hide the button, a ready one shows it, and
    // other values leave it as it is.
    if (boxed->getValue() == kAdWatched || boxed->getValue() == kAdNotReady) mapui::setVisible(video, false);
    if (boxed->getValue() == kAdReady) mapui::setVisible(video, true);
}
