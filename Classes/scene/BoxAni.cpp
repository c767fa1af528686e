/*
 * Builds a character from one file: init adds its layout as a child and has that layout run the
 * file's timeline. setAniInfo then chooses the frames to play, so it works only after init has
 * found a timeline.
 */
#include "scene/BoxAni.h"

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Timeline.h"

BoxAni* BoxAni::create(const std::string& file, const engine::Vec2& position) { return engine::createAutoreleased<BoxAni>(file, position); }

bool BoxAni::init(const std::string& file, const engine::Vec2& position) {
    if (!engine::Node::init()) return false;
    layout = engine::LayoutLoader::createNode(file);
    if (layout == nullptr) {
        engine::logError("scene", "character \"%s\" has no layout", file.c_str());
        return true;
    }
    layout->setPosition(position);
    addChild(layout);
    timeline = engine::LayoutLoader::createTimeline(file);
    // The timeline stands still until setAniInfo plays it.
    if (timeline) layout->runAction(timeline.get());
    return true;
}

void BoxAni::setAniInfo(int startFrame, int endFrame, bool loop, std::function<void()> onLastFrame) {
    // Also covers a layout that loaded without a timeline.
    if (!timeline) return;
    timeline->gotoFrameAndPlay(startFrame, endFrame, loop);
    if (onLastFrame) timeline->setLastFrameCallFunc(std::move(onLastFrame));
}
