// The title screen: menu music, the looping title animation, and three buttons: start as
// a guest, log in with the social network, and the settings panel. Starting enters the
// game through the mask: the intro comic on the very first start, the chapter map of the
// current chapter afterwards.
#pragma once

#include "engine/Scene.h"
#include "engine/Timeline.h"

class FormMenu : public engine::Layer {
public:
    static constexpr const char* kMusic = "audio/Kivra2_bg_music.mp3";

    static FormMenu* create();
    bool init() override;
    ~FormMenu() override;

    // "guest"
    void start(engine::Ref* sender);
    // "fb_login"
    void fbLogin(engine::Ref* sender);
    // "setting"
    void setting(engine::Ref* sender);
    // "E_SDK_PAY_CB": only a completed login (status 1, pay index 1) starts the game.
    void fbStart(engine::Ref* object);
    // 0.52 s after a start: the comic on the first start, the map afterwards.
    void enterGame();

    engine::Node* getBack() const { return back; }
    engine::Timeline* getTimeline() const { return timeline_.get(); }
    // True once a start has begun its change of scene.
    bool isStarting() const { return starting_; }

protected:
    friend class engine::CreateAccess;
    FormMenu() = default;

private:
    // The timed match's day and week bookkeeping, before the game is entered.
    void updateDayInfo();
    void beginStart();

    engine::Node* back = nullptr;
    engine::RefPtr<engine::Timeline> timeline_;  // run by "back"
    bool starting_ = false;
};
