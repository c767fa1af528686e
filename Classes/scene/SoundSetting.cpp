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

namespace {

constexpr const char* kTag = "settings";
constexpr const char* kSettingsLayout = "res/sound_setting.csb";
constexpr const char* kPauseLayout = "res/sound_setting2.csb";
constexpr const char* kClick = "audio/Kivra2_btn_click.mp3";
constexpr float kKnobTime = 0.2f;

void playClick() {
    if (Config::_isPlaySound) engine::Audio::instance().playEffect(kClick);
}

engine::Node* lookUp(engine::Node* back, const char* name) {
    engine::Node* node = back != nullptr ? back->getChildByName(name) : nullptr;
    if (node == nullptr) engine::logError(kTag, "the panel has no \"%s\"", name);
    return node;
}

void bindButton(engine::Node* node, engine::Widget::ClickCallback onClick) {
    if (auto* button = dynamic_cast<engine::Widget*>(node)) {
        button->addClickListener(std::move(onClick));
    } else if (node != nullptr) {
        engine::logError(kTag, "\"%s\" is not a button", node->getName().c_str());
    }
}

}  // namespace

SoundSetting* SoundSetting::create(int type) { return engine::createAutoreleased<SoundSetting>(type); }

bool SoundSetting::init(int type) {
    if (!engine::Layer::init()) return false;
    _type = type == kPause ? kPause : kSettings;
    _isSoundOn = engine::Settings::instance().getBool("Sound", true);

    const char* file = _type == kPause ? kPauseLayout : kSettingsLayout;
    engine::Node* layout = engine::LayoutLoader::createNode(file);
    if (layout != nullptr) {
        addChild(layout);
        back = layout->getChildByName("back");
    }
    if (back == nullptr) engine::logError(kTag, "\"%s\" has no \"back\"", file);

    if (_type == kPause) {
        bindButton(lookUp(back, "exit"), [this](engine::Ref* s) { exit(s); });
    } else {
        const bool social = Config::_isLoginFb;
        for (const char* name : {"fb_icon", "fb_logout"}) {
            if (engine::Node* node = lookUp(back, name)) node->setVisible(social);
        }
        for (const char* name : {"guest_icon", "guest_logout"}) {
            if (engine::Node* node = lookUp(back, name)) node->setVisible(!social);
        }
        _timeline = engine::LayoutLoader::createTimeline(file);
        if (_timeline && layout != nullptr) {
            layout->runAction(_timeline.get());
            _timeline->gotoFrameAndPlay(0, 50, false);
        }
        bindButton(lookUp(back, social ? "fb_logout" : "guest_logout"), [this](engine::Ref* s) { logout(s); });
        bindButton(lookUp(back, "sign"), [this](engine::Ref* s) { sign(s); });
    }
    bindButton(lookUp(back, "btn_ok"), [this](engine::Ref* s) { btn_ok(s); });
    engine::Node* toggle = lookUp(back, "sound_switch");
    bindButton(toggle, [this](engine::Ref* s) { setting(s); });

    engine::Node* knob = lookUp(back, "sound");
    if (toggle != nullptr && knob != nullptr) {
        const float quarter = toggle->getContentSize().width / 4.0f;
        knob->setPositionX(toggle->getPositionX() + (_isSoundOn ? -quarter : quarter));
    }
    return true;
}

void SoundSetting::setting(engine::Ref* /*sender*/) {
    playClick();  // judged by the state before the switch
    _isSoundOn = !_isSoundOn;
    engine::Settings::instance().setBool("Sound", _isSoundOn);
    Config::_isPlaySound = _isSoundOn;

    engine::Node* toggle = back != nullptr ? back->getChildByName("sound_switch") : nullptr;
    engine::Node* knob = back != nullptr ? back->getChildByName("sound") : nullptr;
    if (toggle != nullptr && knob != nullptr) {
        const float half = toggle->getContentSize().width / 2.0f;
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

void SoundSetting::btn_ok(engine::Ref* /*sender*/) {
    engine::NotificationCenter::instance().post("CancelPause");
    playClick();
    if (_type == kPause || !_timeline) {
        removeFromParent();
        return;
    }
    _timeline->gotoFrameAndPlay(100, 130, false);
    _timeline->setLastFrameCallFunc([this] { removeFromParent(); });
}

void SoundSetting::exit(engine::Ref* /*sender*/) {
    if (leaving_) return;
    leaving_ = true;
    engine::NotificationCenter::instance().post("CancelPause");
    playClick();
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { returnToStageMap(); });
}

void SoundSetting::returnToStageMap() {
    User* user = Config::getUser();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(FormStage::create(user != nullptr ? user->getCurChapters() : 1));
    BoxChange::openScene(scene);
}

void SoundSetting::logout(engine::Ref* /*sender*/) {
    if (leaving_) return;
    leaving_ = true;
    playClick();
    if (Config::_isLoginFb) {
        Config::showSDKAd(kActLogout);
        Config::_isLoginFb = false;
    }
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(FormMenu::create());
    engine::SceneRunner::instance().replace(scene);
}

void SoundSetting::sign(engine::Ref* /*sender*/) {
    playClick();
    openSignIn();
}

void SoundSetting::openSignIn() {}
