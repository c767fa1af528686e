// Level files: one JSON document per level id under "gres/levels/".
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/Config.h"
#include "config/ConfigJson.h"
#include "engine/Log.h"

namespace {

constexpr size_t kRowCells = 10;
// The ranges a level plays in: beyond them a file is damaged, not hard.
constexpr int kMostRows = 500;
constexpr size_t kMostCells = 20;
constexpr int kMostShots = 999;
constexpr int kMostScore = 100000000;
constexpr int kMostCollected = 10000;

// Kind id of a collection goal at position k: "6".."9", then "m", then "11"...
std::string collectionKind(int k) { return k == 4 ? std::string("m") : std::to_string(k + 6); }

// One board row: a cell per character, padded with "0" to ten cells.
void addRow(int index, std::string_view line, std::map<int, std::vector<std::string>>& balls) {
    if (line.empty()) {
        return;
    }
    if (line.size() > kMostCells) line = line.substr(0, kMostCells);
    // Empty strings first, then one character each: no per-cell construction call.
    std::vector<std::string> row(line.size() < kRowCells ? kRowCells : line.size());
    for (size_t k = 0; k < row.size(); ++k) {
        row[k].push_back(k < line.size() ? line[k] : '0');
    }
    // Rows come in rising order into an empty table.
    balls.emplace_hint(balls.end(), index, std::move(row));
}

// The lines as Config::split(text, "\r\n") cuts them (at a CR or an LF, stepping over
// two characters), without copying them out first; an empty line still counts.
// False when the text held more rows or longer rows than a board has (cut to fit).
bool readBoard(std::string_view text, std::map<int, std::vector<std::string>>& balls) {
    const auto next = [&text](size_t from) {
        for (size_t k = from; k < text.size(); ++k) {
            if (text[k] == '\r' || text[k] == '\n') {
                return k;
            }
        }
        return std::string_view::npos;
    };
    int index = 0;
    size_t last = 0;
    bool whole = true;
    for (size_t i = next(0); i != std::string_view::npos; i = next(last)) {
        if (index >= kMostRows) return false;
        whole = whole && i - last <= kMostCells;
        addRow(index++, text.substr(last, i - last), balls);
        last = i + 2;
        if (last >= text.size()) {
            break;
        }
    }
    if (last < text.size()) {
        if (index >= kMostRows) return false;
        whole = whole && text.size() - last <= kMostCells;
        addRow(index, text.substr(last), balls);
    }
    return whole;
}

}  // namespace

std::vector<int> Config::levelIds() {
    std::vector<int> ids;
    ids.reserve(211);
    for (int id = 1; id <= 200; ++id) {
        ids.push_back(id);
    }
    for (int id = 10000; id <= 10009; ++id) {
        ids.push_back(id);
    }
    ids.push_back(20000);
    return ids;
}

bool configjson::readLevel(int id, const rapidjson::Value& root, const std::string& file, stLevelInfo& out) {
    Reader r(file);
    if (!root.IsObject()) {
        r.error("the root is not an object; level skipped");
        return false;
    }
    stLevelInfo level;
    level.id = id;

    // Every number is kept inside the range the level plays in (logged when it is not).
    double ratio = 0.0;
    if (r.getNumber(root, "down_speed_ratio", ratio)) {
        level.downSpeedRatio = static_cast<float>(r.clamp("down_speed_ratio", ratio, 0.0, 100.0));
    }
    if (r.getInt(root, "init_lines", level.initLines)) {
        level.initLines = r.clamp("init_lines", level.initLines, 0, kMostRows);
    }

    const rapidjson::Value* win = r.getObject(root, "win_condition");
    int type = 0;
    if (win != nullptr && r.getInt(*win, "type", type)) {
        level.winType = type / 10;
        if (type % 10 == 4) {
            level.winType = 4;
        }
    }

    level.starScore = r.ints(root, "star_score");
    for (int& threshold : level.starScore) threshold = r.clamp("star_score", threshold, 0, kMostScore);

    std::string_view board;
    if (r.getStringView(root, "balls", board) && !readBoard(board, level.balls)) {
        r.error("\"balls\" holds more than " + std::to_string(kMostRows) + " rows or rows longer than " +
                std::to_string(kMostCells) + " cells; cut to fit");
    }

    std::string_view queue;
    if (r.optStringView(root, "wait_balls", queue)) {
        if (queue.size() > static_cast<size_t>(kMostShots)) {
            r.error("\"wait_balls\" is longer than " + std::to_string(kMostShots) + "; cut to fit");
            queue = queue.substr(0, static_cast<size_t>(kMostShots));
        }
        level.waitBalls.resize(queue.size());
        for (size_t k = 0; k < queue.size(); ++k) {
            level.waitBalls[k].push_back(queue[k]);
        }
    }

    if (const rapidjson::Value* boss = r.optObject(root, "boss")) {
        if (r.getInt(*boss, "hp", level.boss.hp)) level.boss.hp = r.clamp("hp", level.boss.hp, 1, 1000000);
        if (r.getInt(*boss, "up_balls", level.boss.upBalls)) {
            level.boss.upBalls = r.clamp("up_balls", level.boss.upBalls, 0, 50);
        }
        if (r.getInt(*boss, "up_interval", level.boss.upInterval)) {
            level.boss.upInterval = r.clamp("up_interval", level.boss.upInterval, 1, 1000);
        }
        r.getString(*boss, "pic", level.boss.pic);
        // A boss level is always goal category 0, whatever "type" says.
        level.winType = 0;
    }

    if (win != nullptr) {
        if (r.optInt(*win, "shoot_num", level.shootNum)) {
            level.shootNum = r.clamp("shoot_num", level.shootNum, 0, kMostShots);
        }
        if (r.optInt(*win, "score", level.score)) level.score = r.clamp("score", level.score, 0, kMostScore);
        int seconds = 0;
        if (r.optInt(*win, "time", seconds)) {
            level.time = static_cast<float>(r.clamp("time", seconds, 0, 3600));
        }
        if (const rapidjson::Value* goals = r.optArray(*win, "collection")) {
            int k = 0;
            for (const rapidjson::Value& count : goals->GetArray()) {
                if (!count.IsInt()) {
                    r.error("\"collection\" entry " + std::to_string(k) + " is not an integer; skipped");
                } else if (count.GetInt() > 0) {
                    stCollectInfo goal;
                    goal.bubble = Config::getBubble(collectionKind(k));
                    goal.count = r.clamp("collection", count.GetInt(), 1, kMostCollected);
                    level.collection.push_back(std::move(goal));
                }
                ++k;
            }
        }
    }

    out = std::move(level);
    return true;
}

void Config::loadLevel(int id) {
    const std::string file = "gres/levels/" + std::to_string(id) + ".json";
    configjson::PooledDocument pooled;
    rapidjson::Document& doc = pooled.doc();
    configjson::readDocument(file, doc);
    if (doc.HasParseError() || doc.IsNull()) {
        return;  // already logged
    }
    stLevelInfo level;
    if (configjson::readLevel(id, doc, file, level)) {
        _levelInfoConfig[id] = std::move(level);
    }
}

void Config::loadLevels() {
    for (int id : levelIds()) {
        loadLevel(id);
    }
}
