/*
 * Loads layouts with their timelines and builds the short action sequences level play runs on its
 * nodes. There are two ways to load: addAnimated needs a parent and may return null, while
 * loadAnimated puts empty objects in place of what failed. playOnce builds on addAnimated and
 * removeAfter, so its node removes itself.
 */
#include "game/PlayEffects.h"

#include <utility>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Timeline.h"
#include "engine/TimelineData.h"

namespace playfx {

using engine::Node;
using engine::Timeline;

void playSound(const std::string& file) {
    if (Config::_isPlaySound) engine::Audio::instance().playEffect(file);
}

// With v of (10, 0) the moves are +10, -12 and +2, so the node ends where it began.
engine::Sequence* bumpMoves(const engine::Vec2& v) {
    return engine::Sequence::create({engine::MoveBy::create(0.15f, v), engine::MoveBy::create(0.07f, v * -1.2f),
                                     engine::MoveBy::create(0.02f, v * 0.2f)});
}

engine::Sequence* removeAfter(float seconds) {
    return engine::Sequence::create({engine::DelayTime::create(seconds), engine::RemoveSelf::create()});
}

engine::Sequence* callAfter(float seconds, std::function<void()> then) {
    return engine::Sequence::create({engine::DelayTime::create(seconds), engine::CallFunc::create(std::move(then))});
}

Node* addAnimated(const std::string& file, Node* parent, Timeline** timeline, int z) {
    // Set first, so the caller reads null after each early return too.
    if (timeline != nullptr) *timeline = nullptr;
    Node* node = engine::LayoutLoader::createNode(file);
    if (node == nullptr || parent == nullptr) return nullptr;
    parent->addChild(node, z);
    if (Timeline* t = engine::LayoutLoader::createTimeline(file)) {
        node->runAction(t);
        if (timeline != nullptr) *timeline = t;
    }
    return node;
}

Node* playOnce(const std::string& file, const std::string& animation, Node* parent, float life, int z) {
    Timeline* timeline = nullptr;
    Node* node = addAnimated(file, parent, &timeline, z);
    if (node == nullptr) return nullptr;
    if (timeline != nullptr && !animation.empty()) timeline->play(animation, false);
    // The life runs independently of the animation: a shorter one cuts it off.
    node->runAction(removeAfter(life));
    return node;
}

Node* loadAnimated(const std::string& file, Timeline** timeline) {
    Node* node = engine::LayoutLoader::createNode(file);
    Timeline* tl = node != nullptr ? engine::LayoutLoader::createTimeline(file) : nullptr;
    if (node == nullptr) node = Node::create();
    // An empty timeline lets callers start frames without a check.
    if (tl == nullptr) tl = Timeline::create(engine::TimelineData());
    node->runAction(tl);
    if (timeline != nullptr) *timeline = tl;
    return node;
}

void setText(Node* node, const std::string& text) {
    // The cast gives null for a null node and for one that is not a label, so both are ignored.
    if (auto* label = dynamic_cast<engine::Label*>(node)) label->setString(text);
}

void setShown(Node* node, bool shown) {
    if (node != nullptr) node->setVisible(shown);
}

}  // namespace playfx
