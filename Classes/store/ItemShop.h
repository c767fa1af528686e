// One goods of the shop: its picture, amount and price, and the buy button. Goods bought
// with diamonds are settled here at once; real-money goods start a payment.
#pragma once

#include <string>

#include "config/Records.h"
#include "engine/Fwd.h"
#include "engine/Node.h"

class ItemShop : public engine::Node {
public:
    // Null when the goods do not belong on the tab: real-money goods (type 4) on the
    // diamond tab, packs (types 1 and 3) on the real-money tab.
    static ItemShop* create(const std::string& id, int tab);
    using engine::Node::init;
    bool init(const std::string& id, int tab);

    void setInfo(const std::string& id, int tab);
    void buyClick(engine::Ref* sender);

    int getIdx() const { return idx_; }
    void setIdx(int idx) { idx_ = idx; }
    stGoodsInfo getInfo() const { return info_; }

    // The cell layout of a goods type; null for a type that has no cell.
    static const char* layoutFor(int type);
    static bool belongsOn(int type, int tab);

protected:
    friend class engine::CreateAccess;
    ItemShop() = default;

private:
    void buyWithDiamonds();
    std::vector<stRewardInfo> grantedRewards() const;
    // The shop's "back" panel above this cell's list; null for a cell outside a shop.
    engine::Node* shopPanel() const;

    engine::Node* back_ = nullptr;  // the cell layout's "back"
    stGoodsInfo info_;
    int idx_ = 0;
};
