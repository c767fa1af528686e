// Typed, logging access to the members of the data tables and level files.
// Private to Classes/config: a member that is missing or of another type is
// reported (file and key) and left alone, so a broken file never asserts.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "config/Records.h"

namespace configjson {

// Names the file and the element being read, for the error lines.
class Reader {
public:
    explicit Reader(std::string file) : _file(std::move(file)) {}

    const std::string& file() const { return _file; }
    // Element position for the messages; -1 means "not inside an array".
    void setElement(int index) { _element = index; }

    // Logs "<file>: <what>" (with the element position when one is set).
    void error(const std::string& what) const;

    // Required members: false (and a logged error) when absent or of another type.
    bool getInt(const rapidjson::Value& obj, const char* key, int& out) const;
    bool getString(const rapidjson::Value& obj, const char* key, std::string& out) const;
    // The same check; the view points into the document and lives as long as it does.
    bool getStringView(const rapidjson::Value& obj, const char* key, std::string_view& out) const;
    bool getNumber(const rapidjson::Value& obj, const char* key, double& out) const;
    const rapidjson::Value* getArray(const rapidjson::Value& obj, const char* key) const;
    const rapidjson::Value* getObject(const rapidjson::Value& obj, const char* key) const;

    // Optional members: absent is quiet, another type is logged.
    bool optInt(const rapidjson::Value& obj, const char* key, int& out) const;
    bool optString(const rapidjson::Value& obj, const char* key, std::string& out) const;
    bool optStringView(const rapidjson::Value& obj, const char* key, std::string_view& out) const;
    const rapidjson::Value* optObject(const rapidjson::Value& obj, const char* key) const;
    const rapidjson::Value* optArray(const rapidjson::Value& obj, const char* key) const;

    // Keeps a value inside the range the game works in: one outside it is logged with the
    // key, the value read and the value used.
    int clamp(const char* key, int value, int lo, int hi) const;
    // In double: a file's number can lie far outside the float range.
    double clamp(const char* key, double value, double lo, double hi) const;

    // Reward list: an array of objects whose members are item id -> count.
    // Members in text order; bad elements and members are skipped.
    std::vector<stRewardInfo> rewards(const rapidjson::Value& obj, const char* key) const;
    // Array of integers; non-integers are skipped.
    std::vector<int> ints(const rapidjson::Value& obj, const char* key) const;

private:
    std::string where(const char* key) const;
    void reportType(const char* key, const char* type) const;

    std::string _file;
    int _element = -1;
};

// Reads and parses a data file into a fresh (null) document: a missing file leaves it
// null, a broken one with its parse error; both are logged.
void readDocument(const std::string& path, rapidjson::Document& doc);
// The same into a document of its own. Callers treat both failures as "no data".
rapidjson::Document openDocument(const std::string& path);

// Fills `out` from a level document's root; false when the root is not an
// object. `file` names the source in the error lines.
bool readLevel(int id, const rapidjson::Value& root, const std::string& file, stLevelInfo& out);

// A document on the memory pool the data files share, file after file: a document of
// its own would take and give back a fresh 64 KB block per file. For the loading
// sequence's thread; one opened while another holds the pool gets a pool of its own.
class PooledDocument {
public:
    PooledDocument() : _doc(_lease.pool, 1024) {}
    rapidjson::Document& doc() { return _doc; }

private:
    struct Pool {
        std::vector<char> buffer = std::vector<char>(64 * 1024);
        rapidjson::MemoryPoolAllocator<> allocator{buffer.data(), buffer.size()};
        bool busy = false;
    };
    struct Lease {
        Lease();
        ~Lease();  // empties the pool for the next file
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        rapidjson::MemoryPoolAllocator<>* pool = nullptr;
    };
    static Pool& shared();

    Lease _lease;  // declared first: the document goes before the pool is emptied
    rapidjson::Document _doc;
};

inline std::string toString(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

}  // namespace configjson
