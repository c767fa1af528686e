// The reward of a watched video advert: 100 coins and 30 diamonds, paid once by its OK.
// It opens only in answer to a video the player asked for (see Config::takeWatchedVideo).
#pragma once

#include "scene/DialogLayer.h"

class BoxAd : public DialogLayer {
public:
    static constexpr int kCoins = 100;
    static constexpr int kDiamonds = 30;

    // The argument is kept and has no effect (both openers pass 100).
    static BoxAd* create(int unused);
    // Adds one box to parent at z when a requested video was watched; null (and nothing
    // added) for a watched report with no request pending.
    static BoxAd* openForWatchedVideo(engine::Node* parent, int z);

    using engine::Layer::init;
    virtual bool init(int unused);

    void sure(engine::Ref* sender);

protected:
    friend class engine::CreateAccess;
    BoxAd() = default;

private:
    void grantVideoReward();

    int value_ = 0;
};
