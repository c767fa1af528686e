#include "scene/FormMenu.h"

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxTimeStage.h"
#include "scene/ComicScene.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"
#include "scene/SoundSetting.h"

namespace {

constexpr const char* kTag = "menu";
constexpr const char* kLayout = "res/form_menu.csb";
constexpr const char* kPayReport = "E_SDK_PAY_CB";
// A social login reports its end as a payment report with these values.
constexpr int kLoginStatus = 1;
constexpr int kLoginPayIndex = 1;

// The title's timeline: the opening, then the loop.
constexpr int kOpenEnd = 100;
constexpr int kLoopStart = 100;
constexpr int kLoopEnd = 300;

using mapui::playClick;

}  // namespace

FormMenu* FormMenu::create() { return engine::createAutoreleased<FormMenu>(); }

FormMenu::~FormMenu() { engine::NotificationCenter::instance().removeObserver(this, kPayReport); }

bool FormMenu::init() {
    if (!engine::Layer::init()) return false;
    engine::NotificationCenter::instance().addObserver(this, kPayReport, [this](engine::Ref* o) { fbStart(o); });

    if (engine::Node* layout = engine::LayoutLoader::createNode(kLayout)) {
        addChild(layout);
        back = layout->getChildByName("back");
    }
    if (back == nullptr) engine::logError(kTag, "\"%s\" has no \"back\"", kLayout);

    // The title animates the "back" panel. The loop's callback stays on the timeline, so it
    // also runs at every pass of the loop, where playing the loop again changes nothing.
    timeline_ = mapui::playOpening(back, kLayout, kOpenEnd, kLoopStart, kLoopEnd);

    mapui::bind(mapui::child(back, "guest"), [this](engine::Ref* s) { start(s); });
    mapui::bind(mapui::child(back, "setting"), [this](engine::Ref* s) { setting(s); });
    mapui::bind(mapui::child(back, "fb_login"), [this](engine::Ref* s) { fbLogin(s); });

    if (Config::_isPlaySound) engine::Audio::instance().playMusic(kMusic, true);
    return true;
}

void FormMenu::start(engine::Ref* /*sender*/) {
    // The mask lets touches through: a second tap while it closes must not start again.
    if (starting_) return;
    playClick();
    Config::showSDKAd(kActGuestStart);
    updateDayInfo();
    beginStart();
}

void FormMenu::fbLogin(engine::Ref* /*sender*/) {
    playClick();
    Config::showSDKAd(kActLogin);
}

void FormMenu::setting(engine::Ref* /*sender*/) {
    playClick();
    addChild(SoundSetting::create(0));
}

void FormMenu::fbStart(engine::Ref* object) {
    // The same report carries payments and login results; a failed or cancelled login,
    // or a payment, is not a login.
    auto* report = dynamic_cast<PayInfo*>(object);
    if (report == nullptr || report->status != kLoginStatus || report->payIndex != kLoginPayIndex) {
        engine::logInfo(kTag, "platform report (status %d, pay index %d) is not a completed login",
                        report != nullptr ? report->status : 0, report != nullptr ? report->payIndex : 0);
        return;
    }
    Config::_isLoginFb = true;
    if (starting_) return;
    playClick();
    updateDayInfo();
    beginStart();
}

void FormMenu::beginStart() {
    starting_ = true;
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { enterGame(); });
}

void FormMenu::enterGame() {
    engine::Settings& settings = engine::Settings::instance();
    // Read now, not at the tap.
    if (settings.getInt("firstInGame", 0) != 0) {
        User* user = Config::getUser();
        BoxChange::openScene(mapui::sceneWith<FormStage>(user != nullptr ? user->getCurChapters() : 1));
        return;
    }
    // Set before the comic opens, so a comic left early is not shown again.
    settings.setInt("firstInGame", 1);
    engine::SceneRunner::instance().replace(ComicScene::createScene());
}

void FormMenu::updateDayInfo() { BoxTimeStage::updateDayInfo(); }
