#pragma once
// Named notifications, delivered synchronously to observers in order of registration.
// A post calls the observers registered when it began, skipping any removed meanwhile
// (also by destructors that run during the post); observers may post from inside.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class NotificationCenter {
public:
    using Handler = std::function<void(Ref*)>;

    static NotificationCenter& instance();

    // One observer per (target, name, sender): adding the same again replaces its handler
    // and keeps its place. With a sender, only posts whose object is that sender reach it
    // (a post with no object does not).
    void addObserver(void* target, const std::string& name, Handler handler, Ref* sender = nullptr);
    // The same for a reference-counted target, which is also kept alive while its
    // handler runs (chosen by overload for any Ref-derived pointer).
    void addObserver(Ref* target, const std::string& name, Handler handler, Ref* sender = nullptr);
    // Every observer of the target under the name, whatever its sender filter.
    void removeObserver(void* target, const std::string& name);
    void removeAllObservers(void* target);
    void post(const std::string& name, Ref* object = nullptr);
    int observerCount(const std::string& name) const;
    bool hasObserver(void* target, const std::string& name) const;
    void clear();

private:
    struct Observer;
    NotificationCenter();
    ~NotificationCenter();
    void add(void* target, Ref* ref, const std::string& name, Handler handler, Ref* sender);
    void compact();

    std::vector<std::shared_ptr<Observer>> observers_;
    int posting_ = 0;
};

}  // namespace engine
