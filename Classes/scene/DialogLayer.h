// The shared frame of every dialog: one editor layout whose "back" panel holds the
// buttons, an opening range of the layout's timeline (often followed by a looping one),
// host characters that enter, idle and leave, and a closing range whose last frame
// removes the dialog. Observers added through observe() are removed with the dialog.
//
// A dialog derives from DialogLayer, calls loadLayout() first in its init() and then
// binds its buttons; close() runs once, a second call (a double tap) is ignored.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Fwd.h"
#include "engine/Geometry.h"
#include "engine/Scene.h"

class BoxAni;

class DialogLayer : public engine::Layer {
public:
    using Handler = std::function<void(engine::Ref*)>;

    ~DialogLayer() override;

    engine::Node* getRoot() const { return root_; }
    engine::Node* getBack() const { return back_; }
    engine::Timeline* getTimeline() const { return timeline_; }
    bool isClosing() const { return closing_; }

    // Plays frames start..end and removes the dialog at the last one (at once when the
    // layout has no timeline). `beforeRemove` runs just before the removal. Once only.
    void close(int start, int end, std::function<void()> beforeRemove = nullptr);
    // Removes the dialog now, keeping it alive until the caller's frame is done.
    void removeNow();

protected:
    DialogLayer() = default;

    // Loads the layout file, adds it at z and keeps its "back" panel (logged when the
    // layout lacks it; a few layouts name that panel otherwise, e.g. "itemBack"). False
    // when the file does not load: init() then fails.
    bool loadLayout(const std::string& file, int z = 0, const std::string& backName = "back");
    // Binds the button `name` under `parent` (the "back" panel by default). A missing
    // node or one that is not a button is logged and skipped.
    void bindButton(const std::string& name, Handler onClick);
    void bindButton(engine::Node* parent, const std::string& name, Handler onClick);
    // Frames 0..openEnd once, then loopStart..loopEnd looping when a loop is given.
    void playOpening(int openEnd, int loopStart = -1, int loopEnd = -1);
    // A named animation of the layout's timeline (run on the root at the first call).
    void playAnimation(const std::string& name, bool loop = false);
    // A host character: enters with frames 0-50, then idles in a loop of 100-450.
    BoxAni* addCharacter(engine::Node* parent, const std::string& file, const engine::Vec2& at, float scale = 1.0f,
                         int z = 0);
    // The small host of the reward and purchase boxes: loops frames 0-120 while it slides
    // in from the left edge.
    BoxAni* addSlidingCharacter(const std::string& file);
    // Every character added leaves with frames 500-550 and hides.
    void leaveCharacters();
    // A notification observed for the dialog's lifetime.
    void observe(const std::string& name, Handler handler);
    // Shows or hides the "video" button under back from an "E_SDK_AD_CB" result.
    void showVideoButtonFor(engine::Ref* adResult);

    const std::string& getLayoutFile() const { return file_; }

private:
    std::string file_;
    engine::Node* root_ = nullptr;          // child
    engine::Node* back_ = nullptr;          // under root_
    engine::Timeline* timeline_ = nullptr;  // run by root_
    std::vector<BoxAni*> characters_;       // children of their parents
    bool closing_ = false;
};
