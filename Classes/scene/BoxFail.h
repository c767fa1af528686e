// The dialog of a lost story level: the level is booked on the task counters and the
// profile at creation; continue returns to the chapter map, restart to the map with the
// same stage's entry dialog open.
#pragma once

#include "engine/Fwd.h"
#include "engine/Scene.h"

class BoxFail : public engine::Layer {
public:
    static BoxFail* create();
    bool init() override;
    ~BoxFail() override;

    void onContinueClick(engine::Ref* sender);
    void onRetryClick(engine::Ref* sender);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);
    void showVideoAd(engine::Ref* sender);

    engine::Node* getBack() const { return back; }
    bool isLeaving() const { return leaving_; }

protected:
    BoxFail() = default;

private:
    void openMap(bool withStageEntry);

    engine::Node* back = nullptr;
    engine::Timeline* timeline = nullptr;
    bool leaving_ = false;
};
