/*
 * Delivers named notifications synchronously to registered callbacks, in the order they were
 * added. Removal only marks an entry; compact erases marked entries once no post is running, so a
 * handler may add, remove or post freely. The posting_ counter tracks nested posts and holds the
 * erasing back until the outermost one ends.
 */
#include "engine/NotificationCenter.h"

#include <algorithm>

#include "engine/CoreLog.h"

namespace engine {

struct NotificationCenter::Observer {
    void* target = nullptr;
    Ref* ref = nullptr;  // the target when it is reference-counted (kept alive during calls)
    std::string name;
    // Shared so that post can hold the callable while it runs, even if a new registration replaces
    // it meanwhile.
    std::shared_ptr<const Handler> handler;
    // Null accepts a post for any object; otherwise the posted object must be this very pointer.
    Ref* sender = nullptr;
    bool removed = false;
};

NotificationCenter& NotificationCenter::instance() {
    static auto* center = new NotificationCenter();  // destructors of static objects may still remove observers
    return *center;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(void* target, const std::string& name, Handler handler, Ref* sender) {
    add(target, nullptr, name, std::move(handler), sender);
}

void NotificationCenter::addObserver(Ref* target, const std::string& name, Handler handler, Ref* sender) {
    add(target, target, name, std::move(handler), sender);
}

// Target, name and sender together form the key. Adding the same key again swaps the handler in
// place and keeps the entry's position, so one post never calls that registration twice.
void NotificationCenter::add(void* target, Ref* ref, const std::string& name, Handler handler, Ref* sender) {
    if (target == nullptr || !handler) {
        coreLog(3, "notification", "addObserver \"" + name + "\": null target or handler");
        return;
    }
    for (auto& o : observers_) {
        if (!o->removed && o->target == target && o->name == name && o->sender == sender) {
            o->handler = std::make_shared<const Handler>(std::move(handler));
            o->ref = ref;
            return;
        }
    }
    auto o = std::make_shared<Observer>();
    o->target = target;
    o->ref = ref;
    o->name = name;
    o->handler = std::make_shared<const Handler>(std::move(handler));
    o->sender = sender;
    observers_.push_back(std::move(o));
}

// Ignores the sender: entries for this target and name go whatever object they were filtered on.
void NotificationCenter::removeObserver(void* target, const std::string& name) {
    for (auto& o : observers_) {
        if (o->target == target && o->name == name) o->removed = true;
    }
    if (posting_ == 0) compact();
}

void NotificationCenter::removeAllObservers(void* target) {
    for (auto& o : observers_) {
        if (o->target == target) o->removed = true;
    }
    if (posting_ == 0) compact();
}

// Works on a snapshot, so an observer added by a handler first hears the next post, while one
// removed by a handler is skipped if its turn has not come.
void NotificationCenter::post(const std::string& name, Ref* object) {
    std::vector<std::shared_ptr<Observer>> snapshot;
    for (auto& o : observers_) {
        if (!o->removed && o->name == name) snapshot.push_back(o);
    }
    if (snapshot.empty()) return;
    ++posting_;
    for (auto& o : snapshot) {
        if (o->removed) continue;
        if (o->sender != nullptr && o->sender != object) continue;
        // Holds a reference-counted target until its handler returns, even if the handler drops
        // the last outside reference. For plain targets ref is null and nothing is held.
        RefPtr<Ref> keep(o->ref);
        auto handler = o->handler;
        (*handler)(object);
    }
    --posting_;
    // In a nested post the counter is still above zero here, so the outer loop's entries stay in
    // place.
    if (posting_ == 0) compact();
}

int NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<int>(std::count_if(observers_.begin(), observers_.end(), [&](const std::shared_ptr<Observer>& o) {
        return !o->removed && o->name == name;
    }));
}

bool NotificationCenter::hasObserver(void* target, const std::string& name) const {
    return std::any_of(observers_.begin(), observers_.end(), [&](const std::shared_ptr<Observer>& o) {
        return !o->removed && o->target == target && o->name == name;
    });
}

void NotificationCenter::clear() {
    for (auto& o : observers_) o->removed = true;
    if (posting_ == 0) compact();
}

void NotificationCenter::compact() {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [](const std::shared_ptr<Observer>& o) { return o->removed; }),
                     observers_.end());
}

}  // namespace engine
