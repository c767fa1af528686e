// One daily-task row of the task dialog: the task's counter toward its target, and the
// claim of its rewards once a day.
#pragma once

#include "store/TaskRow.h"

class ItemTask : public TaskRow {
public:
    static constexpr const char* kLayout = "res/item_task.csb";

    // A need type's counter and today's claim, as stored.
    struct Progress {
        int count = 0;
        bool claimed = false;
    };
    static Progress readProgress(int needType);

    // key: the task's key in the task table. Null when the row layout does not load.
    static ItemTask* create(int key);
    // With the task's progress read already (a list reads each need type once).
    static ItemTask* create(int key, const Progress& progress);
    using engine::Node::init;
    virtual bool init(int key);
    virtual bool init(int key, const Progress& progress);

    void updateInfo();
    void updateInfo(const Progress& progress);
    void onSureClick(engine::Ref* sender, bool claim) override;

    // "IsFinishTask_<needType>": claimed today.
    static std::string finishKey(int needType);

protected:
    friend class engine::CreateAccess;
    ItemTask() = default;

private:
    void claim();
};
