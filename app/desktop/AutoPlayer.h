// An automatic player for a level-play layer: it aims and fires through the same touch
// events a finger makes, choosing the shot that bursts (and cuts loose) the most, and
// reports every shot and the level's result.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LinePrinter.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"

class NewGameLayer;
class ItemBubble;
struct stRowCol;

class AutoPlayer {
public:
    struct ShotLine {
        int number = 0;
        float angle = 0.0f;
        bool snapped = false;
        int row = -1;
        int col = -1;
        int burst = 0;
        int dropped = 0;
        int score = 0;
    };
    struct Result {
        bool finished = false;  // a result dialog was reached
        int win = 0;
        int score = 0;
        int stars = 0;
        int shots = 0;
        double seconds = 0.0;  // of play
        long frames = 0;
        std::string dialog;  // "win", "fail" or "" when not finished
    };

    // Lines go to `out` (null: nowhere).
    AutoPlayer(NewGameLayer* layer, std::FILE* out);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // Steps frames of `frameTime` until the level reaches a result dialog or maxFrames
    // have run; returns the result (printed as the last line).
    Result play(long maxFrames, double frameTime);

    // The next shot's angle (degrees, 0 straight up, positive to the right) and the
    // cell the simulated flight snaps into.
    float chooseAngle(stRowCol* cell = nullptr) const;

    const std::vector<ShotLine>& shots() const { return lines_; }

    // What the player does at the revive offer. Unset: it declines by posting
    // "CancelRevive" itself. Set: called before each frame of the offer until it returns
    // true (declined, e.g. by tapping the offer's own button).
    void setReviveHandler(std::function<bool()> handler) { reviveHandler_ = std::move(handler); }

    // Where the lines of the tutorial's steps and of the power-ups used go (default: the
    // shot lines' output), so a caller that hides the shots still reports them.
    void setEventOutput(const LinePrinter& printer) { events_ = printer; }
    // Off: the player fires nothing and follows no tutorial; it only reports the shots
    // that touches from elsewhere fire, and the result.
    void setAutoFire(bool on) { autoFire_ = on; }

    // One frame: the player's move, then the frame. False once a result dialog was reached.
    bool step(double frameTime);
    // The result so far, printed as the last line.
    Result finish();

private:
    // Before each frame: fire when the board has settled, report the last shot when done.
    void beforeFrame();
    bool settled() const;
    // A bubble burst by the last shot is still playing its burst (its score comes at its end).
    bool bursting() const;
    void fire();
    void reportShot();
    // A flat copy of the board and of what the search reads of each bubble, made once a
    // shot, with the search's scratch storage.
    struct Grid;
    // Where the flight at this angle snaps (false when it leaves the top), in board space.
    bool simulate(float angle, stRowCol& cell, std::vector<stRowCol>& touched, Grid& grid) const;
    float evaluate(const stRowCol& cell, const std::vector<stRowCol>& touched, Grid& grid) const;
    // Starts reporting the newest shot in flight (fired by any touch) when none is followed.
    void followNewShot();
    // While the tutorial's overlay is up: taps its hole once the step accepts it. True
    // while the tutorial runs (the player then does nothing else).
    bool followTutorial();
    // A purchase box opened for an item not owned is closed unbought, as a player short of
    // diamonds would; true while one is open.
    bool closePurchase();
    // The role power when its bar is full; true when it was pressed this frame.
    bool usePowerWhenFull();
    // What the tutorial's hole lies over: "the target", "the role power", "light", ...
    std::string holeName(const engine::Vec2& hole) const;

    NewGameLayer* layer_;
    engine::RefPtr<NewGameLayer> keep_;
    LinePrinter print_;
    // The shot in flight and the bubbles that were on the board when it left.
    engine::RefPtr<ItemBubble> flyer_;
    engine::RefPtr<ItemBubble> lastFollowed_;  // compared only
    engine::RefVector<ItemBubble> before_;
    bool waiting_ = false;
    float lastAngle_ = 0.0f;
    int scoreBefore_ = 0;
    int settledFrames_ = 0;
    int shotCount_ = 0;
    long playFrames_ = 0;
    std::vector<ShotLine> lines_;
    double frameTime_ = 0.025;
    std::function<bool()> reviveHandler_;
    LinePrinter events_;
    bool autoFire_ = true;
    bool declined_ = false;
    long frame_ = 0;
    int tutorialTapped_ = -1;  // the step whose hole was tapped last
    int purchaseFrames_ = 0;
};
