// The task dialog: daily tasks (reset once a day, claimed once a day) on one tab,
// achievements (claimed level after level) on the other. Rows slide in from the right;
// "go" leaves for the current stage's entry dialog on a new map.
#pragma once

#include <vector>

#include "scene/DialogLayer.h"
#include "engine/Fwd.h"

class BoxTask : public DialogLayer {
public:
    static constexpr const char* kLayout = "res/box_task.csb";
    enum Tab { kDailyTab = 0, kAchieveTab = 1 };

    static BoxTask* create(int tab);
    using engine::Layer::init;
    virtual bool init(int tab);

    // Rebuilds the current tab; also the observer of "UpdateTaskInfo".
    void updateInfo(engine::Ref* sender);
    void dailyClick(engine::Ref* sender);
    void achieveClick(engine::Ref* sender);
    void exitClick(engine::Ref* sender);

    // The daily reset: on a later day than the last reset, every daily task's counter is
    // zeroed and its claim cleared. False when nothing was reset.
    static bool resetDailyTasks(int today);
    // Every daily task's counter zeroed and claim cleared, and today stored as the day
    // of the last reset.
    static void clearDailyTasks(int today);

    // The mask closes over the dialog, then a new map of the current chapter opens with
    // the current stage's entry dialog (its aim-guide slot selected when asked). Once.
    void goToCurrentStage(bool selectAimGuide);

    int getTab() const { return tab; }
    // The rows of the current tab from the top of the list down.
    std::vector<engine::Node*> rowsFromTop() const;

protected:
    friend class engine::CreateAccess;
    BoxTask() = default;

private:
    void buildDailyRows(engine::ScrollView* list);
    void buildAchieveRows(engine::ScrollView* list);
    // The row at slot s (1 = top) of the list, sliding in.
    void placeRow(engine::ScrollView* list, engine::Node* row, int slot);

    int tab = kDailyTab;
    bool leaving = false;
};
