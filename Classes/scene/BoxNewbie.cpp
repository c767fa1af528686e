// The tutorial overlay.
#include "scene/BoxNewbie.h"

#include <cmath>

#include "engine/Action.h"
#include "engine/ClippingNode.h"
#include "engine/ColorLayer.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/PolygonNode.h"
#include "engine/SceneRunner.h"
#include "engine/Timeline.h"
#include "engine/Touch.h"
#include "scene/MapUi.h"

using engine::Vec2;

namespace {

// Darkens the screen with an inverted clipping node whose stencil is a circle, and blocks touches
// outside a square in the circle's middle. addTouchNode() stores the hole and bubble placement,
// updateView() builds a fresh mask from it, setMess() puts the bubble at the stored spot, and
// show() fades the new shade in. That order matters, since each step reads what the earlier ones
// left. Touch filtering reads the stored hole and the overlay's visibility, not the mask, so
// clear() removes the darkness but keeps touches blocked.
constexpr const char* kTag = "BoxNewbie";
// The text area of the message, for wrapping.
const engine::Size kMessArea(150.0f, 220.0f);
// The hand points at the hole from just below right of its centre.
const Vec2 kHandOffset(10.0f, -10.0f);
constexpr unsigned kHoleSegments = 50;
constexpr float kHoleStartAngle = 3.14159265358979f / 2.0f;
// The alpha here is replaced once show() runs, which restarts the shade at 0 and fades it to
// kShownOpacity.
const engine::Color4B kShade(12, 12, 12, 125);

}  // namespace

BoxNewbie* BoxNewbie::create() { return engine::createAutoreleased<BoxNewbie>(); }

bool BoxNewbie::init() {
    if (!engine::Layer::init()) return false;
    layout = engine::LayoutLoader::createNode(kLayout);
    if (layout == nullptr) {
        engine::logError(kTag, "%s did not load", kLayout);
        return false;
    }
    addChild(layout);
    if (auto* mess = dynamic_cast<engine::Label*>(mapui::child(mapui::child(layout, "mess_back"), "mess"))) {
        mess->setTextAreaSize(kMessArea);
    }
    mask = nullptr;

    // The animation is optional: without a timeline the overlay still works, with a hand that does
    // not move.
    timeline = engine::LayoutLoader::createTimeline(kLayout);
    if (timeline != nullptr) {
        layout->runAction(timeline);
        timeline->play("ani_hand", true);
    }

    engine::TouchListener* touches = engine::TouchListener::create();
    // With swallowing on, a touch that onTouchBegan() claims by returning true goes no further,
    // while false passes it on to the controls underneath.
    touches->setSwallowTouches(true);
    touches->onBegan = [this](engine::Touch* touch) { return onTouchBegan(touch); };
    engine::SceneRunner::instance().getEventDispatcher().addTouchListener(touches, this);
    return true;
}

void BoxNewbie::addTouchNode(const Vec2& centre, float radius, const Vec2& messPosition, bool flipMess) {
    // The centre is in world coordinates: updateView() converts it for drawing and letsThrough()
    // compares it with world touches. The visible hole stays where it was until updateView() runs.
    holeCentre = centre;
    holeRadius = radius;
    messPos = messPosition;
    messFlip = flipMess;
    if (engine::Node* hand = mapui::child(layout, "point")) hand->setPosition(centre + kHandOffset);
}

void BoxNewbie::updateView() {
    // Without this the previous mask would stay a child and its shade would darken the old hole.
    clear();
    const engine::Size size = getContentSize();
    engine::ClippingNode* clipper = engine::ClippingNode::create();
    clipper->setContentSize(size);
    clipper->setAnchorPoint(Vec2(0.0f, 0.0f));
    clipper->setPosition(0.0f, 0.0f);
    // Inverted, the clipper draws the shade outside the stencil. An empty stencil therefore cuts
    // nothing out.
    clipper->setInverted(true);

    engine::ColorLayer* shade = engine::ColorLayer::create(kShade, size.width, size.height);
    clipper->addChild(shade, 0, kShadeTag);

    engine::PolygonNode* hole = engine::PolygonNode::create();
    // Before the first placement there is no hole: the whole screen stays dark.
    if (holeRadius > 0.0f) {
        hole->drawSolidCircle(convertToNodeSpace(holeCentre), holeRadius, kHoleStartAngle, kHoleSegments,
                              engine::Color4F::white());
    }
    clipper->setStencil(hole);

    mask = clipper;
    // The negative order keeps the mask behind the layout, so the hand and the bubble are not
    // darkened.
    addChild(mask, -1);
}

void BoxNewbie::setMess(const std::string& text, const Vec2& /*point*/) {
    engine::Node* bubble = mapui::child(layout, "mess_back");
    if (bubble == nullptr) return;
    if (text.empty()) {
        bubble->setVisible(false);
    } else {
        bubble->setVisible(true);
        mapui::setText(mapui::child(bubble, "mess"), text);
        bubble->setPosition(messPos);
    }
    // Taking the absolute value first makes repeated calls stable: a scale of 0.8 flips to -0.8
    // and stays there on the next flipped step, where plain negation would turn it back.
    bubble->setScaleX(messFlip ? -std::fabs(bubble->getScaleX()) : std::fabs(bubble->getScaleX()));
}

void BoxNewbie::show(int shownMode) {
    mode = shownMode;
    mapui::setVisible(mapui::child(layout, "back"), true);
    mapui::setVisible(mapui::child(layout, "point"), true);
    if (mask == nullptr) return;
    if (engine::Node* shade = mask->getChildByTag(kShadeTag)) {
        // A fade still running from an earlier call would compete with the new one for the
        // opacity.
        shade->stopAllActions();
        shade->setOpacity(0);
        shade->runAction(engine::FadeTo::create(kFadeTime, static_cast<uint8_t>(kShownOpacity)));
    }
}

void BoxNewbie::clear() {
    if (mask == nullptr) return;
    removeChild(mask);
    // The pointer does not own the node, so it must not outlive the removal; null also tells
    // show() there is nothing to fade.
    mask = nullptr;
}

bool BoxNewbie::letsThrough(const Vec2& world) const {
    if (!isVisibleInTree()) return true;
    // Half the radius each way: a hole of radius 100 at (360, 570) passes x 310 to 410 and y 520
    // to 620, edges included. A radius of 0 passes nothing.
    const float half = holeRadius / 2.0f;
    return holeRadius > 0.0f && world.x >= holeCentre.x - half && world.x <= holeCentre.x + half &&
           world.y >= holeCentre.y - half && world.y <= holeCentre.y + half;
}

bool BoxNewbie::onTouchBegan(engine::Touch* touch) { return touch != nullptr && !letsThrough(touch->getLocation()); }

std::string BoxNewbie::getMessage() const {
    engine::Node* bubble = mapui::optionalChild(layout, "mess_back");
    if (bubble == nullptr || !bubble->isVisible()) return std::string();
    return mapui::textOf(mapui::optionalChild(bubble, "mess"));
}
