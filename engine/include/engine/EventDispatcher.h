#pragma once
// Events and their listeners.
//
// Listeners are grouped by a listener id (a custom event's name, or a fixed id for a
// kind such as touch). A dispatch visits, in this order: fixed-priority listeners with
// priority < 0 (lowest first), scene-graph listeners (the reverse of drawing order:
// topmost first, children before parents, later siblings before earlier ones, negative-z
// children after their parent), then fixed-priority listeners with priority >= 0 (lowest
// first). Equal priorities go in order of registration. A dispatch works on the listeners
// registered when it began, skipping any removed meanwhile. Scene-graph listeners are
// paused while their node is outside the running scene and removed by its clean-up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class ContactListener;
class Node;
class Touch;
class TouchListener;
enum class TouchPhase : int;
struct Vec2;

class Event {
public:
    enum class Type { Custom, Touch, Contact, Other };

    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    // Ends the dispatch after the current listener.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

class EventCustom : public Event {
public:
    EventCustom(const std::string& name, void* userData) : Event(Type::Custom), name_(name), userData_(userData) {}
    const std::string& getName() const { return name_; }
    void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }

private:
    std::string name_;
    void* userData_;
};

class EventListener : public Ref {
public:
    const std::string& getListenerId() const { return id_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isRegistered() const { return registered_; }
    // Scene-graph listeners: the node; fixed-priority ones: nullptr.
    Node* getSceneGraphNode() const { return node_; }
    int getFixedPriority() const { return priority_; }
    bool isPaused() const { return paused_; }

protected:
    explicit EventListener(const std::string& listenerId) : id_(listenerId) {}

private:
    friend class EventDispatcher;
    std::string id_;
    Node* node_ = nullptr;
    int priority_ = 0;
    uint64_t order_ = 0;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
};

class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom*)>;
    static EventListenerCustom* create(const std::string& eventName, Callback callback);
    const std::string& getEventName() const { return getListenerId(); }
    void invoke(EventCustom* event) const;

private:
    EventListenerCustom(const std::string& eventName, Callback callback);
    Callback callback_;
};

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // ---- custom events
    EventListenerCustom* addCustomListener(const std::string& name, EventListenerCustom::Callback callback,
                                           int fixedPriority = 1);
    // Every listener of the name, whoever registered it (safe during a dispatch).
    void removeCustomListeners(const std::string& name);
    // Synchronous; the event is not kept (a listener added later gets nothing).
    void dispatchCustom(const std::string& name, void* userData = nullptr);

    // ---- any listener
    // A listener is registered once; registering it again is refused (logged).
    void addListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    void addListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeListener(EventListener* listener);
    void removeListenersForId(const std::string& listenerId);
    void removeListenersForTarget(Node* node, bool recursive = false);
    void pauseListenersForTarget(Node* node, bool recursive = false);
    void resumeListenersForTarget(Node* node, bool recursive = false);
    // Calls visit for each enabled, unpaused listener of the id, in dispatch order, while
    // it returns false. The listener (and its node) is kept alive during its call.
    void visitListeners(const std::string& listenerId, const std::function<bool(EventListener*)>& visit);
    std::size_t listenerCount(const std::string& listenerId) const;
    bool isDispatching() const { return dispatching_ > 0; }
    void removeAllListeners();

    // ---- touches (one at a time; see Touch.h)
    // Scene-graph priority: the listener is paused while the node is outside the running
    // scene and removed by the node's clean-up.
    void addTouchListener(TouchListener* listener, Node* node);
    void addTouchListener(TouchListener* listener, int fixedPriority);
    // A point in design coordinates. Began while a touch is down cancels that touch first
    // (its end was lost); moved, ended and cancelled without a touch down are ignored.
    // Refused (logged) from inside a touch handler.
    void dispatchTouch(TouchPhase phase, const Vec2& location);
    // The touch that is down, or nullptr.
    Touch* getCurrentTouch() const;
    // Forgets the touch that is down without calling anyone (tests, reset).
    void clearTouch();

    // ---- physics contacts (defined by the physics library, engine/Physics.h)
    // Scene-graph priority: paused while the node is outside the running scene, removed by
    // the node's clean-up. Called from inside the physics step.
    void addContactListener(ContactListener* listener, Node* node);
    void addContactListener(ContactListener* listener, int fixedPriority);

private:
    // The dispatch order of the id's listeners (see the header comment), kept until a
    // listener is added or removed or the scene graph changes.
    const std::vector<EventListener*>& ordered(const std::string& listenerId) const;
    std::vector<EventListener*> buildOrder(const std::string& listenerId) const;
    void add(EventListener* listener);
    void unregister(EventListener* listener);

    std::unordered_map<std::string, RefVector<EventListener>> listeners_;
    std::unordered_map<const Node*, std::vector<EventListener*>> byNode_;
    uint64_t nextOrder_ = 0;
    struct OrderCache {
        std::vector<EventListener*> order;
        uint64_t graphVersion = 0;
        uint64_t listenersVersion = 0;
        bool built = false;
    };
    mutable std::unordered_map<std::string, OrderCache> orderCache_;
    uint64_t listenersVersion_ = 0;
    int dispatching_ = 0;
    struct TouchState;
    std::shared_ptr<TouchState> touch_;
};

}  // namespace engine
