// The top bar and the stamina regeneration.
#include "scene/BoxTop.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "model/User.h"
#include "scene/MapUi.h"
#include "store/BoxShop.h"

using engine::Node;

namespace {

constexpr const char* kTag = "BoxTop";
// Gaps up to this many seconds (a plain change of screen) are not credited.
constexpr int64_t kIgnoredGap = 10;
constexpr int kShopZ = 3;

}  // namespace

int BoxTop::_time_update = 0;
bool BoxTop::countdownReady_ = false;

void BoxTop::resetCountdown() {
    countdownReady_ = false;
    _time_update = 0;
}

BoxTop* BoxTop::create() { return engine::createAutoreleased<BoxTop>(); }

bool BoxTop::init() {
    if (!engine::Layer::init()) return false;
    observe("UpdateTopInfo", [this](engine::Ref* object) { updateInfo(object); });
    if (!countdownReady_) {
        _time_update = Config::getBase("vit_cd");
        countdownReady_ = true;
    }
    if (Config::getBase("vit_cd") <= 0) {
        engine::logError(kTag, "\"vit_cd\" is %d: stamina does not regenerate", Config::getBase("vit_cd"));
    }

    if (!loadLayout("res/box_top.csb")) return false;
    mapui::setText(mapui::child(getBack(), "vit_max"), mapui::format("/%d", Config::getUser()->getVitMax()));
    for (int i = 0; i < 3; ++i) {
        bindButton(mapui::format("add_%d", i), [this, i](engine::Ref* sender) { buyClick(sender, i); });
    }
    updateInfo(nullptr);
    schedule([this](float dt) { update(dt); }, 1.0f, kTickKey);
    return true;
}

void BoxTop::updateInfo(engine::Ref*) {
    User* user = Config::getUser();
    Node* back = getBack();
    mapui::setText(mapui::child(back, "num_0"), std::to_string(user->getVit()));
    mapui::setText(mapui::child(back, "num_1"), std::to_string(user->getCoin()));
    mapui::setText(mapui::child(back, "num_2"), std::to_string(user->getItemNum("dm")));
    mapui::setText(mapui::child(back, "vit_max"), mapui::format("/%d", user->getVitMax()));
}

void BoxTop::buyClick(engine::Ref*, int button) {
    mapui::playClick();
    openShop(button == 2 ? 1 : 0);
}

void BoxTop::update(float) {
    User* user = Config::getUser();
    engine::Settings& settings = engine::Settings::instance();
    Node* vitText = mapui::optionalChild(getBack(), "num_0");
    Node* timeText = mapui::optionalChild(getBack(), "vit_time");

    const int before = user->getVit();
    const int cap = user->getVitMax();
    const int64_t now = engine::Clock::getEpochSeconds();
    const int step = Config::getBase("vit_cd");
    const int pointsPerStep = Config::getBase("vit_cd_num");

    // Without a positive step nothing regenerates and the bar shows itself full.
    if (before < cap && step > 0) {
        mapui::setVisible(timeText, true);
        // One second per tick: the timer calls once per elapsed interval.
        _time_update -= 1;

        const int64_t gap = now - static_cast<int64_t>(settings.getInt("SavedTime", 0));
        if (gap > kIgnoredGap) {
            const int64_t points = gap / step;
            if (points < 1) {
                _time_update -= static_cast<int>(gap);
            } else {
                user->setVit(static_cast<int>(std::min<int64_t>(static_cast<int64_t>(before) + points, cap)));
            }
        }
        if (_time_update <= 0) {
            _time_update = step;
            user->setVit(std::min(user->getVit() + pointsPerStep, cap));
        }
        mapui::setText(timeText, mapui::format("%02d:%02d", _time_update / 60, _time_update % 60));
    } else {
        mapui::setVisible(timeText, false);
    }
    mapui::setText(vitText, std::to_string(user->getVit()));

    // Regained stamina is saved before the clock that paid for it moves on, so a stored
    // time never runs ahead of the stored stamina.
    if (user->getVit() != before) Config::saveUserData(true);
    settings.setInt("SavedTime", static_cast<int>(now));
}

// ---- the dialogs it opens ------------------------------------------------------------

void BoxTop::openShop(int tab) {
    // Over the whole map, not under the bar.
    Node* map = getParent() != nullptr ? getParent() : this;
    if (BoxShop* shop = BoxShop::create(tab)) map->addChild(shop, kShopZ);
}
