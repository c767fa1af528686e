/*
 * Keeps listeners by id and calls them in a fixed order: negative priorities, then listeners bound
 * to nodes from the topmost down, then the remaining priorities. The order is cached per id and
 * checked against two version counters, one for listeners and one for the scene graph. A dispatch
 * walks its own counted copy of that order, so callbacks may register and remove listeners freely.
 * A second index by node serves pausing, resuming and removal when a node enters, exits or goes
 * away.
 */
#include "engine/EventDispatcher.h"

#include <algorithm>

#include "engine/CoreLog.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "SceneGraphVersion.h"

namespace engine {
namespace {

const char* const kTag = "event";

// Drawing order of the running tree: negative-z children, the node, then the others.
void drawOrder(const Node* node, std::unordered_map<const Node*, std::size_t>& out) {
    // getChildren returns the children sorted by z, so one index can split them around the node.
    // With children at z -1, 0 and 2, the first gets place 0, the node 1, and the others 2 and 3.
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) drawOrder(children[i], out);
    // The map's size before the insertion is the number of nodes drawn earlier, which is this
    // node's place.
    out.emplace(node, out.size());
    for (; i < children.size(); ++i) drawOrder(children[i], out);
}

}  // namespace

EventListenerCustom::EventListenerCustom(const std::string& eventName, Callback callback)
    : EventListener(eventName), callback_(std::move(callback)) {}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, Callback callback) {
    auto* listener = new EventListenerCustom(eventName, std::move(callback));
    // The caller receives no reference of its own; registration is what keeps the listener alive.
    listener->autorelease();
    return listener;
}

void EventListenerCustom::invoke(EventCustom* event) const {
    if (callback_) callback_(event);
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() { removeAllListeners(); }

EventListenerCustom* EventDispatcher::addCustomListener(const std::string& name, EventListenerCustom::Callback callback,
                                                         int fixedPriority) {
    EventListenerCustom* listener = EventListenerCustom::create(name, std::move(callback));
    addListenerWithFixedPriority(listener, fixedPriority);
    return listener;
}

void EventDispatcher::removeCustomListeners(const std::string& name) { removeListenersForId(name); }

void EventDispatcher::dispatchCustom(const std::string& name, void* userData) {
    // The event lives on the stack, so a callback must not keep the pointer after it returns.
    EventCustom event(name, userData);
    visitListeners(name, [&event](EventListener* listener) {
        // Listeners of another type may share the id; they are passed over.
        if (auto* custom = dynamic_cast<EventListenerCustom*>(listener)) custom->invoke(&event);
        return event.isStopped();
    });
}

void EventDispatcher::addListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (listener == nullptr || listener->registered_) {
        coreLog(3, kTag, "addListener: null or already registered listener");
        return;
    }
    // A null node_ is what marks a fixed-priority listener when the order is built.
    listener->node_ = nullptr;
    listener->priority_ = fixedPriority;
    listener->paused_ = false;
    add(listener);
}

void EventDispatcher::addListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener == nullptr || node == nullptr || listener->registered_) {
        coreLog(3, kTag, "addListener: null node, null or already registered listener");
        return;
    }
    listener->node_ = node;
    listener->priority_ = 0;
    // A listener on a node that is not running starts paused; Node::onEnter clears this through
    // resume().
    listener->paused_ = !node->isRunning();
    add(listener);
}

void EventDispatcher::add(EventListener* listener) {
    // One counter covers all ids, so any registration makes every cached order stale.
    ++listenersVersion_;
    listener->registered_ = true;
    // Registration number, used to break ties between equal priorities or listeners of one node.
    listener->order_ = ++nextOrder_;
    listeners_[listener->id_].pushBack(listener);
    // This index holds plain pointers; the list in listeners_ owns the reference, so both must be
    // updated together.
    if (listener->node_ != nullptr) byNode_[listener->node_].push_back(listener);
}

void EventDispatcher::unregister(EventListener* listener) {
    // Makes repeated removal harmless, which the bulk removals rely on when releasing one listener
    // removes another.
    if (listener == nullptr || !listener->registered_) return;
    ++listenersVersion_;
    listener->registered_ = false;
    if (listener->node_ != nullptr) {
        auto it = byNode_.find(listener->node_);
        if (it != byNode_.end()) {
            auto& v = it->second;
            v.erase(std::remove(v.begin(), v.end(), listener), v.end());
            if (v.empty()) byNode_.erase(it);
        }
    }
    // A dispatch in progress holds its own references, so the list can change now.
    auto it = listeners_.find(listener->id_);
    if (it != listeners_.end()) {
        // The list may hold the last reference, and the listener should outlive the erasure.
        RefPtr<EventListener> keep(listener);
        it->second.eraseObject(listener);
        if (it->second.empty()) {
            // The cached order goes with the list. It is erased first because the key belongs to
            // the map node freed on the next line.
            orderCache_.erase(it->first);
            listeners_.erase(it);
        }
    }
}

void EventDispatcher::removeListener(EventListener* listener) { unregister(listener); }

void EventDispatcher::removeListenersForId(const std::string& listenerId) {
    auto it = listeners_.find(listenerId);
    if (it == listeners_.end()) return;
    // Copied because unregister shrinks this list and finally erases its map entry.
    RefVector<EventListener> all = it->second;
    for (EventListener* listener : all) unregister(listener);
}

void EventDispatcher::removeListenersForTarget(Node* node, bool recursive) {
    if (node == nullptr) return;
    auto it = byNode_.find(node);
    if (it != byNode_.end()) {
        // unregister edits the vector in byNode_ and may erase it, so the walk needs a copy. The
        // plain pointers in it are kept valid by the counted list below.
        std::vector<EventListener*> mine = it->second;
        RefVector<EventListener> keep;
        for (EventListener* listener : mine) keep.pushBack(listener);
        for (EventListener* listener : mine) unregister(listener);
    }
    if (recursive) {
        RefVector<Node> children = node->getChildren();
        for (Node* child : children) removeListenersForTarget(child, true);
    }
}

void EventDispatcher::pauseListenersForTarget(Node* node, bool recursive) {
    if (node == nullptr) return;
    auto it = byNode_.find(node);
    if (it != byNode_.end()) {
        // Pausing leaves the version alone: the cached order still holds, and visitListeners reads
        // the flag just before each call.
        for (EventListener* listener : it->second) listener->paused_ = true;
    }
    if (recursive) {
        for (Node* child : node->getChildren()) pauseListenersForTarget(child, true);
    }
}

void EventDispatcher::resumeListenersForTarget(Node* node, bool recursive) {
    if (node == nullptr) return;
    auto it = byNode_.find(node);
    if (it != byNode_.end()) {
        for (EventListener* listener : it->second) listener->paused_ = false;
    }
    if (recursive) {
        for (Node* child : node->getChildren()) resumeListenersForTarget(child, true);
    }
}

const std::vector<EventListener*>& EventDispatcher::ordered(const std::string& listenerId) const {
    // Rebuilt only when a listener or the scene graph changed since the last dispatch.
    OrderCache& cache = orderCache_[listenerId];
    const uint64_t graph = detail::sceneGraphVersion();
    // The cache holds plain pointers. Removing a listener changes listenersVersion_, so a stale
    // pointer is replaced here before it can be used.
    if (cache.built && cache.graphVersion == graph && cache.listenersVersion == listenersVersion_) return cache.order;
    cache.order = buildOrder(listenerId);
    cache.graphVersion = graph;
    cache.listenersVersion = listenersVersion_;
    cache.built = true;
    return cache.order;
}

std::vector<EventListener*> EventDispatcher::buildOrder(const std::string& listenerId) const {
    std::vector<EventListener*> out;
    auto it = listeners_.find(listenerId);
    if (it == listeners_.end()) return out;
    // Priority 0 belongs to the last group. Fixed priorities 5, -1 and 0 plus one node listener
    // give -1, the node listener, 0, 5.
    std::vector<EventListener*> before, graph, after;
    for (EventListener* listener : it->second) {
        if (listener->node_ != nullptr) {
            graph.push_back(listener);
        } else if (listener->priority_ < 0) {
            before.push_back(listener);
        } else {
            after.push_back(listener);
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->priority_ != b->priority_) return a->priority_ < b->priority_;
        // std::sort is not stable, so the registration number has to settle ties.
        return a->order_ < b->order_;
    };
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);
    out = before;
    if (graph.size() == 1) {
        // One node listener has no order to work out: it only has to be in the running
        // tree. Contacts come here many times a step, and the tree walk is long.
        const Scene* scene = SceneRunner::instance().getRunningScene();
        const Node* n = graph.front()->node_;
        while (n != nullptr && n != scene) n = n->getParent();
        // Without a running scene the climb ends at null, which would equal the null scene; the
        // first test keeps that from counting as a match.
        if (scene != nullptr && n == scene) out.push_back(graph.front());
    } else if (!graph.empty()) {
        std::unordered_map<const Node*, std::size_t> draw;
        if (Scene* scene = SceneRunner::instance().getRunningScene()) drawOrder(scene, draw);
        std::vector<std::pair<std::size_t, EventListener*>> placed;
        for (EventListener* listener : graph) {
            auto found = draw.find(listener->node_);
            // A listener whose node is outside the running tree is left out altogether, not moved
            // to the end.
            if (found != draw.end()) placed.emplace_back(found->second, listener);
        }
        // Topmost first; listeners of one node in order of registration.
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            // A higher place means drawn later and so on top, hence the descending comparison.
            if (a.first != b.first) return a.first > b.first;
            return a.second->order_ < b.second->order_;
        });
        for (auto& p : placed) out.push_back(p.second);
    }
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

void EventDispatcher::visitListeners(const std::string& listenerId,
                                     const std::function<bool(EventListener*)>& visit) {
    RefVector<EventListener> snapshot;
    for (EventListener* listener : ordered(listenerId)) snapshot.pushBack(listener);
    if (snapshot.empty()) return;
    ++dispatching_;
    for (EventListener* listener : snapshot) {
        // Tested at the time of the call, because an earlier listener in this same dispatch may
        // have removed, disabled or paused this one.
        if (!listener->registered_ || !listener->enabled_ || listener->paused_) continue;
        // Keeps the listener's node alive through the call, even if the callback takes it out of
        // the tree. Fixed-priority listeners have none.
        RefPtr<Node> keepNode(listener->node_);
        if (visit(listener)) break;
    }
    --dispatching_;
}

std::size_t EventDispatcher::listenerCount(const std::string& listenerId) const {
    auto it = listeners_.find(listenerId);
    // Counts registered listeners, including paused and disabled ones.
    return it == listeners_.end() ? 0 : it->second.size();
}

void EventDispatcher::removeAllListeners() {
    // The ids are copied since each removal erases its entry from listeners_.
    std::vector<std::string> ids;
    for (auto& kv : listeners_) ids.push_back(kv.first);
    for (auto& id : ids) removeListenersForId(id);
}

}  // namespace engine
