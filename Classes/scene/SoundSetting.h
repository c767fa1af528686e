// The small panel with two forms. Type 0, the settings panel (menu and map): the sound
// switch, the account row with its logout button, and the entry to the sign-in. Type 1,
// the pause panel of a level: the sound switch, resume, and leave for the chapter map.
#pragma once

#include "scene/DialogLayer.h"

class SoundSetting : public DialogLayer {
public:
    static constexpr int kSettings = 0;
    static constexpr int kPause = 1;
    // The sign-in dialog on the settings panel: one at a time.
    static constexpr int kSignInTag = 1003;
    static constexpr int kDialogZ = 100;

    // Type 1 is the pause panel; anything else the settings panel.
    static SoundSetting* create(int type);
    using engine::Layer::init;
    bool init(int type);

    // "sound_switch"
    void setting(engine::Ref* sender);
    // "btn_ok": posts "CancelPause" and closes.
    void btn_ok(engine::Ref* sender);
    // "exit" (type 1): posts "CancelPause", then the mask and the chapter map.
    void exit(engine::Ref* sender);
    // "fb_logout" or "guest_logout" (type 0): back to a new menu at once, without a mask.
    void logout(engine::Ref* sender);
    // "sign" (type 0)
    void sign(engine::Ref* sender);

    bool isSoundOn() const { return _isSoundOn; }
    int getType() const { return _type; }
    // True once "exit" or logout has begun leaving the screen.
    bool isLeaving() const { return leaving_; }

protected:
    friend class engine::CreateAccess;
    SoundSetting() = default;

private:
    void returnToStageMap();
    // The seven-day sign-in dialog on the panel, one at a time.
    void openSignIn();

    bool _isSoundOn = true;
    int _type = kSettings;
    bool leaving_ = false;
};
