// The shop: the diamond tab lists goods bought with diamonds, the recharge tab goods
// bought with real money. Callers open it on the tab they need and add it themselves.
#pragma once

#include <string>
#include <vector>

#include "config/Records.h"
#include "scene/DialogLayer.h"

namespace engine {
class ScrollView;
}

class BoxShop : public DialogLayer {
public:
    static constexpr int kTabDiamond = 0;
    static constexpr int kTabRecharge = 1;

    static BoxShop* create(int tab);
    using engine::Layer::init;
    bool init(int tab);
    ~BoxShop() override;

    // Repaints the tab buttons and rebuilds the current tab's cells.
    void updateInfo();
    void diamondClick(engine::Ref* sender);
    void rechargeClick(engine::Ref* sender);
    // "ChangeToRecharge": a cell was short of diamonds.
    void changeToRecharge(engine::Ref* sender);
    // A settled real-money purchase: shows the diamonds received.
    void onPayCB(const std::vector<stRewardInfo>& received);
    void exitClick(engine::Ref* sender);

    int getTab() const { return tab_; }
    engine::ScrollView* getList() const { return list_; }

    // The listed goods ids in shelf order: one per "sort" value, ascending; among goods of
    // one "sort" the id that sorts last wins. Hidden goods (type 0) are never listed.
    static std::vector<std::string> shelfOrder();
    // The goods that count towards the list's height: every type 1 to 4.
    static int listedGoodsCount();

protected:
    friend class engine::CreateAccess;
    BoxShop() = default;

private:
    void paintTabs();
    void fillList();

    int tab_ = kTabDiamond;
    engine::ScrollView* list_ = nullptr;  // "back"/"sv"
};
