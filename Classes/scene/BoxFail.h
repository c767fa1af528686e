// The dialog of a lost story level: the level is booked on the task counters and the
// profile at creation; continue returns to the chapter map, restart to the map with the
// same stage's entry dialog open.
#pragma once

#include "scene/DialogLayer.h"

class BoxFail : public DialogLayer {
public:
    static BoxFail* create();
    bool init() override;

    void onContinueClick(engine::Ref* sender);
    void onRetryClick(engine::Ref* sender);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);
    void showVideoAd(engine::Ref* sender);

    bool isLeaving() const { return leaving_; }

protected:
    friend class engine::CreateAccess;
    BoxFail() = default;

private:
    void openMap(bool withStageEntry);

    bool leaving_ = false;
};
