// The reward list shown after every purchase and claim: it only displays what the caller
// has already granted. Its OK tells listeners, through "CloseLayer", which list closed.
#pragma once

#include <vector>

#include "config/Records.h"
#include "scene/DialogLayer.h"

class BoxReward : public DialogLayer {
public:
    // The flag every caller passes: the dialog also shows its sliding host.
    static constexpr int kWithCharacter = 0;

    // Null for an empty list: callers check before positioning or adding it. A list longer
    // than the layout's largest "itemReward%d" group is cut to that group (logged).
    static BoxReward* create(const std::vector<stRewardInfo>& rewards, int flag);
    using engine::Layer::init;
    bool init(const std::vector<stRewardInfo>& rewards, int flag);

    std::vector<stRewardInfo> getRewards() const { return rewards_; }
    void setRewards(const std::vector<stRewardInfo>& rewards) { rewards_ = rewards; }

    // "btn_ok": posts "CloseLayer" with a PayInfo whose text is the first reward's item id,
    // then removes the dialog at once.
    void onReturnClick(engine::Ref* sender);

protected:
    friend class engine::CreateAccess;
    BoxReward() = default;

private:
    // The largest N for which the layout has a group "itemReward<N>".
    int largestGroup() const;
    void showRewards();

    engine::Node* itemBack_ = nullptr;  // the layout's "itemBack"
    std::vector<stRewardInfo> rewards_;
};
