// The scene-transition mask: a full-screen black layer with an iris-shaped hole whose
// size is animated, so that a change of scene closes over the old scene and opens over
// the new one. It registers no touch handling: touches reach the nodes below it.
#pragma once

#include <functional>
#include <limits>

#include "engine/Fwd.h"
#include "engine/Scene.h"

class BoxChange : public engine::Layer {
public:
    // The hole's animation, and the waits of the scene-change protocol.
    static constexpr float kIrisTime = 0.5f;
    static constexpr float kClosedWait = 0.1f;
    static constexpr float kSceneDelay = 0.52f;
    // The win and fail dialogs' continue buttons.
    static constexpr float kDialogSceneDelay = 0.5f;
    static constexpr float kOpenScale = 3.0f;
    // The mask's z-order in the node it covers: above every other child, so the screen is
    // wholly black while it is closed, whatever z the screen's own children use.
    static constexpr int kMaskZOrder = std::numeric_limits<int>::max();

    static BoxChange* create();
    bool init() override;

    // Opening: black at once, the hole grows to cover the screen in 0.5 s, then the mask
    // removes itself. Call it after adding the mask to the new scene.
    void changeIn();
    // Closing: the scene shows at once, black after 0.5 s; the mask removes itself 0.1 s
    // later unless its scene has been replaced by then.
    void changeOut();

    engine::ClippingNode* getClipper() const { return clipper; }
    engine::Sprite* getStencil() const { return stencil; }

    // The first half of a masked change of scene: a closing mask above the starter's
    // other children, then `then` after `delay` seconds (run by the starter).
    static void closeOver(engine::Node* starter, float delay, std::function<void()> then);
    // The second half: an opening mask above the new scene's other children, then the
    // plain replacement of the running scene.
    static void openScene(engine::Scene* scene);

protected:
    friend class engine::CreateAccess;
    BoxChange() = default;

private:
    engine::ClippingNode* clipper = nullptr;  // child
    engine::Sprite* stencil = nullptr;        // owned by the clipper
};
