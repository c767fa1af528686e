/*
 * Builds one panel in two forms and handles its buttons. init settles the form, loads the matching
 * layout, binds the buttons that form has and places the sound knob. The sound switch keeps the
 * member, the stored setting and Config's flag in step. Leaving goes either to the chapter map
 * through the mask or straight to a new menu, and both ways share the leaving_ flag, so only the
 * first tap counts.
 */
#include "scene/SoundSetting.h"

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/FormMenu.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"
#include "store/BoxSign.h"

namespace {

constexpr const char* kTag = "settings";
constexpr const char* kSettingsLayout = "res/sound_setting.csb";
constexpr const char* kPauseLayout = "res/sound_setting2.csb";
constexpr float kKnobTime = 0.2f;
// Timeline ranges of the settings panel (the pause panel has none).
constexpr int kOpenEnd = 50;
// btn_ok passes this range to close; it lies behind the opening range on the same timeline.
constexpr int kCloseStart = 100;
constexpr int kCloseEnd = 130;

using mapui::playClick;

}  // namespace

SoundSetting* SoundSetting::create(int type) { return engine::createAutoreleased<SoundSetting>(type); }

bool SoundSetting::init(int type) {
    if (!engine::Layer::init()) return false;
    // Any value other than kPause becomes kSettings, so later tests need to know only two forms.
    _type = type == kPause ? kPause : kSettings;
    _isSoundOn = engine::Settings::instance().getBool("Sound", true);

    // A panel whose layout does not load still answers its callers (it shows nothing).
    const char* file = _type == kPause ? kPauseLayout : kSettingsLayout;
    // Comes before the lookups, since the nodes bound below are part of this layout.
    loadLayout(file);
    engine::Node* back = getBack();
    if (back == nullptr) engine::logError(kTag, "\"%s\" has no \"back\"", file);

    if (_type == kPause) {
        bindButton("exit", [this](engine::Ref* s) { exit(s); });
    } else {
        const bool social = Config::_isLoginFb;
        // Exactly one of the two account rows stays visible, chosen by the login flag.
        for (const char* name : {"fb_icon", "fb_logout"}) mapui::setVisible(mapui::child(back, name), social);
        for (const char* name : {"guest_icon", "guest_logout"}) mapui::setVisible(mapui::child(back, name), !social);
        playOpening(kOpenEnd);
        // Only the logout button of the visible row gets a listener.
        bindButton(social ? "fb_logout" : "guest_logout", [this](engine::Ref* s) { logout(s); });
        bindButton("sign", [this](engine::Ref* s) { sign(s); });
    }
    bindButton("btn_ok", [this](engine::Ref* s) { btn_ok(s); });
    engine::Node* toggle = mapui::child(back, "sound_switch");
    mapui::bind(toggle, [this](engine::Ref* s) { setting(s); });

    engine::Node* knob = mapui::child(back, "sound");
    if (toggle != nullptr && knob != nullptr) {
        const float quarter = toggle->getContentSize().width / 4.0f;
        // On rests left of the switch's x, off rests right of it. With a switch 120 wide, the
        // quarter is 30 and the knob sits 30 to either side.
        knob->setPositionX(toggle->getPositionX() + (_isSoundOn ? -quarter : quarter));
    }
    return true;
}

// The click sound comes first, so switching off is still heard and switching on is silent.
void SoundSetting::setting(engine::Ref* /*sender*/) {
    playClick();  // judged by the state before the switch
    _isSoundOn = !_isSoundOn;
    engine::Settings::instance().setBool("Sound", _isSoundOn);
    Config::_isPlaySound = _isSoundOn;

    engine::Node* toggle = mapui::optionalChild(getBack(), "sound_switch");
    engine::Node* knob = mapui::optionalChild(getBack(), "sound");
    if (toggle != nullptr && knob != nullptr) {
        const float half = toggle->getContentSize().width / 2.0f;
        // A relative move of half the width joins the two resting places set in init: for a width
        // of 120, from 30 right to 30 left is 60.
        knob->runAction(engine::MoveBy::create(kKnobTime, engine::Vec2(_isSoundOn ? -half : half, 0.0f)));
    }

    engine::Audio& audio = engine::Audio::instance();
    if (_isSoundOn) {
        audio.playMusic(FormMenu::kMusic, true);
    } else {
        audio.pauseMusic();
        audio.pauseAllEffects();
    }
}

// Bound in both forms, so the settings panel posts "CancelPause" as well.
void SoundSetting::btn_ok(engine::Ref* /*sender*/) {
    engine::NotificationCenter::instance().post("CancelPause");
    playClick();
    close(kCloseStart, kCloseEnd);
}

void SoundSetting::exit(engine::Ref* /*sender*/) {
    // Further taps while the mask closes are ignored, so the notification and the scene change
    // happen once.
    if (leaving_) return;
    leaving_ = true;
    engine::NotificationCenter::instance().post("CancelPause");
    playClick();
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { returnToStageMap(); });
}

void SoundSetting::returnToStageMap() {
    User* user = Config::getUser();
    // FormStage::init stored this chapter when its map was last opened; without a user the first
    // chapter is shown.
    BoxChange::openScene(mapui::sceneWith<FormStage>(user != nullptr ? user->getCurChapters() : 1));
}

void SoundSetting::logout(engine::Ref* /*sender*/) {
    if (leaving_) return;
    leaving_ = true;
    playClick();
    // A guest has no session to end and goes straight to the menu. For a social login the flag is
    // cleared before the menu is built, so a panel opened later shows the guest row.
    if (Config::_isLoginFb) {
        Config::showSDKAd(kActLogout);
        Config::_isLoginFb = false;
    }
    engine::SceneRunner::instance().replace(mapui::sceneWith<FormMenu>());
}

void SoundSetting::sign(engine::Ref* /*sender*/) {
    playClick();
    openSignIn();
}

void SoundSetting::openSignIn() {
    // The tag marks an open dialog, so a second tap does not stack another one on top.
    if (getChildByTag(kSignInTag) != nullptr) return;
    if (BoxSign* dialog = BoxSign::create()) addChild(dialog, kDialogZ, kSignInTag);
}
