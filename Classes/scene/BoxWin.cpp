// The win dialog: the level's bookkeeping at creation, then the show.
#include "scene/BoxWin.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Particle.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/Timeline.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxTimeStage.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"

using engine::Node;
using engine::Vec2;

namespace {

// The tag goes to the log, and the layout file is the one init() loads before it books anything.
constexpr const char* kTag = "BoxWin";
constexpr const char* kLayout = "res/box_win.csb";
// Chapters are numbered 1 to 6, so the loops below start at 1 and include this value.
constexpr int kChapters = 6;
// The coins skill sits at position 2 of the skill table.
constexpr int kCoinSkill = 2;
// Timeline ranges of the layout: the opening, then a loop.
constexpr int kOpenEnd = 50;
constexpr int kLoopStart = 200;
constexpr int kLoopEnd = 245;
// The coin count-down starts after the stars and ticks every 0.05 s.
constexpr float kCoinCountDownDelay = 2.7f;
constexpr float kCoinTick = 0.05f;

// The divisor of the score that gives the coins; 0 when the table has no usable value.
int coinDivisor() {
    // A missing setting counts as level 0. A null record and an unusable table value both end up
    // as a number creditCoins() rejects, so the division there never sees zero.
    const int level = engine::Settings::instance().getInt("Skill3", 0);
    const stRoleInfo* record = Config::getEnhance(kCoinSkill, level);
    return record != nullptr ? record->activeValue : 0;
}

// Task counter 10 and the reported best total both come from this sum, so the new stars must be
// stored before it is called.
int totalStars() {
    int total = 0;
    for (int c = 1; c <= kChapters; ++c) total = Config::addSaturated(total, Config::getChaptersStar(c));
    return total;
}

// Counts full chapters from the first one without a gap: with chapters 1, 2 and 4 full and 3 not,
// the loop stops at 3 and returns 2.
int fullChapters() {
    for (int c = 1; c <= kChapters; ++c) {
        // Full means three stars on every stage, so a chapter of 20 stages needs exactly 60.
        if (Config::getChaptersStar(c) != 3 * static_cast<int>(Config::getChapters(c).stages.size())) return c - 1;
    }
    return kChapters;
}

}  // namespace

BoxWin* BoxWin::create(int mode) { return engine::createAutoreleased<BoxWin>(mode); }

// The order matters here: the score is read first, the coins and tasks use it, and the save comes
// last so that it covers every booking above it. Creating the dialog is what books the result, so
// one win must create it once.
bool BoxWin::init(int gameMode) {
    if (!engine::Layer::init()) return false;
    mode = gameMode;
    shownVit = 0;
    observePlatformResults();
    // Nothing has been booked yet, so a layout that fails to load leaves coins, stars and tasks
    // untouched. The observers already added go with the base destructor.
    if (!loadLayout(kLayout)) return false;
    bindButton("video", [this](engine::Ref* sender) { showVideoAd(sender); });
    playOpening(kOpenEnd, kLoopStart, kLoopEnd);

    const int score = bookCatchesAndScore();
    creditCoins(score);
    bindButton("continue", [this](engine::Ref* sender) { onContinueClick(sender, mode); });
    bindButton("fbshare", [this](engine::Ref* sender) { onShareClick(sender); });
    const int stars = Config::getUser()->getStar();
    showStars(stars);
    startCoinCountDown();
    // A timed match is no clear of a story stage.
    if (mode == 0) {
        const int stage = Config::getUser()->getCurStage();
        bookFirstClear(stage, stars);
        bookBestStars(stage, stars);
    }
    // Runs after bookBestStars(), because fullChapters() has to count the stars just won. Both
    // modes get here.
    bookTasks(score);
    playWinSounds();
    if (mode == 1) bookTimedMatch(score);
    Config::saveUserData(true);
    return true;
}

// The handlers capture this without owning it. That holds because observe() ties them to the
// dialog and ~DialogLayer() removes them.
void BoxWin::observePlatformResults() {
    observe("E_SDK_PAY_CB", [this](engine::Ref* object) { checkFbLogin(object); });
    observe("E_SDK_INFO_CB", [this](engine::Ref* object) { shareSuc(object); });
    observe("E_SDK_AD_CB", [this](engine::Ref* object) { isAdReady(object); });
}

int BoxWin::bookCatchesAndScore() {
    // Counters 5 and 14 both advance by the same number of catches.
    Config::addTaskCount(5, Config::_drop_num);
    Config::addTaskCount(14, Config::_drop_num);
    const int score = Config::getUser()->getCurScore();
    Config::addTaskCount(8, score);
    mapui::setText(mapui::child(getBack(), "score_num"), std::to_string(score));
    return score;
}

// The whole amount reaches the account here. The count-down that follows only changes the labels,
// so leaving early costs the player nothing.
void BoxWin::creditCoins(int score) {
    const int divisor = coinDivisor();
    if (divisor <= 0) {
        engine::logError(kTag, "the coin skill's value is %d: no coins from the score", divisor);
        coinsEarned = 0;
    } else {
        // Integer division drops the rest: a score of 1250 with a divisor of 100 gives 12 coins.
        coinsEarned = score / divisor;
    }
    User* user = Config::getUser();
    user->setCoin(Config::addSaturated(user->getCoin(), coinsEarned));
    shownCoins = static_cast<float>(coinsEarned);
    mapui::setText(mapui::child(getBack(), "coin_num"), mapui::format("+%d", coinsEarned));
}

void BoxWin::showStars(int stars) {
    for (int i = 0; i < 3 && i < stars; ++i) {
        Node* frame = mapui::child(getBack(), mapui::format("star_frame_%d", i));
        if (frame == nullptr) continue;
        if (Node* star = mapui::child(frame, "star")) {
            star->runAction(engine::Sequence::create(
                {engine::DelayTime::create(static_cast<float>(i) * 0.5f + 0.5f), engine::Show::create(),
                 engine::ScaleTo::create(0.3f, 0.9f), engine::ScaleTo::create(0.15f, 1.1f),
                 engine::ScaleTo::create(0.1f, 1.0f)}));
        }
        // Run by the dialog rather than the star, so the particles still appear in a frame that
        // lacks its "star" node. They come 0.2 s after the star starts.
        runAction(engine::Sequence::create(
            {engine::DelayTime::create(static_cast<float>(i) * 0.5f + 0.7f), engine::CallFunc::create([frame] {
                 const engine::Size size = frame->getContentSize();
                 for (const char* file : {"gres/par/jiesuan.plist", "gres/par/jiesuan3.plist", "gres/par/jiesun4.plist"}) {
                     engine::ParticleSystem* particle = engine::ParticleSystem::create(file);
                     particle->setPositionType(engine::ParticlePositionType::Relative);
                     particle->setPosition(size.width * 0.5f, size.height * 0.5f);
                     frame->addChild(particle, 1);
                 }
             })}));
    }
}

void BoxWin::startCoinCountDown() {
    // The delay runs on the label, so without a "coin_num" node the tick is never scheduled.
    if (Node* coinText = mapui::child(getBack(), "coin_num")) {
        coinText->runAction(engine::Sequence::create(
            {engine::DelayTime::create(kCoinCountDownDelay), engine::CallFunc::create([this] {
                 // Scheduled on the dialog under a key, which schedule_coin() needs to stop
                 // itself.
                 schedule([this](float dt) { schedule_coin(dt); }, kCoinTick, kCoinTickKey);
             })}));
    }
}

void BoxWin::bookTasks(int score) {
    engine::Settings::instance().setInt(mapui::taskKey(11), fullChapters());
    User* user = Config::getUser();
    user->addTaskTypeNum(2, 1);
    user->addTaskTypeNum(4, score);
}

void BoxWin::playWinSounds() {
    for (const char* sound : {"audio/Kivra2_win_1.mp3", "audio/Kivra2_win.mp3", "audio/Kivra2_shenglixiaosheng.mp3"}) {
        mapui::playSound(sound);
    }
}

// The coins were still credited by creditCoins(); only their labels are hidden. The count-down
// keeps running behind them, which is harmless to the display because it never shows a node again.
void BoxWin::bookTimedMatch(int score) {
    for (const char* name : {"coin_num", "coin", "vit_num", "vit"}) {
        mapui::setVisible(mapui::child(getBack(), name), false);
    }
    Config::getUser()->addWeekMatchScore(Config::_weekend, score);
    engine::Settings& settings = engine::Settings::instance();
    // The stored best only rises; an equal or lower score leaves it alone.
    if (settings.getInt("TimeHighestScore", 0) < score) settings.setInt("TimeHighestScore", score);
}

// Everything in here is paid once per stage: a replay of an earlier stage differs from the
// frontier and returns at the first test.
void BoxWin::bookFirstClear(int stage, int stars) {
    // The frontier stage, tested before the stars are recorded.
    if (Config::getCurStageID() != stage) return;
    User* user = Config::getUser();
    user->addTaskTypeNum(3, 1);
    if (stage == 1) {
        user->setRoleLv(1, 0);
        user->setRoleID(2);
    }
    Node* back = getBack();
    if (stars > 0) {
        mapui::setVisible(mapui::child(back, "vit_num"), true);
        mapui::setVisible(mapui::child(back, "vit"), true);
    }
    // One, two or three stars give 1, 3 or 5 stamina, and any other number gives none.
    const int granted = stars == 1 ? 1 : stars == 2 ? 3 : stars == 3 ? 5 : 0;
    // Start value for the label's count-down in schedule_coin(); the stamina itself is added in
    // full by addVit().
    shownVit = granted;
    user->addVit(granted);
    mapui::setText(mapui::child(back, "vit_num"), std::to_string(granted));
    Config::showSDKInfo(kReportFirstClear, std::to_string(stage));
    Config::addTaskCount(6, 1);
}

void BoxWin::bookBestStars(int stage, int stars) {
    User* user = Config::getUser();
    // A replay with the same or fewer stars changes nothing: a stored 3 survives a new 2, while a
    // stored 2 is replaced by 3.
    if (user->getStageStar(stage) >= stars) return;
    user->setStageStar(stage, stars);
    const int total = totalStars();
    engine::Settings& settings = engine::Settings::instance();
    settings.setInt(mapui::taskKey(10), total);
    // Reported only when the total beats the highest one reported before, so the platform never
    // receives a falling value.
    if (settings.getInt("GameCenterRank", 0) < total) {
        settings.setInt("GameCenterRank", total);
        Config::showSDKInfo(kReportBestStars, std::to_string(total));
    }
}

// Purely visual: it lowers the numbers on the labels and leaves the user's coins and stamina
// alone.
void BoxWin::schedule_coin(float dt) {
    mapui::playSound("audio/Kivra2_drop.mp3");
    Node* back = getBack();

    // Lowered before it is shown, so a grant of 3 reads 2, 1, 0 and is hidden on the fourth tick.
    shownVit -= 1;
    if (shownVit < 0) {
        mapui::setVisible(mapui::child(back, "vit_num"), false);
        mapui::setVisible(mapui::child(back, "vit"), false);
    } else {
        mapui::setText(mapui::child(back, "vit_num"), std::to_string(shownVit));
    }

    // A twentieth of coinsEarned per tick, with a minimum of 1 so that small sums still reach the
    // end. 100 coins start with steps of 5, and 12 coins go down one by one.
    const int step = std::max(1, static_cast<int>(static_cast<double>(coinsEarned) / 20.0));
    shownCoins -= static_cast<float>(step);
    // Reaching exactly 0 is not the end. The next tick goes below it, hides the coins and stops
    // the schedule.
    if (shownCoins < 0.0f) {
        shownCoins = 0.0f;
        mapui::setVisible(mapui::child(back, "coin"), false);
        mapui::setVisible(mapui::child(back, "coin_num"), false);
        unschedule(kCoinTickKey);
    }
    mapui::setText(mapui::child(back, "coin_num"), std::to_string(static_cast<int>(shownCoins)));
    // Truncation turns the small dt into a whole coin: 100 - 0.05 becomes 99, so the next step is
    // 4 instead of 5 and the count slows down. At 0 it stays 0, since -0.05 truncates to 0.
    coinsEarned = static_cast<int>(std::trunc(static_cast<double>(coinsEarned) - static_cast<double>(dt)));
}

void BoxWin::onContinueClick(engine::Ref*, int) {
    // One change of scene: the mask lets taps through while it closes.
    if (leaving_) return;
    leaving_ = true;
    mapui::playClick();
    // The scene changes in the callback, after the delay, so this dialog has to stay alive until
    // then.
    BoxChange::closeOver(this, BoxChange::kDialogSceneDelay, [this] { continueAfterWin(); });
}

void BoxWin::continueAfterWin() {
    engine::Scene* scene = engine::Scene::create();
    FormStage* map = FormStage::create(Config::getUser()->getCurChapters());
    // The new scene is opened even without a map, so the closing mask is always followed by a
    // change of scene.
    if (map != nullptr) {
        scene->addChild(map);
        if (mode == 1) openTimedMatch(map);
    }
    BoxChange::openScene(scene);
}

void BoxWin::onShareClick(engine::Ref*) {
    mapui::playClick();
    Config::showSDKAd(kActShare);
}

// A login arrives as a payment report with status 1 and pay index 1. Here it only sets the flag;
// the player stays in the dialog.
void BoxWin::checkFbLogin(engine::Ref* object) {
    auto* pay = dynamic_cast<PayInfo*>(object);
    if (pay != nullptr && pay->status == 1 && pay->payIndex == 1) Config::_isLoginFb = true;
}

void BoxWin::shareSuc(engine::Ref* object) {
    auto* info = dynamic_cast<SDKInfo*>(object);
    if (info == nullptr || info->type != kInfoShared) return;
    engine::Settings& settings = engine::Settings::instance();
    // Only the first share pays: it moves the counter from 0 to 1 and adds one ticket, and later
    // shares find 1 and add nothing while the counter stays above 0.
    if (settings.getInt("FBShareTimes", 0) <= 0) {
        mapui::addSettingInt("FBShareTimes", 1);
        mapui::addSettingInt("WeekMatchTicket", 1);
    }
}

void BoxWin::isAdReady(engine::Ref* object) { showVideoButtonFor(object); }

void BoxWin::showVideoAd(engine::Ref*) {
    mapui::playClick();
    Config::showSDKAd(kActVideo);
}

// ---- dialogs opened over the map ------------------------------------------------------

void BoxWin::openTimedMatch(FormStage* map) {
    if (BoxTimeStage* entry = BoxTimeStage::create()) map->addChild(entry);
}
