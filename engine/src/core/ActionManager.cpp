/*
 * Steps running actions, grouped in one entry per target node, with an index from node to entry
 * for lookup. An action joins through addAction, is started and advanced by update, and leaves
 * through detach or the bulk removal. Callbacks run by an action may add or remove others, so
 * update works on copies and checks each action's state again before using it. While an update is
 * running, emptied or removed entries stay allocated, and compact frees them once the outermost
 * update has ended.
 */
#include <algorithm>

#include "StepStamp.h"
#include "engine/Action.h"
#include "engine/CoreLog.h"
#include "engine/Node.h"

namespace engine {
namespace {

const char* const kTag = "action";

}  // namespace

// An entry marked removed has already left the index, so find no longer returns it, though it
// stays allocated until compact.
struct ActionManager::Entry {
    Node* target = nullptr;
    RefVector<Action> actions;
    bool paused = false;
    bool removed = false;  // the target went while an update was running
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        coreLog(3, kTag, "addAction: null action or target");
        return;
    }
    if (action->managed_) {
        coreLog(3, kTag, "addAction: the action is already running");
        return;
    }
    Entry* entry = find(target);
    if (entry == nullptr) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->target = target;
        // The paused argument counts only for a new entry; a target that already has one keeps its
        // current state.
        entry->paused = paused;
        index_[target] = entry;
    }
    action->managed_ = true;
    // Resetting these flags lets a finished action be added again. The actual start waits for
    // update, so an action on a paused target is not started yet.
    action->started_ = false;
    action->done_ = false;
    action->stamp_ = detail::currentStamp();
    action->originalTarget_ = target;
    entry->actions.pushBack(action);
}

void ActionManager::detach(Action* action) {
    Entry* entry = find(action->originalTarget_);
    // Cleared before stop(), so a removeAction call for the same action from inside stop() returns
    // early.
    action->managed_ = false;
    // Erasing from the list may drop the last reference while the action is still in use here.
    RefPtr<Action> keep(action);
    if (action->isActive()) action->stop();
    if (entry == nullptr) return;
    entry->actions.eraseObject(action);
    if (entry->actions.empty() && updating_ == 0) compact();
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr || !action->managed_) return;
    detach(action);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = find(target);
    if (entry == nullptr) return;
    RefVector<Action> old;
    // Taking the whole list out first means stop() cannot change the list being walked, and the
    // references last until the function ends.
    old.swap(entry->actions);
    for (Action* action : old) {
        action->managed_ = false;
        if (action->isActive()) action->stop();
    }
    index_.erase(target);
    entry->removed = true;
    if (updating_ == 0) compact();
}

void ActionManager::removeActionsByTag(int tag, Node* target) {
    Entry* entry = find(target);
    if (entry == nullptr) return;
    // Matches are collected first because detach edits the entry's list. Stopping one may remove
    // another, hence the managed_ test below.
    RefVector<Action> matching;
    for (Action* action : entry->actions) {
        if (action->getTag() == tag) matching.pushBack(action);
    }
    for (Action* action : matching) {
        if (action->managed_) detach(action);
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = find(target);
    if (entry == nullptr) return nullptr;
    for (Action* action : entry->actions) {
        // A finished action can still be listed until update detaches it, so it is passed over
        // here and in the count below.
        if (action->getTag() == tag && !action->isDone()) return action;
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    if (entry == nullptr) return 0;
    return static_cast<std::size_t>(
        std::count_if(entry->actions.begin(), entry->actions.end(), [](const Action* a) { return !a->isDone(); }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* entry = find(target);
    return entry != nullptr && entry->paused;
}

void ActionManager::update(double dt) {
    detail::StepScope scope;
    Ticks ticks = secondsToTicks(dt);
    // A counter rather than a flag, so a nested update does not free entries the outer one still
    // points to.
    ++updating_;
    // Entries are not freed while updating_ is set, so these pointers stay valid.
    std::vector<Entry*> snapshot;
    snapshot.reserve(entries_.size());
    for (auto& e : entries_) snapshot.push_back(e.get());
    for (Entry* entry : snapshot) {
        if (entry->removed || entry->paused || entry->actions.empty()) continue;
        // Holds the node while its actions run, since one of them may remove it from the tree.
        RefPtr<Node> keep(entry->target);
        // Additions go to the entry's own list, not to this copy, and removed actions stay alive
        // until the loop is done.
        RefVector<Action> actions = entry->actions;
        for (Action* action : actions) {
            if (entry->removed || entry->paused) break;
            if (!action->managed_ || action->originalTarget_ != entry->target) continue;  // removed meanwhile
            if (detail::startedThisStep(action->stamp_)) continue;                        // waits a frame
            if (!action->started_) {
                action->started_ = true;
                action->startWithTarget(entry->target);
            }
            action->advance(ticks);
            // The action may have been removed from within advance; managed_ is then false and it
            // must not be detached twice.
            if (action->isDone() && action->managed_) detach(action);
        }
    }
    --updating_;
    if (updating_ == 0) compact();
}

void ActionManager::compact() {
    auto it = std::remove_if(entries_.begin(), entries_.end(), [this](const std::unique_ptr<Entry>& e) {
        // The index must not be touched here. If a target is cleared and given a new action during
        // one update, it has a removed entry and a live one, and erasing by target would lose the
        // live one.
        if (e->removed) return true;
        if (!e->actions.empty()) return false;
        index_.erase(e->target);
        return true;
    });
    entries_.erase(it, entries_.end());
}

void ActionManager::removeAllActions() {
    // Targets are copied because each removal may compact entries_.
    std::vector<Node*> targets;
    for (auto& e : entries_) {
        if (!e->removed) targets.push_back(e->target);
    }
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

}  // namespace engine
