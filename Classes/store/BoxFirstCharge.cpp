/*
 * Runs the dialog that sells one goods record for real money. init subscribes to the settlement
 * and to "CloseLayer" before it loads the layout. buyClick hands the goods to PaySettlement, whose
 * callback puts a reward list on the parent, and that list's OK posts the message that removes
 * this dialog. exit, closeLayer and the destructor all call PaySettlement::forget, because the
 * callback captures this.
 */
#include "store/BoxFirstCharge.h"

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "scene/MapUi.h"
#include "store/BoxReward.h"
#include "store/PaySettlement.h"

namespace {

constexpr const char* kTag = "BoxFirstCharge";
constexpr const char* kLayout = "res/box_first_charge.csb";
constexpr const char* kHost = "res/ani_kivra_nini_1.csb";
constexpr int kHostZ = 2;

}  // namespace

BoxFirstCharge* BoxFirstCharge::create() { return engine::createAutoreleased<BoxFirstCharge>(); }

BoxFirstCharge::~BoxFirstCharge() { PaySettlement::forget(this); }

bool BoxFirstCharge::init() {
    if (!engine::Layer::init()) return false;
    observe("CloseLayer", [this](engine::Ref* object) { closeLayer(object); });
    PaySettlement::listen(this, PaySettlement::Kind::FirstPack,
                          [this](const std::vector<stRewardInfo>& received) { onPayCB(received); });
    if (!loadLayout(kLayout)) return false;
    playOpening(60, 100, 260);
    bindButton("exit", [this](engine::Ref* sender) { exit(sender); });
    bindButton("btn_ok", [this](engine::Ref* sender) { buyClick(sender); });
    addCharacter(this, kHost, engine::Vec2(500.0f, 850.0f), 0.8f, kHostZ);
    info_ = Config::getGoods(PaySettlement::kFirstPackId);
    return true;
}

void BoxFirstCharge::buyClick(engine::Ref*) {
    if (isClosing()) return;
    mapui::playClick();
    // Read at each tap, not in init, so a flag set while the dialog is open also stops a new
    // payment.
    if (engine::Settings::instance().getBool("IsFirstCharge", false)) {
        engine::logWarn(kTag, "the first-purchase pack was bought already: no payment started");
        return;
    }
    PaySettlement::pay(info_);
}

void BoxFirstCharge::exit(engine::Ref*) {
    if (isClosing()) return;
    PaySettlement::forget(this);
    leaveCharacters();
    close(300, 360);
}

void BoxFirstCharge::onPayCB(const std::vector<stRewardInfo>& received) {
    engine::Node* parent = getParent();
    // The list becomes a sibling, not a child, because its OK removes this dialog. Without a
    // parent there is nowhere to show it.
    if (parent == nullptr) return;
    if (BoxReward* list = BoxReward::create(received, BoxReward::kWithCharacter)) parent->addChild(list);
}

void BoxFirstCharge::closeLayer(engine::Ref*) {
    PaySettlement::forget(this);
    removeNow();
}
