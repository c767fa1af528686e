// The application delegate that the platform creates and the engine drives
// through its life-cycle callbacks.
#pragma once

#include "engine/SceneRunner.h"

class AppDelegate : private engine::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    void contextAttributes() override;
    bool onLaunch() override;
    void onEnterBackground() override;
    void onEnterForeground() override;

    // The platform-facing side of the delegate, for the hosts.
    engine::Application* application() { return this; }
};

struct _JNIEnv;

// The native library's app-init entry: called once by the platform's native
// start-up. Logs one line and creates the delegate, which lives for the process.
AppDelegate* appInit(_JNIEnv* env);
