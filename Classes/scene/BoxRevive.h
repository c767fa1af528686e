// The revive offer after a loss with bubbles left: the diamond price of the next revive;
// paying tells the level to revive ("SureRevive"), declining to give up ("CancelRevive").
#pragma once

#include "scene/DialogLayer.h"

class BoxRevive : public DialogLayer {
public:
    static BoxRevive* create();
    bool init() override;

    void btn_ok(engine::Ref* sender);
    void exit(engine::Ref* sender);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);
    void showVideoAd(engine::Ref* sender);

    // Times the offer was short of diamonds.
    int refusedPurchases() const { return refused_; }

protected:
    friend class engine::CreateAccess;
    BoxRevive() = default;

private:
    void openShop(int tab);

    int refused_ = 0;
};
