// Small helpers shared by the map, its bars and the stage and result dialogs: node lookup
// in loaded layouts, texts, pictures, button binding, sounds and stored counters. Every
// helper takes a null node quietly, so a layout that lacks a node logs once at lookup and
// the screen goes on without it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "config/Config.h"
#include "game/PlayEffects.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"

namespace mapui {

// A direct child by name (a scroll view answers for its items); logs when it is missing.
inline engine::Node* child(engine::Node* parent, const std::string& name) {
    if (parent == nullptr) return nullptr;
    engine::Node* found = parent->getChildByName(name);
    if (found == nullptr) {
        engine::logError("layout", "node \"%s\" missing under \"%s\"", name.c_str(), parent->getName().c_str());
    }
    return found;
}

// Like child(), for nodes that may legitimately be absent.
inline engine::Node* optionalChild(engine::Node* parent, const std::string& name) {
    return parent == nullptr ? nullptr : parent->getChildByName(name);
}

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

inline void setText(engine::Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<engine::Label*>(node)) label->setString(text);
}

inline std::string textOf(engine::Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    return label == nullptr ? std::string() : label->getString();
}

inline void setVisible(engine::Node* node, bool visible) {
    if (node != nullptr) node->setVisible(visible);
}

// A sheet frame through the game's fallback lookup.
inline void setFrame(engine::Node* node, const std::string& frameName) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite == nullptr) return;
    if (engine::SpriteFrame* frame = Config::safeSpriteFrame(frameName)) sprite->setFrame(frame);
}

inline engine::Widget* widget(engine::Node* node) { return dynamic_cast<engine::Widget*>(node); }

inline void bind(engine::Node* node, std::function<void(engine::Ref*)> onClick) {
    if (engine::Widget* w = widget(node)) {
        w->addClickListener(std::move(onClick));
    } else if (node != nullptr) {
        engine::logError("layout", "node \"%s\" is not a button", node->getName().c_str());
    }
}

// Touch and look together: an open button takes touches and looks enabled, a locked one neither.
inline void setActive(engine::Node* node, bool active) {
    if (engine::Widget* w = widget(node)) {
        w->setTouchEnabled(active);
        w->setEnabled(active);
    }
}

// The layout file's timeline, run by root (the node loaded from that file). Null when the
// file has no timeline or there is no root; the caller picks what it plays.
inline engine::Timeline* runTimeline(engine::Node* root, const std::string& file) {
    if (root == nullptr) return nullptr;
    engine::Timeline* timeline = engine::LayoutLoader::createTimeline(file);
    if (timeline != nullptr) root->runAction(timeline);
    return timeline;
}

// Runs the layout's timeline on root: frames 0..openEnd once, then, when a loop is
// given, loopStart..loopEnd looping. Null when the file has no timeline.
inline engine::Timeline* playOpening(engine::Node* root, const std::string& file, int openEnd, int loopStart = -1,
                                     int loopEnd = -1) {
    engine::Timeline* timeline = runTimeline(root, file);
    if (timeline == nullptr) return nullptr;
    timeline->gotoFrameAndPlay(0, openEnd, false);
    if (loopStart >= 0) {
        timeline->setLastFrameCallFunc([timeline, loopStart, loopEnd] {
            timeline->gotoFrameAndPlay(loopStart, loopEnd, true);
        });
    }
    return timeline;
}

inline void playSound(const std::string& file) { playfx::playSound(file); }

inline void playClick() { playfx::playClick(); }

// A new scene holding a new T (made with init(args...)); the scene stays empty when T
// does not initialise (its init logs why).
template <class T, class... Args>
engine::Scene* sceneWith(Args&&... args) {
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr) return nullptr;
    if (T* layer = engine::createAutoreleased<T>(std::forward<Args>(args)...)) scene->addChild(layer);
    return scene;
}

inline engine::Settings& settings() { return engine::Settings::instance(); }

inline std::string taskKey(int type) { return Config::taskKey(type); }

inline void addSettingInt(const std::string& key, int delta) {
    settings().setInt(key, Config::addSaturated(settings().getInt(key, 0), delta));
}

}  // namespace mapui
