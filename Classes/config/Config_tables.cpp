// Static state of Config, the data-file reader, the table loaders and
// getters, the effect-node pools and the loading sequence.
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/error/en.h>

#include "config/Config.h"
#include "config/ConfigJson.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/FileLayer.h"
#include "engine/Node.h"
#include "store/PaySettlement.h"
#include "engine/Settings.h"
#include "model/User.h"

// ---- static state ----------------------------------------------------------

std::map<std::string, int> Config::_baseConfig;
// Revive number to price; getReviveCoin() relies on the ascending order to find the last price.
std::map<int, int> Config::_reviveConfig;
std::map<std::string, stItemInfo> Config::_itemConfig;
// Record id, then the tier's "level", to the tier.
std::map<int, std::map<int, stAchieveInfo>> Config::_achieveConfig;
std::map<int, std::map<int, stWeekInfo>> Config::_weekConfig;
// Both keys are positions counted from 0 in the file, not ids or levels read from it.
std::map<int, std::map<int, stRoleInfo>> Config::_enhanceInfo;
std::map<int, stTaskInfo> Config::_taskConfig;
// Keyed by the element's position in the file, since these rows are stored without an id.
std::map<int, stFbInvite> Config::_inviteConfig;
std::map<std::string, stBubbleInfo> Config::_bubbleConfig;
std::map<int, stLevelInfo> Config::_levelInfoConfig;
std::map<int, stDailyInfo> Config::_dailyConfig;
std::map<int, stStartItemInfo> Config::_startItemConfig;
std::map<std::string, stGoodsInfo> Config::_goodsConfig;
std::map<int, stNewbieInfo> Config::_newbieConfig;
std::map<int, stTimeInfo> Config::_timeConfig;
// One reward record id to its tiers, in file order.
std::map<int, std::vector<stChaptersRewardInfo>> Config::_chaptersRewardConfig;
std::map<int, stChaptersInfo> Config::_chaptersInfoConfig;
// Role to its records, where the index in the vector is the level.
std::map<int, std::vector<stRoleInfo>> Config::_roleConfig;

// Effect nodes made in advance, keyed by the layout file name as listed in kEfFiles.
std::map<std::string, engine::RefVector<engine::Node>> Config::m_efNodes;

std::vector<stItemInfo> Config::_checkItem;
// The values here and below hold only until initLoading() reads the stored settings.
bool Config::_isPlaySound = true;
bool Config::_isNewbie = true;
bool Config::_isLoginFb = false;
int Config::_drop_num = 0;
int Config::_weekend = 0;
// Selects the profile slot. Changing it is enough to make the next getUser() drop the old user and
// load another.
int Config::_saveNo = 0;
std::string Config::_saveKey;
// Holds a retained reference, taken in getUser() and given back in destroyUser().
User* Config::_pUser = nullptr;

namespace {

const char* const kTag = "config";
const char* const kDatDir = "gres/dat/";

// Each name serves twice: as the key of its pool in m_efNodes and, after "res/", as the path of
// the layout.
const char* const kEfFiles[] = {
    "ef_score1.csb",         "ef_drop_score.csb",     "ef_bubble_clear.csb",   "ef_bubble_clear_1.csb",
    "ef_bubble_clear_2.csb", "ef_bubble_clear_3.csb", "ef_bubble_clear_4.csb", "ef_bubble_clear_5.csb",
};
// Nodes per layout, so eight layouts make up to 160 nodes while loading.
constexpr int kEfPoolSize = 20;

// Handles both kinds of slash, as __FILE__ may hold either: "a/b.cpp" gives "b.cpp". The result
// points into the argument, and a path ending in a slash gives an empty name.
const char* baseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

// Opens a table; false (already logged) when it has no root array.
bool openTable(const std::string& file, rapidjson::Document& doc) {
    configjson::readDocument(file, doc);
    // readDocument() leaves the document null when the file is missing and has logged that or the
    // parse error by now, so nothing is added here.
    if (doc.HasParseError() || doc.IsNull()) {
        return false;
    }
    if (!doc.IsArray()) {
        engine::logError(kTag, "%s: the root is not an array; table skipped", file.c_str());
        return false;
    }
    return true;
}

// Walks the elements of a table, skipping (and logging) non-objects.
template <class Fn>
void forEachElement(const std::string& file, Fn fn) {
    // The document lives only as long as this call. A callback must copy what it keeps; a view or
    // a Value pointer into the element is dead once the walk ends.
    configjson::PooledDocument pooled;
    rapidjson::Document& doc = pooled.doc();
    if (!openTable(std::string(kDatDir) + file, doc)) {
        return;
    }
    configjson::Reader reader(file);
    int index = 0;
    for (const rapidjson::Value& element : doc.GetArray()) {
        // Set before the element is looked at, so that each message from the reader names the
        // right one.
        reader.setElement(index);
        if (!element.IsObject()) {
            reader.error("not an object; skipped");
        } else {
            fn(reader, element, index);
        }
        // Counts skipped elements too, so tables keyed by position keep the positions of the file.
        ++index;
    }
}

// The tiers of one record: its "id" and each object of its "arry" list (other entries are
// logged and skipped). False, with nothing read, when the id or the list is missing.
template <class Fn>
bool forEachTier(const configjson::Reader& r, const rapidjson::Value& e, int& id, Fn fn) {
    // The id is stored in the caller's variable before the first call of fn, and
    // loadChaptersRewardTable() relies on reading it from inside its callback.
    if (!r.getInt(e, "id", id)) {
        return false;
    }
    const rapidjson::Value* tiers = r.getArray(e, "arry");
    if (tiers == nullptr) {
        return false;
    }
    for (const rapidjson::Value& t : tiers->GetArray()) {
        if (!t.IsObject()) {
            r.error("\"arry\" holds an entry that is not an object; skipped");
            continue;
        }
        // A tier that fn rejects does not stop the walk, and the result is still true.
        fn(t);
    }
    // An empty list also counts as read, so the record exists with no tiers.
    return true;
}

}  // namespace

// ---- typed member access ---------------------------------------------------

namespace configjson {

// Builds the place named in a message, such as: base_config.dat element 3: "value". A negative
// element means the message concerns the file as a whole.
std::string Reader::where(const char* key) const {
    std::string s = _file;
    if (_element >= 0) {
        s += " element " + std::to_string(_element);
    }
    s += ": \"";
    s += key;
    s += "\"";
    return s;
}

void Reader::error(const std::string& what) const {
    std::string s = _file;
    if (_element >= 0) {
        s += " element " + std::to_string(_element);
    }
    engine::logError(kTag, "%s: %s", s.c_str(), what.c_str());
}

// Returns the value itself when it lies in lo..hi, both ends included, and otherwise the nearer
// end with a logged message. It expects lo <= hi: 0 in 1..86400 becomes 1.
int Reader::clamp(const char* key, int value, int lo, int hi) const {
    if (value >= lo && value <= hi) return value;
    const int used = value < lo ? lo : hi;
    error("\"" + std::string(key) + "\" " + std::to_string(value) + " is outside " + std::to_string(lo) + ".." +
          std::to_string(hi) + "; using " + std::to_string(used));
    return used;
}

double Reader::clamp(const char* key, double value, double lo, double hi) const {
    if (value >= lo && value <= hi) return value;
    // A NaN fails both comparisons above and arrives here; value != value recognises it and sends
    // it to the lower end, where it would otherwise become the upper one.
    const double used = value < lo || value != value ? lo : hi;
    error("\"" + std::string(key) + "\" " + std::to_string(value) + " is outside " + std::to_string(lo) + ".." +
          std::to_string(hi) + "; using " + std::to_string(used));
    return used;
}

void Reader::reportType(const char* key, const char* type) const {
    engine::logError(kTag, "%s is missing or not %s", where(key).c_str(), type);
}

// The required form: absent and mistyped are both logged. On failure out is left alone, so a
// loader that ignores the result keeps the default of its record. Numbers beyond 32 bits or with a
// fraction are refused, not rounded.
bool Reader::getInt(const rapidjson::Value& obj, const char* key, int& out) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsInt()) {
        reportType(key, "an integer");
        return false;
    }
    out = it->value.GetInt();
    return true;
}

// The view points into the document's memory and must not be kept after the document is gone;
// getString() makes the lasting copy.
bool Reader::getStringView(const rapidjson::Value& obj, const char* key, std::string_view& out) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsString()) {
        reportType(key, "a string");
        return false;
    }
    out = std::string_view(it->value.GetString(), it->value.GetStringLength());
    return true;
}

bool Reader::getString(const rapidjson::Value& obj, const char* key, std::string& out) const {
    std::string_view view;
    if (!getStringView(obj, key, view)) {
        return false;
    }
    // Reached only with a valid string, so out keeps its earlier contents on failure.
    out.assign(view.data(), view.size());
    return true;
}

// Accepts whole numbers as well as fractions, so 2 and 2.5 both pass.
bool Reader::getNumber(const rapidjson::Value& obj, const char* key, double& out) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsNumber()) {
        reportType(key, "a number");
        return false;
    }
    out = it->value.GetDouble();
    return true;
}

// Null stands for absent or mistyped, already logged. The pointer belongs to the document, as does
// the one from getObject().
const rapidjson::Value* Reader::getArray(const rapidjson::Value& obj, const char* key) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsArray()) {
        reportType(key, "an array");
        return nullptr;
    }
    return &it->value;
}

const rapidjson::Value* Reader::getObject(const rapidjson::Value& obj, const char* key) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsObject()) {
        reportType(key, "an object");
        return nullptr;
    }
    return &it->value;
}

// The optional form: an absent member is silent, a mistyped one is logged, and both give false
// with out untouched. A caller can't tell the two apart from the result.
bool Reader::optInt(const rapidjson::Value& obj, const char* key, int& out) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) {
        return false;
    }
    if (!it->value.IsInt()) {
        reportType(key, "an integer");
        return false;
    }
    out = it->value.GetInt();
    return true;
}

// Carries the same limit on lifetime as getStringView().
bool Reader::optStringView(const rapidjson::Value& obj, const char* key, std::string_view& out) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) {
        return false;
    }
    if (!it->value.IsString()) {
        reportType(key, "a string");
        return false;
    }
    out = std::string_view(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// Copies only after a successful read, which leaves a default set by the caller in place.
bool Reader::optString(const rapidjson::Value& obj, const char* key, std::string& out) const {
    std::string_view view;
    if (!optStringView(obj, key, view)) {
        return false;
    }
    out.assign(view.data(), view.size());
    return true;
}

// Returns null without a message when the member is absent, unlike getObject(), which reports it.
const rapidjson::Value* Reader::optObject(const rapidjson::Value& obj, const char* key) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) {
        return nullptr;
    }
    if (!it->value.IsObject()) {
        reportType(key, "an object");
        return nullptr;
    }
    return &it->value;
}

// An empty array gives a valid pointer, so null still means that there is no list to read.
const rapidjson::Value* Reader::optArray(const rapidjson::Value& obj, const char* key) const {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) {
        return nullptr;
    }
    if (!it->value.IsArray()) {
        reportType(key, "an array");
        return nullptr;
    }
    return &it->value;
}

// Turns a list such as [{"a": 5, "b": 1}, {"c": 2}] into three rewards, in that order. Bad entries
// are logged and left out one at a time, and a missing list gives an empty result.
std::vector<stRewardInfo> Reader::rewards(const rapidjson::Value& obj, const char* key) const {
    std::vector<stRewardInfo> out;
    const rapidjson::Value* list = getArray(obj, key);
    if (list == nullptr) {
        return out;
    }
    for (const rapidjson::Value& entry : list->GetArray()) {
        if (!entry.IsObject()) {
            engine::logError(kTag, "%s: a reward that is not an object; skipped", where(key).c_str());
            continue;
        }
        for (const auto& member : entry.GetObject()) {
            const std::string id = toString(member.name);
            if (!member.value.IsInt()) {
                engine::logError(kTag, "%s: the count of \"%s\" is not an integer; skipped", where(key).c_str(),
                                 id.c_str());
                continue;
            }
            stRewardInfo reward;
            // Copies the item record as it is at this moment, which is why the item table must be
            // loaded first. An id not in that table still adds a reward, with a default item and
            // the given count.
            reward.item = Config::getItem(id);
            reward.count = member.value.GetInt();
            out.push_back(std::move(reward));
        }
    }
    return out;
}

// Skipped entries close the gap: [1, "x", 3] gives {1, 3}. A position in the result therefore
// equals the position in the file only when every entry is an integer.
std::vector<int> Reader::ints(const rapidjson::Value& obj, const char* key) const {
    std::vector<int> out;
    const rapidjson::Value* list = getArray(obj, key);
    if (list == nullptr) {
        return out;
    }
    out.reserve(list->Size());
    for (const rapidjson::Value& v : list->GetArray()) {
        if (!v.IsInt()) {
            engine::logError(kTag, "%s: an entry that is not an integer; skipped", where(key).c_str());
            continue;
        }
        out.push_back(v.GetInt());
    }
    return out;
}

// Reads and parses a data file into a fresh (null) document, as openDocument does.
void readDocument(const std::string& path, rapidjson::Document& doc) {
    engine::FileLayer& files = engine::FileLayer::instance();
    const std::string bytes = files.readBytes(path);
    // Empty bytes alone don't mean a missing file. One that exists but is empty goes on to the
    // parser, which reports an empty document as an error.
    if (bytes.empty() && !files.exists(path)) {
        engine::logAssert(baseName(__FILE__), "open", "json path not exist.");
        engine::logError(kTag, "open: %s", path.c_str());
        // Returning before the parse leaves the document null and without a parse error;
        // openTable() recognises the failure by the null.
        return;
    }
    // The iterative parser keeps its state in its own stack and not in nested calls, so the depth
    // of the text can't exhaust the call stack. The length is passed along, since the bytes are
    // read as a range and not up to a terminator.
    doc.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
    if (doc.HasParseError()) {
        engine::logAssert(baseName(__FILE__), "open", "Document GetParseError");
        engine::logError(kTag, "open: %s: %s (code %d at offset %zu)", path.c_str(),
                         rapidjson::GetParseError_En(doc.GetParseError()), static_cast<int>(doc.GetParseError()),
                         doc.GetErrorOffset());
    }
}

PooledDocument::Pool& PooledDocument::shared() {
    // Created on first use and kept until the program ends, so its memory serves one table after
    // another.
    static Pool pool;
    return pool;
}

// Takes the shared pool only when it is free. A document opened while another holds the lease goes
// without it, since clearing a pool in use would pull the memory from under the outer document.
PooledDocument::Lease::Lease() {
    Pool& p = shared();
    if (!p.busy) {
        p.busy = true;
        pool = &p.allocator;
    }
}

PooledDocument::Lease::~Lease() {
    // Only the lease that got the pool gives it back; one that went without must not touch the
    // outer lease's flag.
    if (pool != nullptr) {
        // Invalidates all values allocated from the pool, so it must happen only when the document
        // using it is finished, and before the pool is marked free.
        pool->Clear();
        shared().busy = false;
    }
}

// Unlike a pooled document, this one has an allocator of its own, so the caller may keep the
// returned document as long as needed.
rapidjson::Document openDocument(const std::string& path) {
    // The reader starts with a 1024-byte parse stack.
    rapidjson::Document doc(nullptr, 1024);
    readDocument(path, doc);
    return doc;
}

}  // namespace configjson

// ---- table loaders -----------------------------------------------------------

namespace {

// The ranges in which the level and the economy work; a key of the base table missing
// here is taken as it stands. A prefix entry (ending in '_') covers the numbered keys.
struct BaseRange {
    const char* key;
    // Both ends are allowed values, as Reader::clamp() treats them.
    int lo, hi;
};

// Searched from the top with the first match winning, so a prefix entry must stand after any exact
// key that it would also cover.
const BaseRange kBaseRanges[] = {
    {"vit_max", 1, 1000},
    {"vit_cd", 1, 86400},
    {"vit_cd_num", 1, 1000},
    {"world_gracity_y", -100000, -1},  // falling bubbles must fall to reach the jars
    {"bubble_radius", 8, 120},
    {"coloumn_max", 3, 20},
    {"bubble_change_time", 0, 60000},
    {"bubble_score_base", 0, 1000000},
    {"frog_fz_interval", 0, 100000},
    {"warning_lines", 0, 100},
    {"warning_time", 0, 3600},
    {"warning_step", 0, 1000},
    {"warning_time_time", 0, 3600},
    {"bubble_hit_around", 0, 10},
    {"limit_lines", 1, 100},
    {"speed_back_down", 0, 100000},
    {"speed_back_down_fast", 0, 100000},
    {"box_score_", 0, 1000000},
    {"box_power_", 0, 1000},
    {"bubble_clear_sub_time", 0, 2000},
    {"bubble_limit_clear_sub_time", 0, 2000},
    {"bubble_hit_init_dis", 0, 500},
    {"bubble_hit_sub_dis", 0, 500},
    {"bubble_drop_rest", 0, 1000},  // an elasticity in thousandths
    {"bubble_drop_linear", 0, 100000},
    {"bubble_drop_x", 0, 100000},
    {"bubble_drop_y", 0, 100000},
    {"bubble_coin", 0, 100000},
    {"func_bomb_around", 0, 10},
    {"func_bomb_around1", 0, 10},
    {"over_frop_angle", 0, 90},
    {"over_frop_speed_min", 1, 100000},
    {"over_frop_speed_max", 1, 100000},
    {"over_frop_time", 0, 10000},
    {"over_shoot_num_per", 1, 100000},
    {"over_shoot_time", 0, 10000},
    {"over_shoot_angle", 0, 90},
    {"over_shoot_speed_min", 1, 100000},
    {"over_shoot_speed_max", 1, 100000},
    {"over_shoot_clear_min", 0, 100000},
    {"over_shoot_clear_max", 0, 100000},
    {"over_shoot_score_", 0, 1000000},
    {"revive_time", 0, 3600},
    {"revive_step", 0, 1000},
};

// Null means that no range is known for the key, and the loader then keeps the value as read.
const BaseRange* baseRange(const std::string& key) {
    for (const BaseRange& range : kBaseRanges) {
        const std::string name = range.key;
        // An entry ending in '_' is compared only over its own length, so "box_score_" covers
        // "box_score_12"; other entries need the full name, so "warning_time" does not catch
        // "warning_time_time". An entry must not be empty, because back() needs a character.
        if (name.back() == '_' ? key.compare(0, name.size(), name) == 0 : key == name) return &range;
    }
    return nullptr;
}

}  // namespace

void Config::loadBaseTable() {
    forEachElement("base_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        std::string key;
        int value = 0;
        // A row counts only when both members are good. A dropped row makes getBase() answer 0 for
        // that key, which may lie outside the range listed above.
        if (r.getString(e, "id_str", key) && r.getInt(e, "value", value)) {
            // With the range 1..1000 for "vit_max", a value of 5000 is stored as 1000 and the
            // change is logged.
            if (const BaseRange* range = baseRange(key)) value = r.clamp(key.c_str(), value, range->lo, range->hi);
            // A key given twice keeps the later row.
            _baseConfig[key] = value;
        }
    });
}

void Config::loadReviveTable() {
    forEachElement("revive_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        int id = 0;
        int diamond = 0;
        // Both members are needed: a row without a price would otherwise be stored at 0 and make a
        // revive free.
        if (r.getInt(e, "id", id) && r.getInt(e, "diamond", diamond)) {
            _reviveConfig[id] = diamond;
        }
    });
}

void Config::loadItemTable() {
    forEachElement("item_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stItemInfo item;
        // The id is the only member an item can't do without. The reads that follow ignore their
        // results on purpose: a bad member is logged and the default stays.
        if (!r.getString(e, "id_str", item.idStr)) {
            return;
        }
        r.getString(e, "des_str", item.desStr);
        r.getString(e, "name_str", item.nameStr);
        r.getString(e, "name1_str", item.name1Str);
        r.getString(e, "icon_str", item.iconStr);
        r.getInt(e, "func", item.func);
        // What a start item adds to a level's shots or seconds: every one of them is queued
        // as a bonus shot at the end.
        if (r.getInt(e, "value", item.value)) item.value = r.clamp("value", item.value, 0, 1000);
        std::string key = item.idStr;
        _itemConfig[key] = std::move(item);
    });
}

void Config::loadAchieveTable() {
    forEachElement("achieve.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        int id = 0;
        std::map<int, stAchieveInfo> inner;
        // The tiers are collected in a local map and stored in one step, so a record that can't be
        // read leaves no partial entry in the table.
        const bool read = forEachTier(r, e, id, [&r, &inner](const rapidjson::Value& a) {
            stAchieveInfo info;
            r.getInt(a, "need_type", info.needType);
            // The level is the key of the inner map, so a tier without one is dropped while its
            // neighbours are kept.
            if (!r.getInt(a, "level", info.level)) {
                return;
            }
            r.getString(a, "icon_str", info.iconStr);
            r.getString(a, "des_str", info.desStr);
            r.getInt(a, "num", info.num);
            info.rewards = r.rewards(a, "rewards_json");
            const int level = info.level;
            // Of two tiers with the same level, the later one replaces the earlier.
            inner[level] = std::move(info);
        });
        if (read) _achieveConfig[id] = std::move(inner);
    });
}

void Config::loadWeekTable() {
    forEachElement("week.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        int id = 0;
        std::map<int, stWeekInfo> inner;
        const bool read = forEachTier(r, e, id, [&r, &inner](const rapidjson::Value& w) {
            stWeekInfo info;
            // As with the achievements, only a tier with a level can be stored; a bad score just
            // keeps its default.
            if (!r.getInt(w, "level", info.level)) {
                return;
            }
            r.getInt(w, "score", info.score);
            info.rewards = r.rewards(w, "rewards_json");
            const int level = info.level;
            inner[level] = std::move(info);
        });
        if (read) _weekConfig[id] = std::move(inner);
    });
}

void Config::loadEnhanceTable() {
    forEachElement("role_enhance.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int index) {
        const rapidjson::Value* levels = r.getArray(e, "arry");
        if (levels == nullptr) {
            return;
        }
        // Keyed by positions, not by "lv": the skill screens index them so.
        std::map<int, stRoleInfo> inner;
        int position = 0;
        for (const rapidjson::Value& l : levels->GetArray()) {
            stRoleInfo info;
            if (!l.IsObject()) {
                // A broken entry still takes a position. Leaving it out would move each later
                // level down by one and make getEnhance() return the wrong records.
                r.error("\"arry\" holds an entry that is not an object; default record kept");
            } else {
                r.getInt(l, "lv", info.lv);
                r.getInt(l, "enchange", info.enchange);
                r.getInt(l, "active_value", info.activeValue);
                r.getString(l, "icon_str", info.iconStr);
                r.getInt(l, "rate", info.rate);
            }
            inner[position++] = std::move(info);
        }
        // The outer key is the element's position in the file. An element without an "arry" list
        // leaves a gap, and the elements after it keep their numbers.
        _enhanceInfo[index] = std::move(inner);
    });
}

void Config::loadTaskTable() {
    forEachElement("task_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stTaskInfo task;
        // Without an id the task has no key and is dropped; any other bad member falls back to its
        // default.
        if (!r.getInt(e, "id", task.id)) {
            return;
        }
        r.getString(e, "des_str", task.desStr);
        r.getString(e, "icon_str", task.iconStr);
        r.getInt(e, "num", task.num);
        r.getInt(e, "need_type", task.needType);
        task.rewards = r.rewards(e, "rewards_json");
        const int id = task.id;
        _taskConfig[id] = std::move(task);
    });
}

void Config::loadInviteTable() {
    forEachElement("fbinvite_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int index) {
        stFbInvite tier;
        r.getInt(e, "num", tier.num);
        tier.rewards = r.rewards(e, "rewards_json");
        // There is no member that a row must have, so each object is stored under its position,
        // even one whose count could not be read.
        _inviteConfig[index] = std::move(tier);
    });
}

void Config::loadBubbleTable() {
    forEachElement("bubble_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stBubbleInfo b;
        if (!r.getString(e, "id_str", b.idStr)) {
            return;
        }
        r.getString(e, "icon_str", b.iconStr);
        r.getString(e, "name_str", b.nameStr);
        r.getString(e, "ui_str", b.uiStr);
        r.getString(e, "fz_str", b.fzStr);
        r.getString(e, "bomb_str", b.bombStr);
        r.getString(e, "bomb_sound_str", b.bombSoundStr);
        r.getString(e, "tw_str", b.twStr);
        r.getInt(e, "type", b.type);
        // A shot slower than this never reaches the board within a level's time.
        if (r.getInt(e, "speed", b.speed)) b.speed = r.clamp("speed", b.speed, 100, 20000);
        // The lower end is -1 and not 0, so -1 passes through unchanged.
        if (r.getInt(e, "score", b.score)) b.score = r.clamp("score", b.score, -1, 1000000);
        r.getInt(e, "own", b.own);
        r.getInt(e, "hit", b.hit);
        r.getInt(e, "func", b.func);
        r.getInt(e, "drop", b.drop);
        r.getInt(e, "track", b.track);
        std::string key = b.idStr;
        _bubbleConfig[key] = std::move(b);
    });
}

void Config::loadDailyTable() {
    forEachElement("daily_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stDailyInfo day;
        if (!r.getInt(e, "id", day.id)) {
            return;
        }
        r.getString(e, "icon_str", day.iconStr);
        day.rewards = r.rewards(e, "rewards_json");
        const int id = day.id;
        _dailyConfig[id] = std::move(day);
    });
}

void Config::loadStartItemTable() {
    forEachElement("start_item_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stStartItemInfo slots;
        // The type is the key in this table, so a second row of the same type replaces the first.
        if (!r.getInt(e, "type", slots.type)) {
            return;
        }
        // These entries have the same form as rewards, an item id with a count, so the same reader
        // serves both.
        slots.items = r.rewards(e, "item_json");
        const int type = slots.type;
        _startItemConfig[type] = std::move(slots);
    });
}

void Config::loadGoodsTable() {
    forEachElement("shop_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stGoodsInfo g;
        // Goods are keyed by id. The pay index is an ordinary member that getGoodsByPayIndex()
        // searches for, so when two rows share an index, the one with the smaller id is found.
        if (!r.getString(e, "id_str", g.idStr)) {
            return;
        }
        r.getInt(e, "type", g.type);
        r.getInt(e, "pay_index", g.payIndex);
        r.getInt(e, "sort", g.sort);
        r.getInt(e, "pay_price", g.payPrice);
        r.getInt(e, "pay_type", g.payType);
        r.getString(e, "icon_str", g.iconStr);
        r.getString(e, "des_str", g.desStr);
        r.getString(e, "name_str", g.nameStr);
        g.goods = r.rewards(e, "goods_json");
        std::string key = g.idStr;
        _goodsConfig[key] = std::move(g);
    });
}

void Config::loadNewbieTable() {
    forEachElement("newbie_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stNewbieInfo step;
        if (!r.getInt(e, "id", step.id)) {
            return;
        }
        int angle = 0;
        if (r.getInt(e, "angle", angle)) {
            // The file holds hundredths as an integer: 4550 becomes 45.5.
            step.angle = static_cast<float>(angle) / 100.0f;
        }
        r.getString(e, "mess_str", step.messStr);
        const auto point = [&r, &e](const char* key, stPoint& out) {
            const std::vector<int> v = r.ints(e, key);
            // Needs two good integers and ignores further ones. With fewer, the point keeps its
            // default as a whole, so no half-read position arises.
            if (v.size() >= 2) {
                out.x = static_cast<float>(v[0]);
                out.y = static_cast<float>(v[1]);
            }
        };
        point("pos_ints", step.pos);
        point("size_ints", step.size);
        const int id = step.id;
        _newbieConfig[id] = std::move(step);
    });
}

void Config::loadTimeTable() {
    forEachElement("time_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stTimeInfo t;
        if (!r.getInt(e, "id", t.id)) {
            return;
        }
        int ms = 0;
        if (r.getInt(e, "time", ms)) {
            // The file holds milliseconds: 1500 becomes 1.5 seconds.
            t.time = static_cast<float>(ms) / 1000.0f;
        }
        r.getInt(e, "score", t.score);
        r.getInt(e, "bubble", t.bubble);
        r.getInt(e, "line", t.line);
        r.getInt(e, "drop", t.drop);
        r.getString(e, "bg_str", t.bgStr);
        // One object, not a list: each member overwrites the single reward.
        if (const rapidjson::Value* goods = r.getObject(e, "goods_json")) {
            for (const auto& member : goods->GetObject()) {
                const std::string id = configjson::toString(member.name);
                if (!member.value.IsInt()) {
                    r.error("\"goods_json\": the count of \"" + id + "\" is not an integer; skipped");
                    continue;
                }
                // After {"a": 1, "b": 2} the reward is item "b" with count 2. A member with a bad
                // count is skipped and leaves the one before it in place.
                t.reward.item = getItem(id);
                t.reward.count = member.value.GetInt();
            }
        }
        const int id = t.id;
        _timeConfig[id] = std::move(t);
    });
}

void Config::loadChaptersRewardTable() {
    forEachElement("chapter_reward_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        int id = 0;
        std::vector<stChaptersRewardInfo> list;
        // The id is captured by reference because it is still 0 when the lambda is made;
        // forEachTier() fills it before the first tier.
        const bool read = forEachTier(r, e, id, [&r, &list, &id](const rapidjson::Value& t) {
            stChaptersRewardInfo tier;
            tier.id = id;
            r.getInt(t, "need_star", tier.needStar);
            tier.stages = r.ints(t, "stages_ints");
            tier.rewards = r.rewards(t, "reward_json");
            // A list and not a map, so tiers stay in file order and equal star counts don't
            // replace each other.
            list.push_back(std::move(tier));
        });
        if (read) _chaptersRewardConfig[id] = std::move(list);
    });
}

void Config::loadChaptersTable() {
    forEachElement("chapter_config.dat", [](const configjson::Reader& r, const rapidjson::Value& e, int) {
        stChaptersInfo c;
        if (!r.getInt(e, "id", c.id)) {
            return;
        }
        r.getInt(e, "collect", c.collect);
        r.getInt(e, "drop", c.drop);
        r.getInt(e, "star", c.star);
        r.getInt(e, "need_chapters", c.needChapters);
        r.getString(e, "bg_str", c.bgStr);
        r.getString(e, "ui_str", c.uiStr);
        r.getString(e, "music_str", c.musicStr);
        r.getString(e, "dialog_str", c.dialogStr);
        c.stages = r.ints(e, "stages_ints");
        for (int rewardId : r.ints(e, "rewards_ints")) {
            // Stores a copy of the tiers, so later changes to the reward table don't reach the
            // chapter. An id without a record adds an empty list.
            c.rewards.push_back(getChaptersReward(rewardId));
        }
        const int id = c.id;
        _chaptersInfoConfig[id] = std::move(c);
    });
}

void Config::loadTables() {
    // Items before every table whose rewards name them, bubbles before the
    // levels, chapter rewards before the chapters.
    loadBaseTable();
    loadReviveTable();
    loadItemTable();
    loadAchieveTable();
    loadWeekTable();
    loadEnhanceTable();
    loadTaskTable();
    loadInviteTable();
    loadBubbleTable();
    // Runs between the bubbles and the daily table; only its place after the bubbles is fixed by
    // the order described above.
    loadLevels();
    loadDailyTable();
    loadStartItemTable();
    loadGoodsTable();
    loadNewbieTable();
    loadTimeTable();
    loadChaptersRewardTable();
    loadChaptersTable();
}

// ---- getters -------------------------------------------------------------

namespace {

// Returns a copy, or a value-initialised result when the key is missing, which is 0 for int.
// Unlike the map's index operator it adds nothing to the table, so asking for unknown ids does not
// make it grow.
template <class Map, class Key>
typename Map::mapped_type lookup(const Map& map, const Key& key) {
    auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace

// An unknown key gives 0, the same as a stored 0, and nothing is logged.
int Config::getBase(const std::string& key) { return lookup(_baseConfig, key); }
stItemInfo Config::getItem(const std::string& id) { return lookup(_itemConfig, id); }
stBubbleInfo Config::getBubble(const std::string& id) { return lookup(_bubbleConfig, id); }
stGoodsInfo Config::getGoods(const std::string& id) { return lookup(_goodsConfig, id); }
// Copies the whole list of tiers; callers that ask often are better off keeping the result.
std::vector<stChaptersRewardInfo> Config::getChaptersReward(int id) { return lookup(_chaptersRewardConfig, id); }
stChaptersInfo Config::getChapters(int id) { return lookup(_chaptersInfoConfig, id); }
stLevelInfo Config::getLevel(int id) { return lookup(_levelInfoConfig, id); }
stNewbieInfo Config::getNewbie(int id) { return lookup(_newbieConfig, id); }
stDailyInfo Config::getDaily(int id) { return lookup(_dailyConfig, id); }
stFbInvite Config::getInvite(int index) { return lookup(_inviteConfig, index); }
stTimeInfo Config::getTime(int id) { return lookup(_timeConfig, id); }

// ---- effect-node pools ------------------------------------------------------

void Config::fillEfNodeVec() {
    constexpr size_t kFiles = sizeof(kEfFiles) / sizeof(kEfFiles[0]);
    // Each pool and path looked up once, not once per node.
    engine::RefVector<engine::Node>* pools[kFiles];
    std::string paths[kFiles];
    for (size_t f = 0; f < kFiles; ++f) {
        // The index operator creates a missing pool. Keeping its address is sound because adding
        // further keys to a std::map does not move existing elements.
        pools[f] = &m_efNodes[kEfFiles[f]];
        // A repeated call refills the pools and does not add another twenty nodes to each.
        pools[f]->clear();
        paths[f] = std::string("res/") + kEfFiles[f];
    }
    // A layout that does not load is reported once and not tried again.
    bool failed[kFiles] = {};
    // Each pass makes one node of each layout, so the pools grow evenly; twenty passes fill them.
    for (int i = 0; i < kEfPoolSize; ++i) {
        for (size_t f = 0; f < kFiles; ++f) {
            if (failed[f]) {
                continue;
            }
            engine::Node* node = engine::LayoutLoader::createNode(paths[f]);
            if (node == nullptr) {
                engine::logError(kTag, "fillEfNodeVec: res/%s does not load; its pool stays short", kEfFiles[f]);
                // Nodes made in earlier passes stay in the pool; only the further attempts for
                // this layout are left out.
                failed[f] = true;
                continue;
            }
            // Hidden while waiting in the pool, so whoever takes a node has to make it visible.
            node->setVisible(false);
            pools[f]->pushBack(node);
        }
    }
}

// ---- loading sequence --------------------------------------------------------

void Config::initLoading() {
    // Only reported: loading goes on with the alphabet as it is.
    if (!checkBase64Alphabet(base64Alphabet())) {
        engine::logError(kTag, "the profile's base64 alphabet is invalid (64 distinct printable characters, no '?')");
    }
    fillEfNodeVec();

    engine::Settings& settings = engine::Settings::instance();
    // The flag reads false until it is stored as true, so a fresh install takes the first-run
    // path.
    if (!settings.getBool("IsFirstSaveData", false)) {
        initFirstRun();
    }

    _isPlaySound = settings.getBool("Sound", true);
    // Without a stored value this becomes false, although the static starts as true.
    _isNewbie = settings.getBool("IsNewbie", false);
    // Must be known before getUser() below, which picks the stored profile by this number.
    _saveNo = settings.getInt("saveNo", 0);

    // Comes before the profile is read: applyDocument() takes "vit_max" from the base table, and
    // the current chapter below is worked out from the chapter table.
    loadTables();
    // Real-money payments settle for the whole process, whichever dialog is open.
    PaySettlement::install();

    User* user = getUser();
    if (user == nullptr) {
        engine::logError(kTag, "initLoading: no profile");
        return;
    }
    user->setVitMax(addSaturated(getBase("vit_max"), 10));
    // With no stage available, getCurStageID() gives -1, for which getChaptersID() answers chapter
    // 1.
    user->setCurChapters(getChaptersID(getCurStageID()));
}

// Puts the static state back to its starting values, which the loaders don't do: they overwrite
// equal keys but leave old ones in place. A new table or flag has to be added here too, or it
// carries over from one test to the next.
void Config::resetForTests() {
    // Drops the user without saving, so the stored profile stays as it was.
    destroyUser();
    _baseConfig.clear();
    _reviveConfig.clear();
    _itemConfig.clear();
    _achieveConfig.clear();
    _weekConfig.clear();
    _enhanceInfo.clear();
    _taskConfig.clear();
    _inviteConfig.clear();
    _bubbleConfig.clear();
    _levelInfoConfig.clear();
    _dailyConfig.clear();
    _startItemConfig.clear();
    _goodsConfig.clear();
    _newbieConfig.clear();
    _timeConfig.clear();
    _chaptersRewardConfig.clear();
    _chaptersInfoConfig.clear();
    _roleConfig.clear();
    // Removes the pools with their nodes; fillEfNodeVec() has to run again before effects can be
    // taken from them.
    m_efNodes.clear();
    _checkItem.clear();
    _isPlaySound = true;
    _isNewbie = true;
    _isLoginFb = false;
    _videoPending = false;
    _drop_num = 0;
    _weekend = 0;
    _saveNo = 0;
    _saveKey.clear();
}
