#pragma once
// Touch input: one touch at a time, in design (world) coordinates.
//
// A touch is offered to the touch listeners in dispatch order (see EventDispatcher.h:
// fixed priorities below 0, scene-graph listeners topmost first, fixed priorities from 0).
// A listener whose onBegan returns true claims the touch: from then on the claimers alone
// get moved, ended and cancelled, in the order they claimed. A claim by a swallowing
// listener ends the began dispatch; a touch a listener does not claim goes on to the next.
// Listeners added during a dispatch take part from the next touch on.
#include <functional>
#include <string>

#include "engine/EventDispatcher.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

enum class TouchPhase : int { Began, Moved, Ended, Cancelled };

class Touch : public Ref {
public:
    static Touch* create(int id, const Vec2& location);
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    // Where the touch was before its last move (its start until it moves).
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    // The dispatcher's: the touch moved to a new point.
    void moveTo(const Vec2& location);

private:
    Touch(int id, const Vec2& location) : id_(id), location_(location), previous_(location), start_(location) {}
    int id_;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

class TouchListener : public EventListener {
public:
    // The listener id shared by every touch listener.
    static const std::string kListenerId;

    static TouchListener* create();

    // Returns whether the listener claims the touch. Without onBegan nothing is claimed.
    std::function<bool(Touch*)> onBegan;
    std::function<void(Touch*)> onMoved;
    std::function<void(Touch*)> onEnded;
    std::function<void(Touch*)> onCancelled;

    // Hands the four phases to target's onTouchBegan/Moved/Ended/Cancelled. A target
    // whose handlers are not public befriends TouchListener.
    template <class Target>
    void forwardTo(Target* target) {
        onBegan = [target](Touch* t) { return target->onTouchBegan(t); };
        onMoved = [target](Touch* t) { target->onTouchMoved(t); };
        onEnded = [target](Touch* t) { target->onTouchEnded(t); };
        onCancelled = [target](Touch* t) { target->onTouchCancelled(t); };
    }
    // Drops the four handlers: the dispatcher may still hold the listener for a touch in
    // progress after their target is gone.
    void clearHandlers() {
        onBegan = nullptr;
        onMoved = nullptr;
        onEnded = nullptr;
        onCancelled = nullptr;
    }

    // A swallowing listener that claims a touch keeps it from the listeners after it.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

private:
    TouchListener() : EventListener(kListenerId) {}
    bool swallow_ = false;
};

}  // namespace engine
