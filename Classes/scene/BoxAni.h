// A character node: one editor animation file (layout and timeline) shown at a position,
// playing a frame range of its timeline with a last-frame callback.
#pragma once

#include <functional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Timeline.h"

class BoxAni : public engine::Node {
public:
    // The layout sits at the position (the parent's coordinates); the node itself stays at
    // the origin. A file that does not load is logged and gives a node without a layout,
    // on which setAniInfo does nothing.
    static BoxAni* create(const std::string& file, const engine::Vec2& position);
    using engine::Node::init;
    virtual bool init(const std::string& file, const engine::Vec2& position);

    // Plays frames startFrame..endFrame, once or looping. A non-empty callback becomes the
    // timeline's last-frame callback (run at every pass of a loop); an empty one keeps the
    // callback set earlier.
    void setAniInfo(int startFrame, int endFrame, bool loop, std::function<void()> onLastFrame);

    engine::Node* getLayout() const { return layout; }
    engine::Timeline* getTimeline() const { return timeline.get(); }

protected:
    friend class engine::CreateAccess;
    BoxAni() = default;

private:
    engine::Node* layout = nullptr;        // child
    engine::RefPtr<engine::Timeline> timeline;  // run by the layout
};
