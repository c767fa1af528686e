#pragma once
// Stored settings: typed values by key in "settings.db" (SQLite) inside the data directory.
// Every set is its own committed transaction, written ahead to a log (WAL), so a crash in
// the middle of a write loses no earlier value and a set does not wait for the disk (the log is
// copied back into the file by a thread and connection of its own). A value read with another type than
// the one it was stored with gives the caller's default (and a warning); float and double
// read each other. A file that SQLite finds damaged (or that is not one of our databases)
// is logged, renamed to "settings.db.broken-<epoch seconds>" and replaced by a fresh one.
// A file locked by another process (after a bounded wait), one without permission or one
// that is not a regular file is never replaced: open() logs why and fails, so that the
// caller does not start over a store it could not read. Before open() (or after close())
// an in-memory store serves, with a warning. Thread-safe.
#include <string>

struct sqlite3;

namespace engine {

class Settings {
public:
    enum class Type { Bool = 0, Int = 1, Float = 2, Double = 3, String = 4 };

    static Settings& instance();

    // dataDir/settings.db, both created when missing; false (settings then kept in memory)
    // when the file cannot be used: locked, without permission, or no file can be made.
    bool open(const std::string& dataDir);
    // How long open() waits for a locked file: each attempt waits busyTimeoutMs (default
    // 2000), `attempts` times (default 3).
    static void setLockWait(int busyTimeoutMs, int attempts);
    void close();
    bool isOpen();  // a file store is open
    std::string getPath();  // "" for the in-memory store

    bool has(const std::string& key);
    bool getBool(const std::string& key, bool def);
    int getInt(const std::string& key, int def);
    float getFloat(const std::string& key, float def);
    double getDouble(const std::string& key, double def);
    std::string getString(const std::string& key, const std::string& def);
    // The stored type of key and its value as text, whatever that type; false when absent.
    bool getStored(const std::string& key, Type& type, std::string& text);

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);

    void remove(const std::string& key);
    void clearAll();

    static constexpr const char* kFileName = "settings.db";

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    Settings();
    ~Settings();
    struct Impl;
    Impl* impl_;

    template <class T, class Accepts, class Extract>
    T readValue(const std::string& key, const T& def, Type wanted, Accepts accepts, Extract extract);
};

}  // namespace engine
