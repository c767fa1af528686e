/*
 * Takes a purchase from the request to the reward. pay() stores the pay index and goods id in the
 * settings and then calls the platform; the answer comes back as a notification to onPayCB(),
 * which compares it with the stored purchase. settle() grants, saves, clears the pending keys and
 * passes the rewards to a listener through tell(). The pending purchase lives in the settings and
 * the listeners in a process-wide list, so neither belongs to a dialog.
 */
#include "store/PaySettlement.h"

#include <algorithm>

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "model/User.h"
#include "scene/MapUi.h"
#include "store/Grants.h"

namespace {

constexpr const char* kTag = "payment";
constexpr int kFirstPackDiamonds = 999;
constexpr int kFirstPackStamina = 25;
constexpr int kFirstPackGuides = 99;
// Limits what the listener is shown. The amounts granted for the first pack come from the
// constants above, not from the shop table.
constexpr size_t kFirstPackShown = 3;

// The observer's identity in the notification centre.
int observerToken = 0;

struct Entry {
    const void* owner;
    PaySettlement::Kind kind;
    PaySettlement::Listener listener;
};

std::vector<Entry>& listeners() {
    // Built on first use, so registering a listener does not depend on the order in which static
    // objects are initialised.
    static std::vector<Entry> all;
    return all;
}

}  // namespace

void PaySettlement::install() {
    engine::NotificationCenter& center = engine::NotificationCenter::instance();
    // Removing the old observer first keeps a repeated install(), which each accepted pay()
    // performs, from handling one report twice.
    center.removeAllObservers(&observerToken);
    center.addObserver(&observerToken, "E_SDK_PAY_CB", [](engine::Ref* object) { onPayCB(object); });
}

void PaySettlement::pay(const stGoodsInfo& goods) {
    if (goods.idStr.empty()) {
        engine::logError(kTag, "a payment for goods that the shop table lacks is not started");
        return;
    }
    install();
    engine::Settings& settings = engine::Settings::instance();
    if (hasPending()) {
        engine::logWarn(kTag, "payment %d for goods %s was never answered; now waiting for %d (%s)", pendingPayIndex(),
                        pendingGoodsId().c_str(), goods.payIndex, goods.idStr.c_str());
    }
    // Both keys must be stored before showSDKPay(), because onPayCB() drops a report that finds no
    // matching pending purchase.
    settings.setInt(kPendingIndexKey, goods.payIndex);
    settings.setString(kPendingGoodsKey, goods.idStr);
    engine::logInfo(kTag, "payment started: goods %s, %d cents, pay index %d", goods.idStr.c_str(), goods.payPrice,
                    goods.payIndex);
    Config::showSDKPay(goods.payPrice, goods.payIndex);
}

// The goods key alone marks a pending purchase; the index falls back to 0 when absent, so it
// cannot tell the two cases apart.
bool PaySettlement::hasPending() { return engine::Settings::instance().has(kPendingGoodsKey); }

int PaySettlement::pendingPayIndex() { return engine::Settings::instance().getInt(kPendingIndexKey, 0); }

std::string PaySettlement::pendingGoodsId() { return engine::Settings::instance().getString(kPendingGoodsKey, ""); }

void PaySettlement::listen(const void* owner, Kind kind, Listener listener) {
    listeners().push_back({owner, kind, std::move(listener)});
}

void PaySettlement::forget(const void* owner) {
    auto& all = listeners();
    all.erase(std::remove_if(all.begin(), all.end(), [owner](const Entry& e) { return e.owner == owner; }), all.end());
}

void PaySettlement::onPayCB(engine::Ref* object) {
    // The cast also gives null for a null object, so a notification without a payload ends here.
    auto* report = dynamic_cast<PayInfo*>(object);
    if (report == nullptr) {
        engine::logError(kTag, "E_SDK_PAY_CB without a payment result");
        return;
    }
    if (!hasPending() || pendingPayIndex() != report->payIndex) {
        engine::logInfo(kTag, "report (status %d, pay index %d) matches no pending purchase: nothing granted",
                        report->status, report->payIndex);
        return;
    }
    // The id has to be read before clearPending() removes it from the settings.
    const stGoodsInfo goods = Config::getGoods(pendingGoodsId());
    // Any status but 1 ends the purchase: the pending keys go, so a later report for the same
    // index grants nothing.
    if (report->status != 1) {
        engine::logInfo(kTag, "payment %d for goods %s ended with status %d: nothing granted", report->payIndex,
                        goods.idStr.c_str(), report->status);
        clearPending();
        engine::NotificationCenter::instance().post("UpdateTopInfo");
        return;
    }
    settle(goods, report->payIndex);
}

void PaySettlement::settle(const stGoodsInfo& goods, int payIndex) {
    engine::Settings& settings = engine::Settings::instance();
    const bool firstPack = goods.idStr == kFirstPackId;
    std::vector<stRewardInfo> received;
    bool granted = false;
    // An empty id means that the lookup in onPayCB() produced no usable goods record.
    if (goods.idStr.empty()) {
        engine::logError(kTag, "paid goods \"%s\" are not in the shop table: nothing granted", pendingGoodsId().c_str());
    } else if (firstPack) {
        // True here means that the pack was already granted; settle() sets it after a successful
        // grant.
        if (settings.getBool("IsFirstCharge", false)) {
            engine::logError(kTag, "first-purchase pack paid again (pay index %d): it was granted before", payIndex);
        } else {
            grants::grant({grants::rewardOf("dm", kFirstPackDiamonds), grants::rewardOf("vit", kFirstPackStamina),
                           grants::rewardOf("f", kFirstPackGuides)});
            // With five rewards in the table three are shown, with two both are; the minimum keeps
            // the end iterator inside the list.
            const size_t shown = std::min(kFirstPackShown, goods.goods.size());
            received.assign(goods.goods.begin(), goods.goods.begin() + static_cast<long>(shown));
            granted = true;
        }
    } else if (goods.goods.empty()) {
        engine::logError(kTag, "paid goods %s have no rewards: nothing granted", goods.idStr.c_str());
    } else {
        // An ordinary pack grants diamonds by the count of its first reward; further entries are
        // not read.
        received.push_back(grants::rewardOf("dm", goods.goods.front().count));
        grants::grant(received.front());
        granted = true;
    }

    if (granted) {
        mapui::playSound("audio/Kivra2_coin.mp3");
        Config::saveUserData(true);
        if (firstPack) settings.setBool("IsFirstCharge", true);
    }
    // Runs whether or not something was granted, so a repeated report no longer matches in
    // onPayCB().
    clearPending();
    engine::logInfo(kTag, "payment %d settled: goods %s%s", payIndex, goods.idStr.c_str(), granted ? "" : ", nothing granted");
    engine::NotificationCenter::instance().post("UpdateTopInfo");
    if (!granted) return;
    if (firstPack) engine::NotificationCenter::instance().post("first_charge");
    tell(firstPack ? Kind::FirstPack : Kind::DiamondPack, received);
}

void PaySettlement::clearPending() {
    engine::Settings& settings = engine::Settings::instance();
    settings.remove(kPendingIndexKey);
    settings.remove(kPendingGoodsKey);
}

void PaySettlement::tell(Kind kind, const std::vector<stRewardInfo>& received) {
    if (received.empty()) return;
    auto& all = listeners();
    // Walks from the newest entry back, so a dialog opened on top of another of the same kind gets
    // the news.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->kind != kind) continue;
        Listener listener = it->listener;  // the listener may open or close dialogs
        listener(received);
        // Leaving at once matters: the call may have changed the list, which would invalidate the
        // iterator.
        return;
    }
}
