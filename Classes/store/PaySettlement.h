// The one owner of real-money payments for the whole process. A purchase is recorded as
// pending in the stored settings before the platform is asked, so a report that arrives
// after the buying dialog closed, or after the app was killed and started again, still
// settles. Only a status-1 report for the pending pay index grants, once; any other report
// (a duplicate, a social-login completion, a payment started elsewhere) grants nothing.
// Granting and saving happen here; the open dialog, if any, only shows what was received.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/Records.h"
#include "engine/Fwd.h"

class PaySettlement {
public:
    // Which dialog wants to show a settled purchase.
    enum class Kind { DiamondPack, FirstPack };
    using Listener = std::function<void(const std::vector<stRewardInfo>& received)>;

    static constexpr const char* kFirstPackId = "103";
    static constexpr const char* kPendingIndexKey = "PendingPayIndex";
    static constexpr const char* kPendingGoodsKey = "PendingPayGoods";

    PaySettlement() = delete;

    // Observes "E_SDK_PAY_CB" from now on; again after the notification centre was cleared.
    static void install();
    // Records the goods as the pending purchase (replacing an unanswered one, logged), then
    // asks the platform for "pay_price" cents under "pay_index".
    static void pay(const stGoodsInfo& goods);

    static bool hasPending();
    static int pendingPayIndex();
    static std::string pendingGoodsId();

    // The latest listener of the settled kind is told what was received. A dialog forgets
    // itself before it goes.
    static void listen(const void* owner, Kind kind, Listener listener);
    static void forget(const void* owner);

    // "E_SDK_PAY_CB" with a PayInfo.
    static void onPayCB(engine::Ref* object);

private:
    static void settle(const stGoodsInfo& goods, int payIndex);
    static void clearPending();
    static void tell(Kind kind, const std::vector<stRewardInfo>& received);
};
