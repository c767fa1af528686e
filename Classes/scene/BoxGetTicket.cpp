// The ticket dialog.
#include "scene/BoxGetTicket.h"

#include <algorithm>

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxStage.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"
#include "store/BoxShop.h"
#include "store/Grants.h"

using engine::Node;

namespace {

constexpr const char* kTag = "BoxGetTicket";
constexpr const char* kLayout = "res/box_week_ticket.csb";
constexpr const char* kDonePicture = "gres/img/santu/week_check.png";
// The map under a stage-entry dialog opened at once.
constexpr int kMapZ = 1;
constexpr int kMapTag = 100;

}  // namespace

BoxGetTicket* BoxGetTicket::create() { return engine::createAutoreleased<BoxGetTicket>(); }

bool BoxGetTicket::init() {
    if (!engine::Layer::init()) return false;
    observe("E_SDK_INFO_CB", [this](engine::Ref* object) { shareSuc(object); });
    if (!loadLayout(kLayout, 1)) return false;
    bindButton("exit", [this](engine::Ref* sender) { onExitClick(sender); });
    for (int n = 0; n < 3; ++n) {
        bindButton(mapui::format("btn_%d", n), [this, n](engine::Ref* sender) { onBtnClick(sender, n); });
    }

    const int played = mapui::settings().getInt("PoltGameCount", 0);
    // Shows the played count as it is, so it can pass the goal, while the share count below is
    // capped at its goal.
    mapui::setText(mapui::child(getBack(), "polt_count"), mapui::format("%d/%d", played, kPlayGoal));
    if (played >= kPlayGoal) markDone("btn_0", "week_gametime_play_2");

    const int shared = std::min(mapui::settings().getInt("FBShareTimes", 0), kShareGoal);
    mapui::setText(mapui::child(getBack(), "share_count"), mapui::format("%d/%d", shared, kShareGoal));
    if (shared > 0) markDone("btn_2", "week_gametime_share_3");
    return true;
}

// Turns a button into a finished mark: no touch, the done picture, the label hidden. Nothing here
// reverses it; a newly created dialog decides again from the stored counts. The casts skip a step
// when the node is not of the expected type.
void BoxGetTicket::markDone(const char* name, const char* hiddenChild) {
    Node* button = mapui::child(getBack(), name);
    if (auto* widget = mapui::widget(button)) widget->setTouchEnabled(false);
    if (auto* b = dynamic_cast<engine::Button*>(button)) b->loadTextureNormal(kDonePicture);
    mapui::setVisible(mapui::child(button, hiddenChild), false);
}

void BoxGetTicket::onBtnClick(engine::Ref*, int n) {
    mapui::playClick();
    // Once the dialog is leaving, a tap still clicks but starts nothing, so a ticket cannot be
    // bought during the closing transition.
    if (leaving_) return;
    switch (n) {
        case 0: {
            // One change of scene: the mask lets taps through while it closes.
            engine::Scene* running = engine::SceneRunner::instance().getRunningScene();
            // Returns before leaving_ is set, so the dialog's buttons keep working when there is
            // no scene to close over.
            if (running == nullptr) return;
            leaving_ = true;
            // The mask closes over the whole scene, which also runs the wait.
            BoxChange::closeOver(running, BoxChange::kSceneDelay, [] { openCurrentStageBox(); });
            break;
        }
        case 1:
            buyTicket();
            break;
        case 2:
            Config::showSDKAd(kActShare);
            break;
        default:
            break;
    }
}

// Takes the chapter from the profile but the stage from Config::getCurStageID(), unlike
// BoxFail::openMap, which reads both from the profile.
void BoxGetTicket::openCurrentStageBox() {
    engine::Scene* scene = engine::Scene::create();
    User* user = Config::getUser();
    if (FormStage* map = FormStage::create(user->getCurChapters())) {
        if (BoxStage* entry = BoxStage::create(user->getCurChapters(), Config::getCurStageID())) map->addChild(entry);
        scene->addChild(map, kMapZ, kMapTag);
    }
    BoxChange::openScene(scene);
}

void BoxGetTicket::buyTicket() {
    User* user = Config::getUser();
    // Too few diamonds leads to the shop with leaving_ still false, so the player can come back
    // and try again. Holding exactly the price is enough.
    if (user->getItemNum("dm") < kTicketPrice) {
        openShop(1);
        return;
    }
    // Set before anything is charged, so another tap cannot pay twice.
    leaving_ = true;
    // The price leaves the profile while the ticket goes into the settings, so both have to change
    // before the save that follows.
    user->addItemNum("dm", -kTicketPrice);
    mapui::addSettingInt("WeekMatchTicket", 1);
    // Saved with the ticket: a kill now must not give the ticket back its diamonds.
    grants::saveAndNotify();
    engine::logInfo(kTag, "ticket bought for %d diamonds", kTicketPrice);
    engine::NotificationCenter::instance().post("UpdateStartBtn");
    // Comes last, because removal may release the dialog; no member is used after it.
    removeNow();
}

void BoxGetTicket::shareSuc(engine::Ref* object) {
    auto* info = dynamic_cast<SDKInfo*>(object);
    // The same event carries other kinds of SDK information. A null object, another type or any
    // kind but a share is ignored.
    if (info == nullptr || info->type != kInfoShared) return;
    const int shared = mapui::settings().getInt("FBShareTimes", 0);
    // Each share below the goal adds one to the count and gives one ticket; from the goal on,
    // shares give nothing.
    if (shared >= kShareGoal) return;
    mapui::settings().setInt("FBShareTimes", shared + 1);
    mapui::addSettingInt("WeekMatchTicket", 1);
    mapui::setText(mapui::child(getBack(), "share_count"), mapui::format("%d/%d", shared + 1, kShareGoal));
    engine::logInfo(kTag, "ticket for a share");
    // The entry's start button then starts the match instead of reopening this dialog.
    engine::NotificationCenter::instance().post("UpdateStartBtn");
}

void BoxGetTicket::onExitClick(engine::Ref*) {
    mapui::playClick();
    if (leaving_) return;
    leaving_ = true;
    removeNow();
}

// Over the map, above the timed-match entry and this dialog.
void BoxGetTicket::openShop(int tab) {
    Node* parent = getParent();
    // Prefers the grandparent, so the shop is not a child of the entry or of this dialog and stays
    // when they close. With no grandparent it uses the parent, and a dialog that is not attached
    // opens nothing.
    Node* over = parent != nullptr && parent->getParent() != nullptr ? parent->getParent() : parent;
    if (over == nullptr) return;
    if (BoxShop* shop = BoxShop::create(tab)) over->addChild(shop);
}
