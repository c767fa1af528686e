// Notification centre and event dispatcher: delivery order and re-entrant changes.
#include "CoreFixture.h"
#include "engine/EventDispatcher.h"

using namespace engine;
using coretest::Probe;

namespace {

// The integers a, b and c serve purely as observer identities: their addresses are passed as
// targets and their values are never read. The fixture's TearDown clears the shared centre, so
// handlers that capture this or a test's locals do not carry over into the next test.
class Notifications : public coretest::RunnerTest {
protected:
    NotificationCenter& center = NotificationCenter::instance();
    // Observer identities.
    int a = 0, b = 0, c = 0;
    // The text is captured by value because callers pass temporaries that are gone by the time a
    // post runs the handler. The log is reached through this, so the handler must not be called
    // after the fixture has gone.
    std::function<void(Ref*)> record(const std::string& what) {
        return [this, what](Ref*) { log.push_back(what); };
    }
};

// A dialog that observes "CloseLayer" and removes itself, and whose destructor removes
// its observers, as the game's dialogs do.
class Dialog : public Node {
public:
    // Both handlers capture the raw pointer and hold no reference, so observing does not keep a
    // dialog alive. That is why the destructor has to take the observers out again.
    static Dialog* create(std::vector<std::string>* log, const std::string& name) {
        auto* d = createAutoreleased<Dialog>();
        d->log_ = log;
        d->setName(name);
        // The handler goes on using d after removeFromParent, which may drop the last owning
        // reference. It relies on the dialog being held until the handler returns, and the "still
        // here" entry records that it was.
        NotificationCenter::instance().addObserver(d, "CloseLayer", [d](Ref*) {
            d->log_->push_back("close " + d->getName());
            d->removeFromParent();
            d->log_->push_back("still here " + d->getName());
        });
        // No test posts "Other". It gives each dialog a second observer under another name, so a
        // count of zero later shows that destruction clears every name and not just the one being
        // posted.
        NotificationCenter::instance().addObserver(d, "Other", [d](Ref*) { d->log_->push_back("other"); });
        return d;
    }
    // The observers go first, so that none is left pointing at a dead dialog. The "dead" entry
    // then marks the moment of destruction in the same log as the handlers, which lets the tests
    // compare their order.
    ~Dialog() override {
        NotificationCenter::instance().removeAllObservers(this);
        log_->push_back("dead " + getName());
    }

private:
    std::vector<std::string>* log_ = nullptr;
};

// In the first post a removes b and adds c, so neither runs and the log holds just "a". In the
// second, removing b again changes nothing, and adding c again replaces its handler under the same
// identity. The log is then "a", "c" and two observers remain, not three.
TEST_F(Notifications, ObserversRunInRegistrationOrderAndRemovalsDuringAPostAreSkipped) {
    center.addObserver(&a, "n", [this](Ref*) {
        log.push_back("a");
        center.removeObserver(&b, "n");  // the next one
        center.addObserver(&c, "n", record("c"));  // too late for this post
    });
    center.addObserver(&b, "n", record("b"));
    center.post("n");
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    log.clear();
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(center.observerCount("n"), 2);
}

TEST_F(Notifications, AHandlerMayDestroyObjectsWhoseDestructorsRemoveObservers) {
    // The handler below captures this variable by reference and reads it when the post runs. It
    // can therefore be registered first, while the pointer is still null, and so run ahead of both
    // dialogs' own handlers.
    Dialog* second = nullptr;
    // Runs first and destroys the second dialog, whose observer must then be skipped.
    center.addObserver(&a, "CloseLayer", [&](Ref*) { scene->removeChild(second); });
    Dialog* first = Dialog::create(&log, "one");
    second = Dialog::create(&log, "two");
    scene->addChild(first);
    scene->addChild(second);
    // The frame lets go of the autorelease references, which leaves the scene as the owner of both
    // dialogs. Without it, removeChild would not destroy the second dialog in the middle of the
    // post and "dead two" would not come first.
    runner().step(coretest::kFrame);
    center.post("CloseLayer");
    EXPECT_EQ(log, (std::vector<std::string>{"dead two", "close one", "still here one", "dead one"}));
    EXPECT_EQ(center.observerCount("Other"), 0);
    // The one left belongs to &a, which is no node and so was not removed along with a dialog.
    EXPECT_EQ(center.observerCount("CloseLayer"), 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(Notifications, AnObserverRemovingItsOwnNodeIsKeptAliveForTheCall) {
    scene->addChild(Dialog::create(&log, "d"));
    // After this frame the scene holds the dialog's last reference, so the removal inside the
    // handler really would destroy it. The expected log puts "dead d" after "still here d":
    // destruction waits for the handler to return.
    runner().step(coretest::kFrame);
    center.post("CloseLayer");
    EXPECT_EQ(log, (std::vector<std::string>{"close d", "still here d", "dead d"}));
}

// An observer registered without a sender hears every post of its name, while one with a sender
// hears only posts made with that object. The nested "inner" post passes null, so the boss-only
// observer stays silent. Posting "boss" with other gives "any"; posting it with boss gives "boss
// only" and then "any", in registration order.
TEST_F(Notifications, PostsNestAndSenderFiltersSelect) {
    RefPtr<Integer> boss(Integer::create(1)), other(Integer::create(2));
    center.addObserver(&a, "outer", [this](Ref* o) {
        log.push_back("outer " + std::to_string(static_cast<Integer*>(o)->getValue()));
        center.post("inner", nullptr);
        log.push_back("outer resumes");
    });
    center.addObserver(&b, "inner", record("inner"));
    center.addObserver(&c, "inner", record("inner, boss only"), boss.get());
    center.addObserver(&c, "boss", record("boss only"), boss.get());
    center.addObserver(&a, "boss", record("any"));

    center.post("outer", boss.get());
    center.post("boss", other.get());
    center.post("boss", boss.get());
    EXPECT_EQ(log, (std::vector<std::string>{"outer 1", "inner", "outer resumes", "any", "boss only", "any"}));

    // The same (target, name, sender) again replaces the handler in place.
    log.clear();
    // The new handler keeps the old one's place. Had it been removed and appended, "any" would
    // come first in the next log.
    center.addObserver(&c, "boss", record("boss only, new"), boss.get());
    center.post("boss", boss.get());
    EXPECT_EQ(log, (std::vector<std::string>{"boss only, new", "any"}));
    // Removal without a sender also takes out the observer that was registered with boss as its
    // sender, which leaves just the one of &a.
    center.removeObserver(&c, "boss");
    EXPECT_EQ(center.observerCount("boss"), 1);
}

class Events : public coretest::RunnerTest {
protected:
    EventDispatcher& events() { return runner().getEventDispatcher(); }
};

// Lower numbers run first, and equal numbers keep their registration order: 10, 1, -5, 1 become
// -5, first 1, second 1, 10. The address of the log travels as user data, so each handler can
// check that it received the very pointer that was dispatched.
TEST_F(Events, CustomListenersRunByPriorityThenRegistrationAndMayRemoveThemAll) {
    for (auto [name, priority] : std::vector<std::pair<std::string, int>>{{"10", 10}, {"1st 1", 1}, {"-5", -5}, {"2nd 1", 1}}) {
        // The init-capture makes a copy of the structured binding, which C++17 does not allow a
        // lambda to capture directly. The copy also outlives the loop's temporary list.
        events().addCustomListener("img", [this, name = name](EventCustom* e) {
            log.push_back(name + (e->getUserData() == &log ? "" : " (wrong data)"));
        },
                                   priority);
    }
    events().dispatchCustom("img", &log);
    EXPECT_EQ(log, (std::vector<std::string>{"-5", "1st 1", "2nd 1", "10"}));

    // Removing every listener of the name from inside a dispatch ends it safely.
    log.clear();
    // Priority -10 puts this listener ahead of the four from above. It removes them and itself
    // before their turn, so the log stays empty.
    events().addCustomListener("img", [this](EventCustom*) { events().removeCustomListeners("img"); }, -10);
    events().addCustomListener("other", [this](EventCustom*) { log.push_back("other"); });
    events().dispatchCustom("img", &log);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(events().listenerCount("img"), 0u);

    // Events are not kept: a listener added afterwards gets nothing.
    events().dispatchCustom("late", nullptr);
    events().addCustomListener("late", [this](EventCustom*) { log.push_back("late"); });
    events().dispatchCustom("other", nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"other"});
}

// The id "probe" given to the base class is what visitListeners looks up. The visitors cast
// straight to ProbeListener, so no other listener type may be registered under that id.
class ProbeListener : public EventListener {
public:
    static ProbeListener* create(std::vector<std::string>* log, const std::string& name) {
        auto* l = new ProbeListener(log, name);
        l->autorelease();
        return l;
    }
    void hit() { log_->push_back(name_); }

private:
    ProbeListener(std::vector<std::string>* log, const std::string& name)
        : EventListener("probe"), log_(log), name_(name) {}
    std::vector<std::string>* log_;
    std::string name_;
};

// Nodes drawn later are heard earlier. The drawing order is a2 (z -1, behind its parent), a, a1,
// b, so the listeners run b, a1, a, a2. Negative fixed priorities come before the whole tree and
// positive ones after it. The node outside the tree is not heard.
TEST_F(Events, SceneGraphListenersGoTopmostFirstAndFollowTheirNode) {
    Node* a = Node::create();
    Node* a1 = Node::create();
    Node* a2 = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    a->addChild(a1);
    a->addChild(a2, -1);
    scene->addChild(b);
    RefPtr<Node> outside(Node::create());
    const std::pair<const char*, Node*> nodes[] = {{"a", a}, {"a1", a1}, {"a2", a2}, {"b", b}, {"outside", outside.get()}};
    for (const auto& [name, node] : nodes) events().addListenerWithSceneGraphPriority(ProbeListener::create(&log, name), node);
    events().addListenerWithFixedPriority(ProbeListener::create(&log, "fixed -1"), -1);
    events().addListenerWithFixedPriority(ProbeListener::create(&log, "fixed 1"), 1);

    // Returning true from the visitor ends the visit, as a swallowed touch would. hit() has just
    // pushed the listener's name, so log.back() is the current one. The lambda returns a copy of
    // the log, which the next call's clear() does not touch.
    auto dispatch = [&](const std::string& swallowAt = "") {
        log.clear();
        events().visitListeners("probe", [&](EventListener* l) {
            static_cast<ProbeListener*>(l)->hit();
            return log.back() == swallowAt;
        });
        return log;
    };
    EXPECT_EQ(dispatch(), (std::vector<std::string>{"fixed -1", "b", "a1", "a", "a2", "fixed 1"}));
    EXPECT_EQ(dispatch("a1"), (std::vector<std::string>{"fixed -1", "b", "a1"}));

    // Out of the running tree without clean-up: paused; back in: heard again.
    b->removeFromParentAndCleanup(false);
    a2->removeFromParent();
    EXPECT_EQ(dispatch(), (std::vector<std::string>{"fixed -1", "a1", "a", "fixed 1"}));
    // At z -5 b is now drawn before a and its children, so it moves from first among the tree's
    // listeners to last.
    scene->addChild(b, -5);
    EXPECT_EQ(dispatch(), (std::vector<std::string>{"fixed -1", "a1", "a", "b", "fixed 1"}));
    // Seven were added and one went with a2. The listener of the outside node still counts,
    // although no dispatch reaches it.
    EXPECT_EQ(events().listenerCount("probe"), 6u) << "a2's clean-up removed its listener";
}

// The order is worked out once and kept; each kind of change that can move a listener
// must show in the next dispatch.
TEST_F(Events, TheKeptOrderFollowsEveryChangeOfTheTreeAndTheListeners) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    for (Node* n : {a, b, c}) scene->addChild(n);
    const std::pair<const char*, Node*> nodes[] = {{"a", a}, {"b", b}, {"c", c}};
    for (const auto& [name, node] : nodes) events().addListenerWithSceneGraphPriority(ProbeListener::create(&log, name), node);
    auto dispatch = [&] {
        log.clear();
        events().visitListeners("probe", [](EventListener* l) {
            static_cast<ProbeListener*>(l)->hit();
            return false;
        });
        return log;
    };
    using Order = std::vector<std::string>;
    EXPECT_EQ(dispatch(), (Order{"c", "b", "a"}));
    EXPECT_EQ(dispatch(), (Order{"c", "b", "a"})) << "kept, unchanged";

    Node* d = Node::create();
    struct Change {
        const char* what;
        std::function<void()> apply;
        Order expected;
    };
    // The rows build on each other: each expected order assumes that every earlier change is still
    // in effect, so they cannot be reordered or run alone. In the first, z 5 lifts a above b and
    // c, which stay at 0 and keep c before b.
    const Change changes[] = {
        {"a local z moves a node up", [&] { a->setLocalZOrder(5); }, {"a", "c", "b"}},
        {"a node goes under another",
         [&] {
             // The extra reference keeps c alive while it has no parent, and is given back once b
             // holds it. At z -1 c is drawn before b and therefore heard after it.
             c->retain();
             c->removeFromParentAndCleanup(false);
             b->addChild(c, -1);
             c->release();
         },
         {"a", "b", "c"}},
        {"a new node with a listener on top",
         [&] {
             scene->addChild(d, 9);
             events().addListenerWithSceneGraphPriority(ProbeListener::create(&log, "d"), d);
         },
         {"d", "a", "b", "c"}},
        {"a fixed-priority listener", [&] { events().addListenerWithFixedPriority(ProbeListener::create(&log, "fixed"), -1); },
         {"fixed", "d", "a", "b", "c"}},
        {"a node removed", [&] { d->removeFromParent(); }, {"fixed", "a", "b", "c"}},
        {"the running scene replaced",
         [&] {
             // The replacement takes effect in the step that follows, not in this call. The
             // listeners tied to the old scene's nodes drop out, while the fixed one depends on no
             // node and stays.
             runner().replace(Scene::create());
             runner().step(coretest::kFrame);
         },
         {"fixed"}},
    };
    for (const Change& change : changes) {
        change.apply();
        EXPECT_EQ(dispatch(), change.expected) << change.what;
    }
}

}  // namespace
