// Desktop host: starts the game the way the platform does, with the in-process
// stand-in for the Java side, and drives the frame loop headless.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "AppDelegate.h"
#include "AutoPlayer.h"
#include "JavaStandIn.h"
#include "MainRoadPlayer.h"
#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/SpriteFrame.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/LoadingScene.h"

namespace {

// Appended to the data home by defaultDataDir and shown in the usage text. Renaming it makes runs
// without --data-dir look for their settings in another folder.
constexpr const char* kGameFolder = "bubble-game";
// Seconds of game time per frame, 40 frames to the second. The frame caps count frames, so
// changing this changes what they mean in time: 48000 frames are 1200 s now.
constexpr double kFrameTime = 0.025;
// Level mode: frames before a level that never ends is given up (20 minutes of play).
constexpr long kLevelFrameCap = 48000;
// Level mode and main road with a seed: the device clock stands still at this time, so
// that the same seed replays the same game.
constexpr int64_t kFixedEpoch = 1767225600;

// The Given flags tell an explicit value from a default, which the value alone can't do: 0 is a
// valid seed, and --frames has a different meaning and default in each mode.
struct Options {
    std::string content = "content";
    std::string dataDir;
    uint32_t seed = 0;
    bool seedGiven = false;
    // This default belongs to plain mode: 80 frames of 0.025 s, two seconds of play. The other
    // modes read the field only when framesGiven is set.
    long frames = 80;
    bool verbose = false;
    bool framesGiven = false;
    int level = 0;  // 0: no level mode
    bool autoplay = false;
    bool timed = false;
    int stages = 3;  // main road: stages to play
    bool stagesGiven = false;
    int64_t today = -1;  // the platform's day number; -1: its clock
};

// The values after the format string must keep the order of its placeholders: the folder name
// twice, the frame time, the level cap. Help goes to stdout, the text after an unknown argument to
// stderr.
void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: bubble-desktop [--content DIR] [--data-dir DIR] [--seed N] [--frames N]\n"
                 "       bubble-desktop --autoplay [--stages N] [--seed S] [--data-dir DIR] ...\n"
                 "       bubble-desktop --level N [--seed S] [--autoplay] [--timed] [--frames N] ...\n"
                 "\n"
                 "Runs the game headless on the content in DIR (default: ./content).\n"
                 "  --content DIR   resource root holding gres/ and res/\n"
                 "  --data-dir DIR  where the stored settings live (DIR/settings.db);\n"
                 "                  default: $XDG_DATA_HOME/%s, else ~/.local/share/%s\n"
                 "  --seed N        seed of the game's random numbers (default: the time); with\n"
                 "                  --autoplay or --level the device clock then stands still\n"
                 "  --frames N      frames of %.3f s to run after launch, before touches are read\n"
                 "                  (default 80); in level mode the frame cap (default %ld), with\n"
                 "                  --autoplay alone the frame cap of each step of the road\n"
                 "  --level N       play level N of its chapter as a story level\n"
                 "  --timed         with --level: play the timed match instead\n"
                 "  --autoplay      without --level: the game from launch played by an automatic\n"
                 "                  player (menu, map, stage entry, level, result, map again); one\n"
                 "                  line per scene, dialog and level result, then the profile.\n"
                 "                  With --level: an automatic player aims and fires; one line per\n"
                 "                  shot and the result. Without it the level is played by the touch\n"
                 "                  lines read from standard input, with the same lines of output.\n"
                 "  --stages N      with --autoplay alone: stages to play (default 3)\n"
                 "  --today DAY     the platform's clock stands at noon (UTC) of DAY, a day number\n"
                 "                  since 1970-01-01 or a date YYYY-MM-DD, so a run can cross a day\n"
                 "                  or a week; the device clock is left as it is\n"
                 "  --verbose       also print the debug lines of the log on stderr, and at\n"
                 "                  exit the peak resident memory\n"
                 "  --help          this text\n"
                 "\n"
                 "Without --autoplay and --level the game waits for touches on standard input,\n"
                 "one per line in design coordinates (720 x 1280, origin lower left):\n"
                 "  down X Y | move X Y | up X Y | frames N (advance N frames)\n"
                 "  background | foreground (the app leaves or regains the screen)\n"
                 "End of input ends the run and prints the profile.\n",
                 kGameFolder, kGameFolder, kFrameTime, kLevelFrameCap);
}

// Accepts a decimal number that fills the whole text and lies in lo..hi, both included. Leading
// blanks and a sign pass, as strtoll allows them. On failure `out` keeps its value.
bool parseNumber(const char* text, long long lo, long long hi, long long& out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error left here
    // would make a good number fail.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    // `end` stops at the first character not used: "12x" leaves it at 'x', and a text without
    // digits leaves it at the start, so both are refused.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Days since 1970-01-01 of a valid date "YYYY-MM-DD" (years 1970..9999).
bool parseDate(const std::string& text, int64_t& day) {
    int y = 0, m = 0, d = 0;
    // Catches a character after the day. With "2024-1-123" the day reads as 12 and tail takes the
    // '3', which makes four conversions instead of three.
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    // sscanf accepts fields shorter than their width, so the dashes are checked at their fixed
    // places too. The month must be in range before it indexes monthDays.
    if (text[4] != '-' || text[7] != '-' || y < 1970 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > monthDays[m - 1]) return false;
    // The count uses years that begin in March, which puts the leap day at the very end of a year.
    // January and February therefore belong to the year before.
    const int yy = m <= 2 ? y - 1 : y;
    // The calendar repeats every 400 years, which hold 146097 days. The year is at least 1969
    // here, so plain division rounds the right way.
    const int64_t era = yy / 400;
    const int64_t yoe = yy - era * 400;
    // Day of the year counted from 1 March as 0. The 153 over 5 spreads the 31 and 30 day months:
    // 1 March gives 2 / 5 = 0, 1 January gives 1532 / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // 719468 is the count for 1970-01-01 itself. That date has yy 1969, era 4, yoe 369 and doy
    // 306: 584388 + 134685 + 92 - 3 + 306 = 719468, so the day is 0.
    day = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return true;
}

// Returns 0 to go on, or the exit code.
int parseArgs(int argc, char** argv, Options& opt) {
    // The lambdas below share `i` with this loop: reading a value moves it on, so the value is not
    // taken for an option in the next round.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as it stands, even one that starts with dashes. Each call uses
        // up an argument, so an option must call it once and keep the result.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bubble-desktop: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        // The option's whole number within [lo, hi]; false (told) when it is missing or not one.
        auto number = [&](const char* name, long long lo, long long hi, const std::string& takes, long long& n) {
            // A missing value gives two lines on stderr, one from `value` and one from here saying
            // what the option takes.
            const char* v = value(name);
            if (v != nullptr && parseNumber(v, lo, hi, n)) return true;
            std::fprintf(stderr, "bubble-desktop: %s takes %s\n", name, takes.c_str());
            return false;
        };
        long long n = 0;
        // Help ends the parsing at once, so later arguments are not checked. The -1 sets it apart
        // from both "go on" and an error, and main turns it into exit code 0.
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return -1;
        } else if (arg == "--content") {
            const char* v = value("--content");
            if (v == nullptr) return 2;
            opt.content = v;
        } else if (arg == "--data-dir") {
            const char* v = value("--data-dir");
            if (v == nullptr) return 2;
            opt.dataDir = v;
        } else if (arg == "--verbose") {
            opt.verbose = true;
        } else if (arg == "--seed") {
            // The upper bound is the largest 32-bit value, so the cast below loses nothing.
            if (!number("--seed", 0, UINT32_MAX, "a whole number from 0 to " + std::to_string(UINT32_MAX), n)) return 2;
            opt.seed = static_cast<uint32_t>(n);
            opt.seedGiven = true;
        } else if (arg == "--frames") {
            if (!number("--frames", 0, 100000000, "a whole number from 0 to 100000000", n)) return 2;
            opt.frames = static_cast<long>(n);
            opt.framesGiven = true;
        } else if (arg == "--level") {
            // The range starts at 1, which leaves 0 free to mean that no level was asked for.
            if (!number("--level", 1, 1000000, "a level id from 1 to 1000000", n)) return 2;
            opt.level = static_cast<int>(n);
        } else if (arg == "--stages") {
            if (!number("--stages", 1, 100000, "a whole number from 1 to 100000", n)) return 2;
            opt.stages = static_cast<int>(n);
            opt.stagesGiven = true;
        } else if (arg == "--today") {
            const char* v = value("--today");
            int64_t day = 0;
            // The number is tried first. A date such as "2024-01-05" fails there because strtoll
            // stops at the first dash, and then goes to parseDate. The limit 2932896 is the day of
            // 9999-12-31, the last date parseDate takes.
            if (v != nullptr && parseNumber(v, 0, 2932896, n)) {
                opt.today = n;
            } else if (v != nullptr && parseDate(v, day)) {
                opt.today = day;
            } else {
                std::fprintf(stderr, "bubble-desktop: --today takes a day number from 0 to 2932896 or a date YYYY-MM-DD\n");
                return 2;
            }
        } else if (arg == "--autoplay") {
            opt.autoplay = true;
        } else if (arg == "--timed") {
            opt.timed = true;
        } else {
            std::fprintf(stderr, "bubble-desktop: unknown argument '%s'\n", arg.c_str());
            printUsage(stderr);
            return 2;
        }
    }
    // Combinations are checked after the loop, so the order in which the options were given does
    // not matter.
    if (opt.timed && opt.level == 0) {
        std::fprintf(stderr, "bubble-desktop: --timed needs --level N\n");
        return 2;
    }
    if (opt.stagesGiven && (!opt.autoplay || opt.level != 0)) {
        std::fprintf(stderr, "bubble-desktop: --stages goes with --autoplay, without --level\n");
        return 2;
    }
    return 0;
}

// stat follows symbolic links, so a link to a folder counts as one. A path that is missing or
// can't be examined gives false.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty variable counts as unset. With XDG_DATA_HOME "/x" the result is "/x/bubble-game", with
// just HOME "/home/u" it is "/home/u/.local/share/bubble-game", and with neither it is a folder
// below the working directory.
std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/" + kGameFolder;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::string(".") + "/" + kGameFolder;
    return std::string(home) + "/.local/share/" + kGameFolder;
}

// The process's peak resident memory, printed on stderr at exit with --verbose.
void printPeakMemory() {
    struct rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // Linux gives ru_maxrss in kilobytes, so dividing by 1024 gives megabytes: 204800 prints
        // as 200.0.
        std::fprintf(stderr, "peak memory: %.1f MB resident\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
}

void printSummary() {
    // Placeholders and sizes pair up by position alone, so a new table needs its label and its
    // size at the same place in both lists.
    std::printf("tables: base %zu, revive %zu, item %zu, achieve %zu, week %zu, skill %zu, task %zu, invite %zu,\n"
                "        bubble %zu, daily %zu, start-item %zu, shop %zu, tutorial %zu, timed-match %zu,\n"
                "        chapter-reward %zu, chapter %zu\n",
                Config::_baseConfig.size(), Config::_reviveConfig.size(), Config::_itemConfig.size(),
                Config::_achieveConfig.size(), Config::_weekConfig.size(), Config::_enhanceInfo.size(),
                Config::_taskConfig.size(), Config::_inviteConfig.size(), Config::_bubbleConfig.size(),
                Config::_dailyConfig.size(), Config::_startItemConfig.size(), Config::_goodsConfig.size(),
                Config::_newbieConfig.size(), Config::_timeConfig.size(), Config::_chaptersRewardConfig.size(),
                Config::_chaptersInfoConfig.size());
    std::printf("levels: %zu loaded of %zu\n", Config::_levelInfoConfig.size(), Config::levelIds().size());

    // The pointer is used unchecked, so a user must exist by now. main calls this after a
    // successful launch and before the settings are closed.
    User* user = Config::getUser();
    std::printf("profile: id %s, coins %d, diamonds %d, stamina %d/%d\n", user->getUserID().c_str(),
                user->getCoin(), user->getItemNum("dm"), user->getVit(), user->getVitMax());
    std::printf("items:");
    for (const char* id : {"f", "light", "colour", "energy", "upball", "uptime", "flower", "shield"}) {
        std::printf(" %s %d", id, user->getItemNum(id));
    }
    std::printf("\n");
    std::printf("current chapter %d, current stage %d\n", user->getCurChapters(), Config::getCurStageID());
}

// The stand-in's social friends, their pictures read from the sample content.
std::vector<JavaStandIn::Friend> desktopFriends(const std::string& content) {
    const std::string pictures = "file://" + std::filesystem::absolute(content).lexically_normal().string() + "/gres/pic/";
    const char* names[] = {"Ann", "Bo", "Cy", "Di"};
    std::vector<JavaStandIn::Friend> friends;
    // The count must match `names`. The ids and picture files count from 1, so index 0 is
    // desktop-friend-1 with avatar_1.png.
    for (int i = 0; i < 4; ++i) {
        friends.push_back({"desktop-friend-" + std::to_string(i + 1), names[i],
                           pictures + "avatar_" + std::to_string(i + 1) + ".png"});
    }
    return friends;
}

// The sprite sheets the loading scene registers, in its order.
void registerSheets() { LoadingScene::registerAllSheets(); }

// Declared ahead because playLevel calls it, while its definition needs readTouches, which comes
// later.
int playLevelFromTouches(AutoPlayer& player);

// Level mode: the level-play scene for one level, played headless. Returns the exit code.
int playLevel(const Options& opt, uint32_t seed) {
    registerSheets();
    // The same seed gives the same game whatever the loading sequence drew before.
    engine::Random::seed(seed);
    // This list is shared state outside the scene. It is emptied before the scene is created, so
    // that nothing left from the launch reaches the level.
    Config::_checkItem.clear();

    const eGameType type = opt.timed ? kGameTime : kGameStory;
    // For the timed match the number given with --level just switches level mode on: the scene is
    // created with level 4 and the chapter that holds level 1, whatever N was.
    const int chapter = opt.timed ? Config::getChaptersID(1) : Config::getChaptersID(opt.level);
    const int level = opt.timed ? 4 : opt.level;
    std::printf("level %d of chapter %d, %s, seed %u\n", level, chapter, opt.timed ? "timed match" : "story", seed);

    engine::Scene* scene = NewGameLayer::createScene(chapter, level, type);
    NewGameLayer* layer = nullptr;
    if (scene != nullptr) {
        // createScene returns the scene, not its layer, so the layer is found by its type among
        // the direct children. A null scene or one without such a child ends in exit code 1.
        for (engine::Node* child : scene->getChildren()) {
            if (auto* l = dynamic_cast<NewGameLayer*>(child)) layer = l;
        }
    }
    if (layer == nullptr) {
        std::fprintf(stderr, "bubble-desktop: level %d could not start\n", level);
        return 1;
    }
    // The player works on this layer through the whole run. The extra reference keeps the layer
    // alive even if a scene change releases the scene that holds it.
    engine::RefPtr<NewGameLayer> keep(layer);
    auto& runner = engine::SceneRunner::instance();
    runner.replace(scene);

    // The cap limits automatic play. A level played by touches runs for as many frames as its
    // input asks for.
    const long cap = opt.framesGiven ? opt.frames : kLevelFrameCap;
    runner.step(kFrameTime);  // the scene change
    AutoPlayer player(layer, stdout);
    if (!opt.autoplay) return playLevelFromTouches(player);
    AutoPlayer::Result result = player.play(cap, kFrameTime);
    std::fflush(stdout);
    // 3 means the level did not end within the cap, the same code the main road gives when it gets
    // stuck.
    return result.finished ? 0 : 3;
}

// Main road: the game from launch, played by the automatic player. Returns the exit code.
int playMainRoad(const Options& opt) {
    MainRoadPlayer::Options road;
    road.stages = opt.stages;
    road.frameTime = kFrameTime;
    // An explicit --frames alone replaces the step cap. The plain default of 80 would leave each
    // step 2 s, against 150 s for the road's own 6000 frames.
    if (opt.framesGiven) road.stepFrameCap = opt.frames;
    road.levelFrameCap = kLevelFrameCap;
    MainRoadPlayer player(stdout, road);
    const MainRoadPlayer::Result result = player.run();
    // Stuck is the one outcome with a nonzero code. A refused start or a chapter not yet open also
    // stops the road early, but counts as a normal end with code 0.
    if (result.exitCode() != 0) std::fprintf(stderr, "bubble-desktop: stuck: %s\n", result.message.c_str());
    if (opt.verbose) {
        std::fprintf(stderr, "play time: %ld frames, %.1f s\n", result.frames,
                     static_cast<double>(result.frames) * kFrameTime);
    }
    return result.exitCode();
}

// Touches from standard input, one per line, until its end: `frame` runs one frame,
// `touched` follows each touch.
void readTouches(const std::function<void()>& frame, const std::function<void()>& touched) {
    // The hint is for a person at a terminal; piped input runs without it.
    if (isatty(STDIN_FILENO) != 0) {
        std::fprintf(stderr, "touches: down X Y | move X Y | up X Y | frames N | background | foreground; end of input (Ctrl-D) "
                     "ends the run\n");
    }
    auto& runner = engine::SceneRunner::instance();
    std::string line;
    long number = 0;
    // Game time moves on "frames N" lines alone. A touch is delivered between two frames, so a
    // down and an up with no frames between them happen at the same moment of the game.
    while (std::getline(std::cin, line)) {
        ++number;
        std::istringstream in(line);
        std::string command;
        // Blank lines and lines starting with '#' are skipped, yet they were counted above, so the
        // numbers in error messages match the input.
        if (!(in >> command) || command[0] == '#') continue;
        std::string rest;
        if (command == "frames") {
            std::string count;
            long long n = 0;
            // The second read must fail: a word after the count, as in "frames 10 x", makes the
            // line invalid and no frame runs.
            if (!(in >> count) || (in >> rest) || !parseNumber(count.c_str(), 0, 10000000, n)) {
                std::fprintf(stderr, "bubble-desktop: line %ld: 'frames N' takes a whole number from 0 to 10000000\n",
                             number);
                continue;
            }
            for (long long i = 0; i < n; ++i) frame();
            continue;
        }
        // The read for an extra word happens just for these two commands, so a touch keeps its
        // coordinates in the stream. "background now" fails the test and is reported below as an
        // unknown command.
        if ((command == "background" || command == "foreground") && !(in >> rest)) {
            // The platform's life-cycle callbacks, as when the app leaves and regains the screen.
            if (engine::Application* app = engine::Application::instance()) {
                if (command == "background") {
                    app->onEnterBackground();
                } else {
                    app->onEnterForeground();
                }
            }
            std::printf("%s\n", command.c_str());
            continue;
        }
        if (command != "down" && command != "move" && command != "up") {
            std::fprintf(stderr,
                         "bubble-desktop: line %ld: unknown command '%s' (down, move, up, frames, background, "
                         "foreground)\n",
                         number, command.c_str());
            continue;
        }
        std::string xs;
        std::string ys;
        char* endX = nullptr;
        char* endY = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        // Both words must be there and nothing may follow them. They are read as text first, so
        // that strtof can show whether each was a number to its last character.
        bool ok = static_cast<bool>(in >> xs >> ys) && !(in >> rest);
        if (ok) {
            x = std::strtof(xs.c_str(), &endX);
            y = std::strtof(ys.c_str(), &endY);
            // strtof also accepts "nan" and "inf", and turns a huge value into infinity; isfinite
            // keeps all of these from reaching the touch path.
            ok = *endX == '\0' && *endY == '\0' && std::isfinite(x) && std::isfinite(y);
        }
        if (!ok) {
            std::fprintf(stderr, "bubble-desktop: line %ld: '%s X Y' takes two numbers\n", number, command.c_str());
            continue;
        }
        const engine::Vec2 at(x, y);
        if (command == "down") {
            runner.touchBegan(at);
        } else if (command == "move") {
            runner.touchMoved(at);
        } else {
            runner.touchEnded(at);
        }
        // Runs after the touch was handled and before another frame, so the caller can report what
        // the touch itself changed.
        touched();
    }
}

// Level mode without the automatic player: the level is played by the touches read from
// standard input; the player only reports each shot and the result.
int playLevelFromTouches(AutoPlayer& player) {
    // Must come before the first step, or the player would fire on its own between the touches.
    player.setAutoFire(false);
    bool going = true;
    readTouches(
        [&player, &going] {
            // Once step returns false the level is over for the player. Later frames go straight
            // to the scene runner, so the screen still moves and takes touches.
            if (going) {
                going = player.step(kFrameTime);
            } else {
                engine::SceneRunner::instance().step(kFrameTime);
            }
        },
        [] {});
    // Called at the end of input whether or not the level ended. Input that stops in mid-level
    // gives an unfinished result and exit code 3.
    const AutoPlayer::Result result = player.finish();
    std::fflush(stdout);
    return result.finished ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    int rc = parseArgs(argc, argv, opt);
    if (rc == -1) return 0;
    if (rc != 0) return rc;
    engine::setLogPrintLevel(opt.verbose ? engine::LogLevel::Debug : engine::LogLevel::Info);
    // Registered with atexit so that each way out of main from here on prints it, the early error
    // returns included.
    if (opt.verbose) std::atexit(printPeakMemory);

    if (!isDirectory(opt.content) || !isDirectory(opt.content + "/gres/dat")) {
        std::fprintf(stderr, "bubble-desktop: '%s' is not a content folder (no gres/dat inside)\n",
                     opt.content.c_str());
        return 2;
    }
    if (opt.dataDir.empty()) opt.dataDir = defaultDataDir();
    if (!engine::Settings::instance().open(opt.dataDir)) {
        std::fprintf(stderr, "bubble-desktop: cannot use the data folder '%s'\n", opt.dataDir.c_str());
        return 2;
    }

    engine::FileLayer::instance().setRoot(opt.content);
    // Without --seed the time in seconds is used, cut to 32 bits, so runs started in different
    // seconds differ.
    const uint32_t seed = opt.seedGiven ? opt.seed : static_cast<uint32_t>(std::time(nullptr));
    engine::Random::seed(seed);
    // A seed alone is not enough to stop the clock: plain mode keeps it running. Level mode stops
    // it even when the level is played by touches.
    if ((opt.level != 0 || opt.autoplay) && opt.seedGiven) engine::Clock::setFixed(kFixedEpoch);

    // No browser here: an address the game opens is printed.
    engine::Application::setOpenURLObserver([](const std::string& url) { std::printf("open URL: %s\n", url.c_str()); });

    JavaStandIn standIn;
    // Derived from the folder's text, so that each data folder acts as its own device. The
    // remainder keeps the number to ten digits at most; another spelling of the same folder can
    // give another id.
    standIn.setDeviceId("desktop-" + std::to_string(std::hash<std::string>{}(opt.dataDir) % 1000000007ULL));
    standIn.install();
    if (opt.today >= 0) standIn.setTime(opt.today * 86400 + 12 * 3600);
    standIn.setFriends(desktopFriends(opt.content));
    engine::HttpClient::instance().setFileURLsAllowed(true);  // the friends' pictures are files here
    // Comes after setFriends and after file URLs are allowed, so the list is filled and its
    // pictures can be fetched by the time it is reported.
    standIn.reportFriends();

    // The platform's order: app-init, context attributes, then launch.
    AppDelegate* app = appInit(nullptr);
    app->application()->contextAttributes();
    if (!app->application()->onLaunch()) {
        std::fprintf(stderr, "bubble-desktop: launch failed\n");
        return 1;
    }
    std::printf("data folder: %s\n", engine::Settings::instance().getPath().c_str());

    // The first scene, the loading scene, ran the loading sequence inside the launch.

    if (opt.level != 0) {
        // The seed goes along because playLevel seeds again: the launch has drawn numbers since
        // the first seeding.
        int code = playLevel(opt, seed);
        engine::HttpClient::instance().shutdown();
        standIn.uninstall();
        engine::Settings::instance().close();
        return code;
    }

    if (opt.autoplay) {
        // The game's own draws from here on follow the seed (the loading scene drew from the time).
        if (opt.seedGiven) engine::Random::seed(seed);
        int code = playMainRoad(opt);
        std::fflush(stdout);
        engine::HttpClient::instance().shutdown();
        standIn.uninstall();
        engine::Settings::instance().close();
        return code;
    }

    // Plain: the game runs, waiting for touches.
    MainRoadPlayer watcher(stdout);
    // Reports the scene the launch left running, before a frame can change it. The watcher's run()
    // is not called in this mode, so it reports and plays nothing by itself.
    watcher.observe();
    for (long i = 0; i < opt.frames; ++i) watcher.frame();
    // A touch may open a dialog at once.
    readTouches([&watcher] { watcher.frame(); }, [&watcher] { watcher.observe(); });

    // Printed while the settings are still open, after the last touch, so it shows the profile as
    // the run left it.
    printSummary();
    engine::HttpClient::instance().shutdown();
    standIn.uninstall();
    engine::Settings::instance().close();
    return 0;
}
