// One-by-one touch dispatch and the runner's touch injection.
#include "engine/CoreLog.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/SceneRunner.h"
#include "engine/Touch.h"

namespace engine {
namespace {

const char* const kTag = "touch";

const char* phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

// A copy, so that a handler may replace or clear its own slot while it runs.
template <class Fn>
Fn slot(const Fn& fn) {
    return fn;
}

}  // namespace

// ---- Touch and TouchListener

Touch* Touch::create(int id, const Vec2& location) {
    auto* touch = new Touch(id, location);
    // The pool holds the creating reference, so whoever needs the touch beyond the next drain must
    // retain it.
    touch->autorelease();
    return touch;
}

// Only one earlier position is kept: moving from A to B to C leaves B as the previous one.
void Touch::moveTo(const Vec2& location) {
    previous_ = location_;
    location_ = location;
}

const std::string TouchListener::kListenerId = "__touch_one_by_one";

TouchListener* TouchListener::create() {
    auto* listener = new TouchListener();
    listener->autorelease();
    return listener;
}

// ---- dispatch

struct EventDispatcher::TouchState {
    // Null while no touch is down.
    RefPtr<Touch> touch;
    // The listeners that claimed the touch, in the order they claimed it.
    RefVector<EventListener> claimers;
    // True while touch handlers run; dispatchTouch then refuses further touches.
    bool inDispatch = false;
};

// The touch follows the node's place in the scene graph, whereas the overload below uses a fixed
// number.
void EventDispatcher::addTouchListener(TouchListener* listener, Node* node) {
    addListenerWithSceneGraphPriority(listener, node);
}

void EventDispatcher::addTouchListener(TouchListener* listener, int fixedPriority) {
    addListenerWithFixedPriority(listener, fixedPriority);
}

Touch* EventDispatcher::getCurrentTouch() const { return touch_ ? touch_->touch.get() : nullptr; }

// Forgets the touch silently, with no onCancelled call. The state object itself stays, since a
// dispatch further up the stack may be using it.
void EventDispatcher::clearTouch() {
    if (!touch_) return;
    touch_->touch.reset();
    touch_->claimers.clear();
}

// Began offers the touch to listeners until one swallows it and records those that claimed it.
// Later phases go only to these claimers, so a listener whose onBegan returned false hears nothing
// more of that touch.
void EventDispatcher::dispatchTouch(TouchPhase phase, const Vec2& location) {
    if (!touch_) touch_ = std::make_shared<TouchState>();
    // Held for the call: a handler may reset the runner, which clears the state.
    std::shared_ptr<TouchState> state = touch_;
    if (state->inDispatch) {
        coreLog(3, kTag, std::string("touch ") + phaseName(phase) + " from inside a touch handler refused");
        return;
    }

    if (phase == TouchPhase::Began) {
        if (state->touch) {
            coreLog(2, kTag, "touch began while a touch is down: the earlier touch is cancelled");
            // Finishes before inDispatch is set for the new touch, so this nested call is not
            // refused. Passing the touch's own location leaves its previous position unchanged.
            dispatchTouch(TouchPhase::Cancelled, state->touch->getLocation());
        }
        RefPtr<Touch> touch(Touch::create(0, location));
        // Set before the handlers run, so getCurrentTouch already returns the new touch inside
        // onBegan.
        state->touch = touch;
        state->claimers.clear();
        state->inDispatch = true;
        visitListeners(TouchListener::kListenerId, [&](EventListener* l) {
            auto* listener = dynamic_cast<TouchListener*>(l);
            // Without onBegan a listener cannot claim, so its other handlers are never called.
            if (listener == nullptr || !listener->onBegan) return false;
            if (!slot(listener->onBegan)(touch.get())) return false;
            // A listener that removed itself while claiming still stops the touch.
            if (listener->isRegistered()) state->claimers.pushBack(listener);
            // Returning true ends the visit. A claimer that does not swallow lets the listeners
            // after it claim the same touch as well.
            return listener->isSwallowTouches();
        });
        state->inDispatch = false;
        return;
    }

    if (!state->touch) return;  // no touch down: nothing to move, end or cancel
    RefPtr<Touch> touch = state->touch;
    // A cancel at the touch's current location is no movement, so the previous position is kept;
    // every other case shifts it.
    if (phase != TouchPhase::Cancelled || touch->getLocation() != location) touch->moveTo(location);
    // A copy, because a handler that resets the runner empties the stored list during this loop.
    RefVector<EventListener> claimers = state->claimers;
    if (phase != TouchPhase::Moved) {
        // Cleared before the handlers run: in onEnded and onCancelled getCurrentTouch is already
        // null, and the touch lives on through the local reference.
        state->touch.reset();
        state->claimers.clear();
    }
    state->inDispatch = true;
    for (EventListener* l : claimers) {
        // Checked at each turn, as an earlier handler may have changed it. A disabled or paused
        // claimer keeps its claim and hears later moves once it is active again.
        if (!l->isRegistered() || !l->isEnabled() || l->isPaused()) continue;
        // Needs no runtime check, since Began stores only listeners that passed the dynamic_cast.
        auto* listener = static_cast<TouchListener*>(l);
        // Keeps the listener's node alive if the handler removes it from the scene.
        RefPtr<Node> keepNode(listener->getSceneGraphNode());
        switch (phase) {
            case TouchPhase::Moved:
                if (listener->onMoved) slot(listener->onMoved)(touch.get());
                break;
            case TouchPhase::Ended:
                if (listener->onEnded) slot(listener->onEnded)(touch.get());
                break;
            case TouchPhase::Cancelled:
                if (listener->onCancelled) slot(listener->onCancelled)(touch.get());
                break;
            case TouchPhase::Began: break;
        }
    }
    state->inDispatch = false;
}

// ---- injection

void SceneRunner::touchBegan(const Vec2& design) { events_.dispatchTouch(TouchPhase::Began, design); }

// Takes design coordinates as they are; raw frame points must go through touchFromFrame.
void SceneRunner::touchMoved(const Vec2& design) { events_.dispatchTouch(TouchPhase::Moved, design); }

void SceneRunner::touchEnded(const Vec2& design) { events_.dispatchTouch(TouchPhase::Ended, design); }

void SceneRunner::touchCancelled(const Vec2& design) { events_.dispatchTouch(TouchPhase::Cancelled, design); }

// Without a view there is no scaling, only the y flip against the default height: a frame y of 100
// becomes 1180.
void SceneRunner::touchFromFrame(TouchPhase phase, const Vec2& framePoint) {
    Vec2 design = view_ != nullptr ? view_->toDesign(framePoint)
                                   : Vec2(framePoint.x, getWinSize().height - framePoint.y);
    events_.dispatchTouch(phase, design);
}

}  // namespace engine
