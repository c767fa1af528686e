// What the daily-task and achievement rows share: the row layout, the progress toward a
// target ("probar", "pro"), the three looks of the "sure" button (go, claim, done), the
// reward list and the way to the current stage.
#pragma once

#include <string>
#include <vector>

#include "config/Records.h"
#include "engine/Node.h"

class BoxTask;

class TaskRow : public engine::Node {
public:
    int getIdx() const { return idx; }
    void setIdx(int value) { idx = value; }
    engine::Node* getBack() const { return back; }

    // The button's pictures.
    static constexpr const char* kClaimPicture = "gres/img/santu/task_0.png";
    static constexpr const char* kGoPicture = "gres/img/santu/task_1.png";
    static constexpr const char* kDonePicture = "gres/img/santu/task_2.png";

    // Bound to "sure": claim the reward, or go and play.
    virtual void onSureClick(engine::Ref* sender, bool claim) = 0;

protected:
    TaskRow() = default;

    // Loads the row layout, keeps "back" and takes its size. False when it does not load.
    bool loadRow(const std::string& file);
    // The bar, "pro" and "sure" for a counter toward a target; true when the target is
    // reached (the button claims), false when it is not (the button goes to play).
    bool showProgress(int progress, int target);
    // "sure" untouchable, disabled and showing done.
    void showDone();
    void setSurePicture(const char* picture);
    // The icon sprite's frame at a scale.
    void showIcon(const std::string& name, const std::string& frame, float scale);
    // "count" with the first reward's count.
    void showFirstCount(const std::vector<stRewardInfo>& rewards);
    // The reward list on the task dialog's layout root.
    void showRewards(const std::vector<stRewardInfo>& rewards);
    // The dialog closes over to the current stage's entry dialog on a new map.
    void goToPlay(bool selectAimGuide);

    BoxTask* dialog() const;
    static int counter(int needType);

    engine::Node* back = nullptr;
    int idx = 0;
};
