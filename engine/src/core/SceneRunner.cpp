/*
 * Drives the frame loop, owns the running scene and maps between frame and design coordinates.
 * Each step swaps in a pending scene, advances actions, timers, queued main-thread work and
 * physics, then drains the autorelease pool. The runner holds one reference for the running scene
 * and one for the pending scene. The application part keeps the current application object, its
 * context attributes and the list of opened URLs.
 */
#include "engine/SceneRunner.h"

#include <algorithm>

#include "StepStamp.h"
#include "SceneGraphVersion.h"
#include "engine/CoreLog.h"
#include "engine/MainThread.h"
#include "engine/Scene.h"

namespace engine {
namespace {

const char* const kTag = "runner";
constexpr float kDefaultWidth = 720.0f;
constexpr float kDefaultHeight = 1280.0f;

}  // namespace

// ---- View

View::View(const std::string& name, const Rect& frame, float zoom) : name_(name), frame_(frame), zoom_(zoom) {}

View* View::create(const std::string& name, const Rect& frame, float zoom) {
    auto* view = new View(name, frame, zoom);
    view->autorelease();
    return view;
}

void View::setFrameSize(const Size& size) {
    frame_.size = size;
    updateScale();
}

void View::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes,
    // which protects the divisions in updateScale.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        coreLog(3, kTag, "setDesignResolution: the size must be positive; ignored");
        return;
    }
    design_ = Size(width, height);
    hasDesign_ = true;
    policy_ = policy;
    updateScale();
}

Size View::getDesignSize() const { return hasDesign_ ? design_ : frame_.size; }

// Must run after each change of frame size, design size or policy. With a 720x1280 design in a
// 1080x2160 frame the ratios are 1.5 and 1.6875: ShowAll takes 1.5 and leaves bars of 120 above
// and below, while NoBorder takes 1.6875 and gets an x offset of -67.5, cropping both sides.
void View::updateScale() {
    scaleX_ = scaleY_ = 1.0f;
    offset_ = Vec2();
    if (!hasDesign_) return;
    float fx = frame_.size.width / design_.width;
    float fy = frame_.size.height / design_.height;
    switch (policy_) {
        case ResolutionPolicy::ExactFit:
            scaleX_ = fx;
            scaleY_ = fy;
            break;
        case ResolutionPolicy::NoBorder:
            scaleX_ = scaleY_ = std::max(fx, fy);
            break;
        case ResolutionPolicy::ShowAll:
            scaleX_ = scaleY_ = std::min(fx, fy);
            break;
    }
    offset_ = Vec2((frame_.size.width - design_.width * scaleX_) * 0.5f,
                   (frame_.size.height - design_.height * scaleY_) * 0.5f);
}

// Frame points count y downwards from the top, design points upwards from the bottom, hence the
// flip. In the ShowAll case of 720x1280 in 1080x2160, frame point (540, 120) has yUp 2040 and
// becomes (360, 1280), the middle of the top edge.
Vec2 View::toDesign(const Vec2& framePoint) const {
    if (scaleX_ == 0.0f || scaleY_ == 0.0f) return Vec2();
    float yUp = frame_.size.height - framePoint.y;
    return Vec2((framePoint.x - offset_.x) / scaleX_, (yUp - offset_.y) / scaleY_);
}

Vec2 View::toFrame(const Vec2& designPoint) const {
    float yUp = designPoint.y * scaleY_ + offset_.y;
    return Vec2(designPoint.x * scaleX_ + offset_.x, frame_.size.height - yUp);
}

// ---- SceneRunner

SceneRunner& SceneRunner::instance() {
    // Never destroyed: nodes held by static objects unregister from it during exit.
    static auto* runner = new SceneRunner();
    return *runner;
}

SceneRunner::SceneRunner() = default;

SceneRunner::~SceneRunner() = default;

void SceneRunner::setView(View* view) {
    if (view == view_) return;
    // The new view is retained before the old one is released, so the runner never points at a
    // view it does not hold.
    if (view != nullptr) view->retain();
    View* old = view_;
    view_ = view;
    if (old != nullptr) old->release();
}

// Enters the first scene at once, unlike replace, which waits for the next step.
void SceneRunner::run(Scene* scene) {
    if (scene == nullptr) {
        coreLog(3, kTag, "run: the scene is null");
        return;
    }
    if (running_ != nullptr) {
        coreLog(2, kTag, "run: a scene is running already; replacing it");
        replace(scene);
        return;
    }
    scene->retain();
    running_ = scene;
    detail::sceneGraphChanged();
    scene->onEnter();
}

// Only queues the scene, so the current one stays valid for the rest of the frame that asked for
// the change. A later call in the same frame wins, and the scene it displaces is cleaned up
// without ever being entered.
void SceneRunner::replace(Scene* scene) {
    if (scene == nullptr) {
        coreLog(3, kTag, "replace: the scene is null");
        return;
    }
    if (running_ == nullptr) {
        run(scene);
        return;
    }
    if (scene == pending_) return;
    // With another scene pending, asking for the running one is meaningful: it cancels the change,
    // and applyPending then finds both pointers equal.
    if (scene == running_ && pending_ == nullptr) {
        coreLog(2, kTag, "replace: the scene is already running; ignored");
        return;
    }
    scene->retain();
    Scene* old = pending_;
    pending_ = scene;
    if (old != nullptr) {
        old->cleanup();
        old->release();
    }
}

// The release comes last because it may delete the scene; it gives back the reference taken by run
// or replace.
void SceneRunner::endScene(Scene* scene) {
    if (scene->isRunning()) scene->onExit();
    scene->cleanup();
    if (running_ == scene) {
        running_ = nullptr;
        detail::sceneGraphChanged();
    }
    scene->release();
}

void SceneRunner::applyPending() {
    if (pending_ == nullptr) return;
    Scene* next = pending_;
    // Emptied before any scene callback, so a replace made in the next scene's onEnter is queued
    // for the following step.
    pending_ = nullptr;
    if (running_ == next) {  // replaced by a scene, then back again
        // Drops only the extra reference from replace; the one held for running_ stays.
        next->release();
        return;
    }
    if (running_ != nullptr) endScene(running_);
    // The reference taken in replace passes to running_, so there is no retain here.
    running_ = next;
    detail::sceneGraphChanged();
    next->onEnter();
}

void SceneRunner::step(double dt) {
    if (!looping_) return;
    // One scope spans the whole step, so a timer scheduled by an action, or in onEnter, starts on
    // the next frame instead of in this frame's scheduler pass.
    detail::StepScope scope;
    applyPending();
    // Pausing stops time only: scene changes, the pool drain and the frame count go on.
    if (!paused_) {
        actions_.update(dt);
        scheduler_.update(dt);
        MainThreadQueue::runPending();
        if (running_ != nullptr) {
            // Keeps the scene alive if something called during the physics step ends it.
            RefPtr<Scene> keep(running_);
            running_->stepPhysics(dt);
        }
    }
    AutoreleasePool::drain();
    ++frames_;
}

// Uses the design size only if one was set; a view without it still yields the 720x1280 default,
// not its frame size.
Size SceneRunner::getWinSize() const {
    if (view_ != nullptr && view_->hasDesignResolution()) return view_->getDesignSize();
    return Size(kDefaultWidth, kDefaultHeight);
}

// Returns the runner to its starting state but leaves the view set. A pending scene was never
// entered, so it gets cleanup without onExit.
void SceneRunner::reset() {
    if (pending_ != nullptr) {
        Scene* pending = pending_;
        pending_ = nullptr;
        pending->cleanup();
        pending->release();
    }
    if (running_ != nullptr) endScene(running_);
    for (int round = 0; round < 2; ++round) {
        // Objects freed by the drain may have scheduled more on their way out.
        scheduler_.unscheduleEverything();
        actions_.removeAllActions();
        events_.removeAllListeners();
        events_.clearTouch();
        MainThreadQueue::clear();
        AutoreleasePool::drain();
    }
    paused_ = false;
    looping_ = true;
    frames_ = 0;
}

// ---- Application

namespace {

Application* g_application = nullptr;
Application::ContextAttributes g_attributes{8, 8, 8, 8, 24, 8};

std::vector<std::string>& openedList() {
    static std::vector<std::string> urls;
    return urls;
}

std::function<void(const std::string&)>& urlObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

}  // namespace

Application::Application() {
    if (g_application != nullptr) coreLog(2, "app", "a second application object replaces the first");
    g_application = this;
}

Application::~Application() {
    // With two applications, destroying the older one must not clear the pointer to its
    // replacement.
    if (g_application == this) g_application = nullptr;
}

void Application::contextAttributes() {}

// Logs and records the address and tells the observer, if one is set; the result is true either
// way.
bool Application::openURL(const std::string& url) {
    coreLog(1, "app", "open URL: " + url);
    openedList().push_back(url);
    if (const auto& observer = urlObserver()) observer(url);
    return true;
}

bool Application::launch() {
    // Runs before onLaunch so that attributes set in this hook are in place when the launch code
    // starts.
    contextAttributes();
    return onLaunch();
}

Application* Application::instance() { return g_application; }

void Application::setContextAttributes(const ContextAttributes& attributes) { g_attributes = attributes; }

Application::ContextAttributes Application::getContextAttributesInUse() { return g_attributes; }

const std::vector<std::string>& Application::getOpenedURLs() { return openedList(); }

void Application::clearOpenedURLs() { openedList().clear(); }

void Application::setOpenURLObserver(std::function<void(const std::string&)> observer) {
    urlObserver() = std::move(observer);
}

}  // namespace engine
