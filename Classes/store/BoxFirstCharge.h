// The one-time first-purchase pack (goods "103"), bought with real money. The payment is
// settled by PaySettlement; this dialog shows what was received and closes with the
// reward list.
#pragma once

#include <vector>

#include "config/Records.h"
#include "scene/DialogLayer.h"

class BoxFirstCharge : public DialogLayer {
public:
    static BoxFirstCharge* create();
    bool init() override;
    ~BoxFirstCharge() override;

    stGoodsInfo getInfo() const { return info_; }

    // "btn_ok": starts the payment of goods "103", unless the pack was bought already.
    void buyClick(engine::Ref* sender);
    // "exit" (no click sound).
    void exit(engine::Ref* sender);
    // The settled pack: shows the goods' first rewards on the dialog's parent.
    void onPayCB(const std::vector<stRewardInfo>& received);
    // "CloseLayer": any reward list confirmed closes the dialog.
    void closeLayer(engine::Ref* object);

protected:
    friend class engine::CreateAccess;
    BoxFirstCharge() = default;

private:
    stGoodsInfo info_;
};
