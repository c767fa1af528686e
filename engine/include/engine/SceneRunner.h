#pragma once
// The frame loop, the view (frame and design resolution) and the application base.
//
// One frame is SceneRunner::instance().step(dt):
//   1. nothing at all while the loop is stopped;
//   2. a pending replacement is applied: the old scene exits, is cleaned up and
//      released; the new one enters;
//   3. unless paused: actions, per-frame updates, interval timers, the main-thread
//      queue, then the running scene's physics step;
//   4. the autorelease pool is drained.
// Touches and platform callbacks arrive between frames and are handled at once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/EventDispatcher.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"

namespace engine {

class Scene;

enum class ResolutionPolicy {
    ExactFit,  // each axis scaled on its own: no borders, no cropping
    NoBorder,  // one scale (the larger), the design area cropped
    ShowAll,   // one scale (the smaller), borders around the design area
};

class View : public Ref {
public:
    static View* create(const std::string& name, const Rect& frame, float zoom);
    const std::string& getName() const { return name_; }
    float getZoom() const { return zoom_; }
    Size getFrameSize() const { return frame_.size; }
    void setFrameSize(const Size& size);
    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    bool hasDesignResolution() const { return hasDesign_; }
    // The frame size until a design resolution is set.
    Size getDesignSize() const;
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // Frame pixels per design unit.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // A frame point (origin top-left, y down, as the platform reports touches) in design
    // coordinates (origin bottom-left, y up).
    Vec2 toDesign(const Vec2& framePoint) const;
    Vec2 toFrame(const Vec2& designPoint) const;

private:
    View(const std::string& name, const Rect& frame, float zoom);
    void updateScale();

    std::string name_;
    Rect frame_;
    float zoom_;
    Size design_;
    bool hasDesign_ = false;
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    Vec2 offset_;  // frame position of the design origin's corner (borders)
};

class SceneRunner {
public:
    static SceneRunner& instance();

    View* getView() const { return view_; }
    // Retains the view (nullptr drops it).
    void setView(View* view);
    void setShowStats(bool show) { showStats_ = show; }
    bool isShowStats() const { return showStats_; }
    void setFrameInterval(double seconds) { frameInterval_ = seconds; }
    double getFrameInterval() const { return frameInterval_; }

    // The first scene enters at once. With a scene already running it is a replace().
    void run(Scene* scene);
    // Takes effect at the start of the next step (safe from any callback).
    void replace(Scene* scene);
    Scene* getRunningScene() const { return running_; }
    Scene* getPendingScene() const { return pending_; }

    // Pause freezes actions, timers, updates, the main-thread queue and physics; not input.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    // A stopped loop makes step() do nothing.
    void stopLoop() { looping_ = false; }
    void startLoop() { looping_ = true; }
    bool isLooping() const { return looping_; }

    void step(double dt);
    uint64_t getFrameCount() const { return frames_; }

    // Touch injection in design coordinates, handled at once (see Touch.h).
    void touchBegan(const Vec2& design);
    void touchMoved(const Vec2& design);
    void touchEnded(const Vec2& design);
    void touchCancelled(const Vec2& design);
    // A point as the platform reports it (frame pixels, origin top-left), through the view;
    // without a view the frame is taken as the design area.
    void touchFromFrame(TouchPhase phase, const Vec2& framePoint);
    // The design size of the view, else 720 x 1280.
    Size getWinSize() const;

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actions_; }
    EventDispatcher& getEventDispatcher() { return events_; }

    // Tests: the scene exits and is released (a pending one too), timers, actions, event
    // listeners and the main-thread queue are cleared, the pool is drained, the flags
    // (paused, stopped) and the frame count are reset. Notification observers and the
    // view are left alone.
    void reset();

private:
    SceneRunner();
    ~SceneRunner();
    void applyPending();
    void endScene(Scene* scene);

    View* view_ = nullptr;
    bool showStats_ = false;
    double frameInterval_ = 1.0 / 60.0;
    Scene* running_ = nullptr;
    Scene* pending_ = nullptr;
    bool paused_ = false;
    bool looping_ = true;
    uint64_t frames_ = 0;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
};

// Base of the application delegate; constructing one makes it the instance.
class Application {
public:
    struct ContextAttributes {
        int red, green, blue, alpha, depth, stencil;
    };

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Chooses the GL context attributes (through setContextAttributes).
    virtual void contextAttributes();
    virtual bool onLaunch() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;
    // Hands a web address to the platform's browser; headless, it is only recorded.
    virtual bool openURL(const std::string& url);
    // The platform's start order: contextAttributes(), then onLaunch() (its result).
    bool launch();

    static Application* instance();
    static void setContextAttributes(const ContextAttributes& attributes);
    // {8, 8, 8, 8, 24, 8} until set.
    static ContextAttributes getContextAttributesInUse();
    static const std::vector<std::string>& getOpenedURLs();
    static void clearOpenedURLs();
    // Told of each address openURL records (the desktop host prints them); nullptr: no one.
    static void setOpenURLObserver(std::function<void(const std::string&)> observer);
};

}  // namespace engine
