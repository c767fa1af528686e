/*
 * Builds a list row from a layout file and plays its staggered entrance.
 */
#include "store/ListRows.h"

#include <cstdint>

#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "scene/MapUi.h"

namespace listrows {

namespace {

constexpr float kSlideTime = 0.2f;
constexpr float kFirstDelay = 0.25f;
// Slot 0 starts moving after 0.25 s; slot 3 starts after 0.25 + 3 * 0.12 = 0.61 s and arrives at
// 0.81 s.
constexpr float kStagger = 0.12f;
constexpr uint8_t kRowOpacity = 1;

}  // namespace

engine::Node* loadInto(engine::Node* row, const std::string& file) {
    engine::Node* root = engine::LayoutLoader::createNode(file);
    if (root == nullptr) {
        engine::logError("rows", "row layout \"%s\" does not load", file.c_str());
        return nullptr;
    }
    row->addChild(root);
    engine::Node* back = mapui::child(root, "back");
    // A layout without "back" stays attached to the row, but the row keeps its size and the caller
    // gets null.
    if (back != nullptr) row->setContentSize(back->getContentSize());
    return back;
}

void slideIn(engine::Node* row, int slot) {
    const float delay = static_cast<float>(slot) * kStagger + kFirstDelay;
    row->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay),
         engine::Spawn::create({engine::MoveBy::create(kSlideTime, engine::Vec2(-kSlideDistance, 0.0f)),
                                engine::FadeTo::create(kSlideTime, kRowOpacity)})}));
}

}  // namespace listrows
