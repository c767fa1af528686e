/*
 * Draws a black rectangle through an inverted clipping node, so the stencil picture is cut out as
 * a hole and scaling the stencil opens or closes the mask. A scene change pairs two masks:
 * closeOver shuts one over the old scene, then its callback typically calls openScene, which opens
 * a fresh one over the new scene.
 */
#include "scene/BoxChange.h"

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/ClippingNode.h"
#include "engine/PolygonNode.h"
#include "engine/SceneRunner.h"
#include "engine/Sprite.h"

namespace {
constexpr const char* kStencilFrame = "back_mesh.png";
}  // namespace

BoxChange* BoxChange::create() { return engine::createAutoreleased<BoxChange>(); }

bool BoxChange::init() {
    if (!engine::Layer::init()) return false;
    const engine::Size size = getContentSize();

    // Sprite factories give an empty sprite when even the fallback frame is missing: the
    // mask then stays black while closed and never shows a hole.
    stencil = engine::Sprite::createWithFrame(Config::safeSpriteFrame(kStencilFrame));
    stencil->setPosition(size.width * 0.5f, size.height * 0.5f);

    clipper = engine::ClippingNode::create(stencil);
    clipper->setAnchorPoint(engine::Vec2(0, 0));
    clipper->setPosition(0, 0);
    clipper->setInverted(true);
    // Makes the hole follow the picture's opaque shape instead of its whole rectangle.
    clipper->setAlphaThreshold(0.5f);

    engine::PolygonNode* black = engine::PolygonNode::create();
    const engine::Color4F opaque = engine::Color4F::black();
    black->drawPolygon({{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}}, opaque, 1.0f, opaque);
    clipper->addChild(black);
    addChild(clipper, 1);
    return true;
}

void BoxChange::changeIn() {
    // Also drops the pending removal of an earlier animation, which would otherwise take the mask
    // away midway.
    stencil->stopAllActions();
    stencil->setScale(0.0f);
    stencil->runAction(engine::Sequence::create(
        {engine::ScaleTo::create(kIrisTime, kOpenScale), engine::CallFunc::create([this] { removeFromParent(); })}));
}

void BoxChange::changeOut() {
    stencil->stopAllActions();
    stencil->setScale(kOpenScale);
    // Fully closed at 0.5 s and removed at 0.6 s, so a change of scene at kSceneDelay, 0.52 s,
    // happens behind black.
    stencil->runAction(engine::Sequence::create({engine::ScaleTo::create(kIrisTime, 0.0f),
                                                 engine::DelayTime::create(kClosedWait),
                                                 engine::CallFunc::create([this] { removeFromParent(); })}));
}

void BoxChange::closeOver(engine::Node* starter, float delay, std::function<void()> then) {
    if (starter == nullptr) return;
    BoxChange* mask = create();
    if (mask != nullptr) {
        mask->changeOut();
        starter->addChild(mask, kMaskZOrder);
    }
    // Runs even when no mask could be made, so the change of scene still goes ahead.
    starter->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::CallFunc::create(std::move(then))}));
}

void BoxChange::openScene(engine::Scene* scene) {
    if (scene == nullptr) return;
    if (BoxChange* mask = create()) {
        // The mask goes in before the replacement, so the new scene does not flash uncovered.
        scene->addChild(mask, kMaskZOrder);
        mask->changeIn();
    }
    engine::SceneRunner::instance().replace(scene);
}
