// The animated goal banner that opens a level. When its segment ends it posts
// "TouchTips" (the level leaves its intro on it) and removes itself.
#pragma once

#include "engine/Fwd.h"
#include "engine/Scene.h"

class FormTips : public engine::Layer {
public:
    // goalValue (the level's move or time limit) is accepted and not used.
    static FormTips* create(int tipType, int goalValue);

    using engine::Layer::init;
    bool init(int tipType);

    // Frames of a tip type's segment; false for a type without one.
    static bool segmentOf(int tipType, int& startFrame, int& endFrame);

    engine::Timeline* timeline() const { return timeline_; }
    bool hasPosted() const { return posted_; }

protected:
    friend class engine::CreateAccess;
    FormTips() = default;

private:
    // Posts "TouchTips" once and takes the tip off the screen.
    void finish();

    engine::Timeline* timeline_ = nullptr;
    bool posted_ = false;
};
