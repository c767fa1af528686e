// The profile document: the one profile object, its reader and its writer.
// The whole profile is one compact JSON object, enciphered and kept under
// the stored-settings key "res<slot>".
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace {

// Moves the player's profile between stored settings and the single User object that Config holds.
// getUser() creates the object for the slot in _saveNo and fills it through readUserData(), which
// deciphers the stored text, or takes the default file when there is none, and hands the parsed
// document to applyDocument(). saveUserData() goes the other way through buildDocument(). The
// member names and the {"id", "value"} list shape form a contract between these two halves. A
// stored text that is not read back whole is copied to a "_bak" key, because the next save
// replaces it.
constexpr const char* kTag = "profile";
constexpr const char* kDefaultProfile = "gres/dat/user_config.dat";

// Shared by the reader and the writer, so both must keep using it: slot 0 gives "res0", slot 2
// gives "res2".
std::string slotKey(int slot) { return "res" + std::to_string(slot); }

enum class Kind { Int, String, Bool, Array };

// IsInt accepts only whole numbers that fit a 32-bit int, so 3.5 or 3000000000 counts as the wrong
// kind and the member is skipped.
bool hasKind(const rapidjson::Value& v, Kind kind) {
    switch (kind) {
        case Kind::Int: return v.IsInt();
        case Kind::String: return v.IsString();
        case Kind::Bool: return v.IsBool();
        case Kind::Array: return v.IsArray();
    }
    return false;
}

// The article is part of the text because member() puts it straight after "is not" in its message.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Int: return "an integer";
        case Kind::String: return "a string";
        case Kind::Bool: return "a boolean";
        case Kind::Array: return "an array";
    }
    return "?";
}

// Set when reading the stored profile skipped anything: the next save would lose it, so
// the stored text is kept aside first.
bool readSkipped = false;

// The member of the given kind, or null when absent. A member of another
// kind is logged and treated as absent.
const rapidjson::Value* member(const rapidjson::Value& doc, const char* name, Kind kind) {
    // FindMember needs an object; readUserData() checks that of the root before anything gets
    // here.
    auto it = doc.FindMember(name);
    if (it == doc.MemberEnd()) return nullptr;
    if (!hasKind(it->value, kind)) {
        engine::logError(kTag, "profile member \"%s\" is not %s; skipped", name, kindName(kind));
        // Set for a wrong kind but not for an absent member, so a profile that merely lacks newer
        // members is not copied aside.
        readSkipped = true;
        return nullptr;
    }
    return &it->value;
}

// Built from the stored length, so a string holding a NUL character is not cut short.
std::string text(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

// Calls the setter only when the member is present and an integer; otherwise the User keeps the
// value it already had.
template <class Fn>
void applyInt(const rapidjson::Value& doc, const char* name, Fn fn) {
    if (const rapidjson::Value* v = member(doc, name, Kind::Int)) fn(v->GetInt());
}

template <class Fn>
void applyString(const rapidjson::Value& doc, const char* name, Fn fn) {
    if (const rapidjson::Value* v = member(doc, name, Kind::String)) fn(text(*v));
}

// Each element {"id": int, "value": int}; a malformed element is logged and skipped.
template <class Fn>
void applyIntMap(const rapidjson::Value& doc, const char* name, Fn fn) {
    const rapidjson::Value* array = member(doc, name, Kind::Array);
    if (array == nullptr) return;
    for (rapidjson::SizeType i = 0; i < array->Size(); ++i) {
        const rapidjson::Value& e = (*array)[i];
        // The order of tests matters: HasMember and the index operator may be used only on an
        // object, and on a member known to exist.
        if (!e.IsObject() || !e.HasMember("id") || !e["id"].IsInt() || !e.HasMember("value") ||
            !e["value"].IsInt()) {
            engine::logError(kTag, "profile \"%s\" element %u is not {\"id\": int, \"value\": int}; skipped", name,
                             static_cast<unsigned>(i));
            readSkipped = true;
            continue;
        }
        // An id listed twice reaches the setter twice, in document order.
        fn(e["id"].GetInt(), e["value"].GetInt());
    }
}

// Each element {"id": string, "value": int}.
template <class Fn>
void applyStringMap(const rapidjson::Value& doc, const char* name, Fn fn) {
    const rapidjson::Value* array = member(doc, name, Kind::Array);
    if (array == nullptr) return;
    for (rapidjson::SizeType i = 0; i < array->Size(); ++i) {
        const rapidjson::Value& e = (*array)[i];
        if (!e.IsObject() || !e.HasMember("id") || !e["id"].IsString() || !e.HasMember("value") ||
            !e["value"].IsInt()) {
            engine::logError(kTag, "profile \"%s\" element %u is not {\"id\": string, \"value\": int}; skipped",
                             name, static_cast<unsigned>(i));
            // One bad element is enough to have the whole stored text kept aside, while the good
            // elements around it are still applied.
            readSkipped = true;
            continue;
        }
        fn(text(e["id"]), e["value"].GetInt());
    }
}

// Feeds the document to the User's setters in a fixed order. Most of the order is free, but the
// role levels must be set before the vitality maximum near the end. A member added here needs its
// counterpart in buildDocument(), or the next save drops it.
void applyDocument(User* user, const rapidjson::Value& doc) {
    if (const rapidjson::Value* v = member(doc, "_userID_str", Kind::String)) {
        user->setUserID(text(*v));
    } else {
        // Without a usable id a new one is made from the clock and a random number: time
        // 1700000000 and random 4321 give "1700000000_4321". It lasts beyond this object only once
        // saveUserData() stores it.
        int64_t now = engine::Clock::getEpochSeconds();
        int r = engine::Random::range(1000, 9999);
        engine::logDebug(kTag, "time:%" PRId64 ", rand:%d", now, r);
        user->setUserID(std::to_string(now) + "_" + std::to_string(r));
    }
    applyInt(doc, "coin", [&](int v) { user->setCoin(v); });
    applyString(doc, "uuid", [&](const std::string& v) { user->setUuid(v); });
    applyIntMap(doc, "stages", [&](int id, int v) { user->setStageStar(id, v); });
    applyStringMap(doc, "items", [&](const std::string& id, int v) { user->addItemNum(id, v); });
    applyInt(doc, "RoleID", [&](int v) { user->setRoleID(v); });
    applyInt(doc, "firstInvitation", [&](int v) { user->setFirstInvitation(v); });
    applyInt(doc, "FristPay", [&](int v) { user->setFristPay(v); });
    applyString(doc, "_userName", [&](const std::string& v) { user->setUserName(v); });
    if (const rapidjson::Value* v = member(doc, "_userCreate", Kind::Bool)) user->setUserCreate(v->GetBool());
    applyInt(doc, "newbie", [&](int v) { user->setNewbie(v); });
    applyInt(doc, "limitMaxScore", [&](int v) { user->setLimitMaxScore(v); });
    applyInt(doc, "timeMaxScore", [&](int v) { user->setTimeMaxScore(v); });
    applyInt(doc, "task_stamp", [&](int v) { user->setTaskStamp(v); });
    applyInt(doc, "sign_day", [&](int v) { user->setSignDay(v); });
    applyInt(doc, "sign_stamp", [&](int v) { user->setSignStamp(v); });
    applyIntMap(doc, "signs", [&](int id, int v) { user->setSignState(id, v); });
    applyStringMap(doc, "invite", [&](const std::string& id, int v) { user->setFbInvite(id, v); });
    applyInt(doc, "invite_reward", [&](int v) { user->setInviteReward(v); });
    applyIntMap(doc, "tasks", [&](int id, int v) { user->setTaskState(id, v); });
    applyIntMap(doc, "task_type_num", [&](int id, int v) { user->setTaskTypeNum(id, v); });
    applyIntMap(doc, "_puzzleRewardState", [&](int id, int v) { user->setPuzzleRewardState(id, v); });
    applyIntMap(doc, "reward_state", [&](int id, int v) { user->setRewardState(id, v); });
    applyIntMap(doc, "dialogue_state", [&](int id, int v) { user->setDialogueState(id, v); });
    // Must come before setVitMax below: getPassive(2) reads the level of role 2 from this same
    // user, and would see the level from before the document was applied.
    applyIntMap(doc, "roleLvs", [&](int id, int v) { user->setRoleLv(id, v); });
    applyIntMap(doc, "timeState", [&](int id, int v) { user->setTimeState(id, v); });
    applyIntMap(doc, "puzzleState", [&](int id, int v) { user->setPuzzleState(id, v); });
    applyIntMap(doc, "weekendMatch", [&](int id, int v) { user->setWeekMatchScore(id, v); });
    applyInt(doc, "DailyShowStamp", [&](int v) { user->setDailyShowStamp(v); });
    // A profile without this stamp starts at the current time, not at whatever the new User holds.
    if (const rapidjson::Value* v = member(doc, "SeverStamp", Kind::Int)) {
        user->setSeverStamp(v->GetInt());
    } else {
        user->setSeverStamp(static_cast<int>(engine::Clock::getEpochSeconds()));
    }

    // The base table may not be loaded yet (first run): its values read 0 then.
    user->setVitMax(Config::addSaturated(Config::getBase("vit_max"), Config::getPassive(2)));
    applyInt(doc, "vit_stamp", [&](int v) { user->setVitStamp(v); });
    // A stored amount is passed on as it stands; only a profile that lacks one starts from the
    // base table's maximum.
    if (const rapidjson::Value* v = member(doc, "vit", Kind::Int)) {
        user->setVit(v->GetInt());
    } else {
        user->setVit(Config::getBase("vit_max"));
    }
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Passes the length explicitly, so a NUL inside the value is written as an escape and does not end
// the string.
void writeString(Writer& w, const char* key, const std::string& value) {
    w.Key(key);
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

void writeInt(Writer& w, const char* key, int value) {
    w.Key(key);
    w.Int(value);
}

// Writes the shape that applyIntMap() reads: {3: 2} becomes [{"id":3,"value":2}]. An empty map is
// written as an empty array, and std::map order makes equal contents give equal text.
void writeIntMap(Writer& w, const char* key, const std::map<int, int>& map) {
    w.Key(key);
    w.StartArray();
    for (const auto& entry : map) {
        w.StartObject();
        w.Key("id");
        w.Int(entry.first);
        w.Key("value");
        w.Int(entry.second);
        w.EndObject();
    }
    w.EndArray();
}

// The same shape with string ids, as applyStringMap() expects it.
void writeStringMap(Writer& w, const char* key, const std::map<std::string, int>& map) {
    w.Key(key);
    w.StartArray();
    for (const auto& entry : map) {
        w.StartObject();
        writeString(w, "id", entry.first);
        writeInt(w, "value", entry.second);
        w.EndObject();
    }
    w.EndArray();
}

// Writes out the complete state, not a difference from the stored text, so members unknown to this
// function vanish on save. The names must match those in applyDocument() letter for letter, odd
// spellings included, or existing profiles lose the value.
std::string buildDocument(const User* u) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    writeString(w, "_userID_str", u->getUserID());
    writeString(w, "_userName", u->getUserName());
    w.Key("_userCreate");
    w.Bool(u->getUserCreate());
    writeInt(w, "coin", u->getCoin());
    writeInt(w, "task_stamp", u->getTaskStamp());
    writeInt(w, "vit", u->getVit());
    writeInt(w, "vit_stamp", u->getVitStamp());
    writeInt(w, "sign_day", u->getSignDay());
    writeInt(w, "sign_stamp", u->getSignStamp());
    writeInt(w, "invite_reward", u->getInviteReward());
    writeInt(w, "FristPay", u->getFristPay());
    writeInt(w, "RoleID", u->getRoleID());
    writeInt(w, "newbie", u->getNewbie());
    writeInt(w, "limitMaxScore", u->getLimitMaxScore());
    writeInt(w, "timeMaxScore", u->getTimeMaxScore());
    writeInt(w, "DailyShowStamp", u->getDailyShowStamp());
    writeInt(w, "SeverStamp", u->getSeverStamp());
    writeInt(w, "firstInvitation", u->getFirstInvitation());
    writeString(w, "uuid", u->getUuid());
    writeStringMap(w, "items", u->itemNumMap());
    writeIntMap(w, "tasks", u->taskStateMap());
    writeIntMap(w, "stages", u->stageStarMap());
    writeIntMap(w, "task_type_num", u->taskTypeNumMap());
    writeIntMap(w, "signs", u->signStateMap());
    writeIntMap(w, "_puzzleRewardState", u->puzzleRewardStateMap());
    writeIntMap(w, "reward_state", u->rewardStateMap());
    writeIntMap(w, "dialogue_state", u->dialogueStateMap());
    writeIntMap(w, "roleLvs", u->roleLvMap());
    writeIntMap(w, "timeState", u->timeStateMap());
    writeIntMap(w, "puzzleState", u->puzzleStateMap());
    writeStringMap(w, "invite", u->fbInviteMap());
    writeIntMap(w, "weekendMatch", u->weekMatchScoreMap());
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// Gives the profile of the current slot, loading it on first use. The pointer stays owned by
// Config, and a later call after _saveNo has changed replaces the object, so callers should fetch
// it again and not hold on to it.
User* Config::getUser() {
    // A change of slot drops the old object without saving it; whoever changes _saveNo has to save
    // first to keep recent changes.
    if (_pUser != nullptr && _pUser->getSaveNo() != _saveNo) destroyUser();
    if (_pUser == nullptr) {
        User* user = User::create(_saveNo);
        // Nothing is cached on failure, so the next call tries again.
        if (user == nullptr) return nullptr;
        // This reference is the one that destroyUser() releases; the two must stay paired.
        user->retain();
        // Set before reading: readUserData() works on _pUser, and applyDocument() comes back into
        // getUser() through getPassive(). With _pUser still null, that call would create another
        // user and read again without end.
        _pUser = user;
        readUserData();
    }
    return _pUser;
}

void Config::destroyUser() {
    if (_pUser == nullptr) return;
    User* user = _pUser;
    // Cleared before the release, so _pUser does not name an object that may already be gone. With
    // _pUser null, a second call does nothing.
    _pUser = nullptr;
    user->release();
}

namespace {

// The stored profile text, also when the settings hold it under another type (an edited
// or foreign store): that text is read all the same, and kept aside like any profile that
// does not read back whole.
std::string storedProfile(const std::string& key, bool& mistyped) {
    auto& settings = engine::Settings::instance();
    mistyped = false;
    engine::Settings::Type type = engine::Settings::Type::String;
    std::string text;
    // A missing key gives an empty text, which readUserData() takes as having no stored profile.
    if (!settings.getStored(key, type, text)) return std::string();
    if (type != engine::Settings::Type::String) {
        engine::logError(kTag, "stored profile \"%s\" is held as another type; reading its text", key.c_str());
        mistyped = true;
    }
    return text;
}

// There is one copy per slot: "res0" is kept as "res0_bak", and a later call for the same slot
// overwrites the earlier copy.
void keepAside(const std::string& key, const std::string& stored, const char* why) {
    engine::Settings::instance().setString(key + "_bak", stored);
    engine::logError(kTag, "stored profile \"%s\" %s; kept as \"%s_bak\"", key.c_str(), why, key.c_str());
}

}  // namespace

// Fills the existing _pUser and creates nothing. When neither source parses to an object it
// returns early, and the User stays as User::create() left it.
void Config::readUserData() {
    User* user = _pUser;
    if (user == nullptr) return;

    const std::string key = slotKey(_saveNo);
    bool mistyped = false;
    const std::string stored = storedProfile(key, mistyped);
    std::string json;
    if (stored.empty()) {
        // The default file is read as plain JSON; only the stored text goes through the cipher.
        json = engine::FileLayer::instance().readString(kDefaultProfile);
    } else {
        // _saveKey must be the one that saveUserData() used, otherwise the result fails the parse
        // below and the stored text is kept aside.
        json = Config::xxtea_decrypt(stored, _saveKey);
    }

    // Iterative: a hostile text nested a million deep is an error, not a stack overflow.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    // An empty text is a parse error too, so a missing default file ends up here. The object test
    // protects the member lookups, which need an object root.
    if (doc.HasParseError() || !doc.IsObject()) {
        if (stored.empty()) {
            engine::logError(kTag, "default profile \"%s\" is missing or not a JSON object", kDefaultProfile);
        } else {
            // The next save replaces the stored text: keep the unreadable one.
            keepAside(key, stored, "does not decipher to a document");
        }
        return;
    }
    // The flag outlives a single read; without this reset, a skip in one slot would mark the next
    // slot as damaged.
    readSkipped = false;
    applyDocument(user, doc);
    // The default profile is not the player's data, so skipped members in it leave nothing to keep
    // aside.
    if (stored.empty()) return;
    // Both conditions may hold at once. They would write the same text to the same key, so one
    // copy with the more telling reason is enough.
    if (readSkipped) {
        keepAside(key, stored, "had members that could not be read");
    } else if (mistyped) {
        keepAside(key, stored, "was held as another type");
    }
}

void Config::saveUserData(bool all) {
    if (!all) return;  // only whole-profile saves exist
    // getUser() runs before the key is built and switches to the user of _saveNo if needed, so the
    // document and the slot it is stored under belong together.
    const std::string json = buildDocument(getUser());
    auto& settings = engine::Settings::instance();
    settings.setString(slotKey(_saveNo), Config::xxtea_encrypt(json, _saveKey));
    // Remembers the slot, so initLoading() opens the same one at the next start.
    settings.setInt("saveNo", _saveNo);
}
