// The tutorial overlay: darkens the screen but for a circular hole over the one control
// the player is to use, points a hand at the hole, shows a message bubble, and lets only
// the middle of the hole be touched. It knows nothing of the tutorial's steps: its users
// place the hole, the hand and the bubble for each step, in this order:
//   clear(), addTouchNode(...), updateView(), setMess(...), show(1).
// Hiding the overlay (its visibility) lets every touch through.
#pragma once

#include <string>

#include "engine/Fwd.h"
#include "engine/Geometry.h"
#include "engine/Scene.h"

class BoxNewbie : public engine::Layer {
public:
    static constexpr const char* kLayout = "res/box_newbie.csb";
    // Tag of the darkening layer inside the mask.
    static constexpr int kShadeTag = 100;
    // Opacity the darkening reaches when a step is shown, and how fast.
    static constexpr int kShownOpacity = 200;
    static constexpr float kFadeTime = 0.2f;

    static BoxNewbie* create();
    bool init() override;

    // Stores the hole and the bubble placement and moves the hand to the hole.
    void addTouchNode(const engine::Vec2& centre, float radius, const engine::Vec2& messPos, bool flipMess);
    // Rebuilds the dark mask around the stored hole.
    void updateView();
    // An empty text hides the bubble; the point is not used (the bubble goes to the
    // position given to addTouchNode).
    void setMess(const std::string& text, const engine::Vec2& point);
    void show(int mode);
    // Removes the mask: no darkening until the next updateView().
    void clear();

    // Claims (and so swallows) every touch but those in the pass-through square.
    virtual bool onTouchBegan(engine::Touch* touch);
    // Whether a touch at the world point reaches the control under the overlay: always
    // while the overlay is hidden, else only inside the square of side r centred on the
    // hole (it covers the middle of the visible hole, not the whole circle).
    bool letsThrough(const engine::Vec2& world) const;

    engine::Vec2 getHoleCentre() const { return holeCentre; }
    float getHoleRadius() const { return holeRadius; }
    int getMode() const { return mode; }
    engine::ClippingNode* getMask() const { return mask; }
    engine::Node* getLayout() const { return layout; }
    // The bubble's text, or "" while the bubble is hidden.
    std::string getMessage() const;

protected:
    friend class engine::CreateAccess;
    BoxNewbie() = default;

private:
    engine::Node* layout = nullptr;
    engine::Vec2 holeCentre;
    float holeRadius = 0.0f;
    engine::Vec2 messPos;
    bool messFlip = false;
    int mode = 0;
    engine::ClippingNode* mask = nullptr;  // child while set
    engine::Timeline* timeline = nullptr;  // run by the layout
};
