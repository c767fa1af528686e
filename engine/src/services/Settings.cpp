#include "engine/Settings.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

const char* const kTag = "settings";

const char* typeName(Settings::Type t) {
    switch (t) {
        case Settings::Type::Bool: return "bool";
        case Settings::Type::Int: return "int";
        case Settings::Type::Float: return "float";
        case Settings::Type::Double: return "double";
        case Settings::Type::String: return "string";
    }
    return "?";
}

// One prepared statement in use: its result code, its row and its key binding.
class StatementUse {
public:
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int rc() const { return rc_ == SQLITE_OK && stmt_ == nullptr ? SQLITE_ERROR : rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    const char* error() const { return sqlite3_errmsg(db_); }
    void bindKey(int index, const std::string& key) {
        sqlite3_bind_text(stmt_, index, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }

protected:
    explicit StatementUse(sqlite3* db) : db_(db) {}
    ~StatementUse() = default;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// Owns one prepared statement; finalised on scope exit.
class Statement : public StatementUse {
public:
    Statement(sqlite3* db, const char* sql) : StatementUse(db) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
};

// Borrows a statement kept prepared in `slot` (prepared on first use) and resets it on scope
// exit, so that a read holds no transaction open and the next use starts clean.
class CachedStatement : public StatementUse {
public:
    CachedStatement(sqlite3* db, sqlite3_stmt*& slot, const char* sql) : StatementUse(db) {
        if (slot == nullptr) {
            rc_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
            if (rc_ != SQLITE_OK) {
                sqlite3_finalize(slot);
                slot = nullptr;
            }
        } else {
            rc_ = SQLITE_OK;
        }
        stmt_ = slot;
    }
    ~CachedStatement() {
        if (stmt_ == nullptr) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
};

// Moves path (and the journal files sqlite may keep beside it) out of the way.
// Returns the new name of the main file, or "" when it could not be moved.
std::string moveAside(const std::string& path) {
    std::string base = path + ".broken-" + std::to_string(Clock::getEpochSeconds());
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return std::string();
    // A stale journal left beside a fresh database would be replayed into it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec2;
        if (fs::exists(path + suffix, ec2)) fs::rename(path + suffix, target + suffix, ec2);
        if (ec2) fs::remove(path + suffix, ec2);
    }
    return target;
}

}  // namespace

namespace {

// Why a file could not be opened: only a damaged one may be moved aside.
enum class Failure { None, Corrupt, Busy, Denied, Other };

int busyTimeoutMs = 2000;
int lockedOpenAttempts = 3;

// Pages in the log that start a checkpoint (SQLite's own default threshold).
constexpr int kCheckpointPages = 1000;

// Copies the write-ahead log back into the database file on its own thread and
// connection, so that no set waits for the disk's syncs. Only the checkpoint moves off
// the caller: each set is still committed to the log before it returns.
class Checkpointer {
public:
    explicit Checkpointer(std::string file) : file_(std::move(file)), thread_([this] { run(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // After a commit: the log holds `pages` pages.
    static int onCommit(void* self, sqlite3*, const char*, int pages) {
        if (pages >= kCheckpointPages) static_cast<Checkpointer*>(self)->request();
        return SQLITE_OK;
    }

private:
    void request() {
        {
            std::lock_guard<std::mutex> lock(m_);
            wanted_ = true;
        }
        wake_.notify_one();
    }

    void run() {
        sqlite3* db = nullptr;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || wanted_; });
            if (stop_) break;
            wanted_ = false;
            lock.unlock();
            if (db == nullptr &&
                sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
                logWarn(kTag, "cannot open \"%s\" for checkpoints: %s", file_.c_str(),
                        db != nullptr ? sqlite3_errmsg(db) : "out of memory");
                sqlite3_close_v2(db);
                db = nullptr;
            }
            // Passive: copies what no reader still needs, never waits for a lock.
            if (db != nullptr) sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
        lock.unlock();
        sqlite3_close_v2(db);
    }

    std::string file_;
    std::mutex m_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

struct Settings::Impl {
    std::mutex m;
    sqlite3* db = nullptr;
    std::string path;  // "" while the in-memory store is in use
    bool fileOpen = false;
    // Kept prepared for the open handle: preparing one for every read was a good part of
    // the loading sequence.
    sqlite3_stmt* selectStmt = nullptr;
    sqlite3_stmt* insertStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;

    std::unique_ptr<Checkpointer> checkpointer;

    // A file in WAL mode checkpoints on the checkpointer's thread, not inside a set.
    void startCheckpoints(sqlite3* h, const std::string& file) {
        Statement mode(h, "PRAGMA journal_mode");
        if (!mode.ok() || sqlite3_step(mode.get()) != SQLITE_ROW) return;
        const unsigned char* text = sqlite3_column_text(mode.get(), 0);
        if (text == nullptr || std::strcmp(reinterpret_cast<const char*>(text), "wal") != 0) return;
        checkpointer.reset(new Checkpointer(file));
        sqlite3_wal_hook(h, &Checkpointer::onCommit, checkpointer.get());
    }

    void closeDb() {
        // The checkpointer's connection closes first: the last one to close checkpoints
        // the whole log and removes it.
        if (db != nullptr && checkpointer) sqlite3_wal_hook(db, nullptr, nullptr);
        checkpointer.reset();
        for (sqlite3_stmt** slot : {&selectStmt, &insertStmt, &deleteStmt}) {
            sqlite3_finalize(*slot);
            *slot = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        path.clear();
        fileOpen = false;
    }

    static bool exec(sqlite3* handle, const char* sql, std::string& err) {
        char* msg = nullptr;
        int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            err = msg ? msg : sqlite3_errstr(rc);
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

    // Opens and checks a database; on failure err says why, `failure` what kind it is,
    // and nothing stays open.
    static sqlite3* openChecked(const std::string& file, std::string& err, Failure& failure) {
        failure = Failure::Other;
        sqlite3* handle = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            err = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
            failure = classify(rc);
            sqlite3_close_v2(handle);
            return nullptr;
        }
        sqlite3_busy_timeout(handle, busyTimeoutMs);
        rc = execRc(handle, "PRAGMA synchronous=FULL", err);
        if (rc == SQLITE_OK) {
            // sqlite only reads the file here; a foreign or damaged file fails now.
            Statement check(handle, "PRAGMA quick_check");
            rc = check.rc();
            if (rc != SQLITE_OK) err = check.error();
            if (rc == SQLITE_OK) {
                int step = sqlite3_step(check.get());
                const unsigned char* text = step == SQLITE_ROW ? sqlite3_column_text(check.get(), 0) : nullptr;
                if (text == nullptr) {
                    rc = step == SQLITE_ROW ? SQLITE_CORRUPT : step;
                    err = sqlite3_errmsg(handle);
                } else if (std::string(reinterpret_cast<const char*>(text)) != "ok") {
                    rc = SQLITE_CORRUPT;
                    err = reinterpret_cast<const char*>(text);
                }
            }
        }
        if (rc == SQLITE_OK) {
            rc = execRc(handle,
                        "CREATE TABLE IF NOT EXISTS settings ("
                        "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                        err);
        }
        if (rc == SQLITE_OK) {
            Statement probe(handle, "SELECT key, type, value FROM settings LIMIT 1");
            rc = probe.rc();
            if (rc == SQLITE_OK) {
                const int step = sqlite3_step(probe.get());
                if (step != SQLITE_ROW && step != SQLITE_DONE) rc = step;
            } else if (rc == SQLITE_ERROR) {
                // A database of another schema: not one of ours.
                rc = SQLITE_NOTADB;
            }
            if (rc != SQLITE_OK) err = sqlite3_errmsg(handle);
        }
        if (rc != SQLITE_OK) {
            failure = classify(rc);
            sqlite3_close_v2(handle);
            return nullptr;
        }
        // Write-ahead logging: each set stays one atomic, crash-safe transaction, but a
        // commit no longer waits for the disk, which the game feels during play (counters
        // are stored as bubbles burst). A file that cannot switch keeps the full syncs.
        std::string walErr;
        if (exec(handle, "PRAGMA journal_mode=WAL", walErr)) {
            exec(handle, "PRAGMA synchronous=NORMAL", walErr);
        }
        failure = Failure::None;
        return handle;
    }

    static Failure classify(int rc) {
        switch (rc & 0xff) {
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB: return Failure::Corrupt;
            case SQLITE_BUSY:
            case SQLITE_LOCKED: return Failure::Busy;
            case SQLITE_PERM:
            case SQLITE_READONLY:
            case SQLITE_AUTH:
            case SQLITE_CANTOPEN: return Failure::Denied;
            default: return Failure::Other;
        }
    }

    static int execRc(sqlite3* handle, const char* sql, std::string& err) {
        char* msg = nullptr;
        int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) err = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return rc;
    }

    // Called with the lock held: before open() (or after close()) an in-memory store serves.
    sqlite3* handle() {
        if (!db) {
            logWarn(kTag, "settings used before open(); keeping them in memory only");
            std::string err;
            Failure failure = Failure::None;
            db = openChecked(":memory:", err, failure);
            if (!db) logError(kTag, "cannot create the in-memory settings store: %s", err.c_str());
        }
        return db;
    }

    // Reads the stored type and value of key; false when absent.
    CachedStatement selectKey(sqlite3* h) { return CachedStatement(h, selectStmt, "SELECT type, value FROM settings WHERE key = ?1"); }

    bool read(const std::string& key, Type& type, sqlite3_stmt*& row, StatementUse& stmt) {
        if (!stmt.ok()) {
            logError(kTag, "reading \"%s\" failed: %s", key.c_str(), stmt.error());
            return false;
        }
        stmt.bindKey(1, key);
        int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            logError(kTag, "reading \"%s\" failed: %s", key.c_str(), stmt.error());
            return false;
        }
        type = static_cast<Type>(sqlite3_column_int(stmt.get(), 0));
        row = stmt.get();
        return true;
    }

    template <class Bind>
    void write(const std::string& key, Type type, Bind bindValue) {
        sqlite3* h = handle();
        if (!h) return;
        // One statement in autocommit mode: its own transaction, synced before it returns.
        CachedStatement stmt(h, insertStmt, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)");
        if (!stmt.ok()) {
            logError(kTag, "writing \"%s\" failed: %s", key.c_str(), stmt.error());
            return;
        }
        stmt.bindKey(1, key);
        sqlite3_bind_int(stmt.get(), 2, static_cast<int>(type));
        bindValue(stmt.get(), 3);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            logError(kTag, "writing \"%s\" failed: %s", key.c_str(), stmt.error());
    }
};

Settings& Settings::instance() {
    static Settings s;
    return s;
}

Settings::Settings() : impl_(new Impl) {}

Settings::~Settings() {
    impl_->closeDb();
    delete impl_;
}

bool Settings::open(const std::string& dataDir) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->closeDb();
    std::error_code ec;
    fs::path dir = dataDir.empty() ? fs::path(".") : fs::path(dataDir);
    fs::create_directories(dir, ec);
    if (ec) {
        logError(kTag, "cannot create the data directory \"%s\": %s", dir.string().c_str(), ec.message().c_str());
        return false;
    }
    std::string file = (dir / kFileName).string();
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        logError(kTag, "settings file \"%s\" is not a regular file; not starting, so that nothing is lost",
                 file.c_str());
        return false;
    }
    if (fs::exists(file, ec) && ::access(file.c_str(), R_OK | W_OK) != 0) {
        logError(kTag, "no permission to read and write the settings file \"%s\" (%s); not starting",
                 file.c_str(), std::strerror(errno));
        return false;
    }
    std::string err;
    Failure failure = Failure::None;
    sqlite3* h = Impl::openChecked(file, err, failure);
    // Another process holds the file: wait a bounded time, never treat it as damaged.
    for (int attempt = 1; h == nullptr && failure == Failure::Busy && attempt < lockedOpenAttempts; ++attempt) {
        logWarn(kTag, "settings file \"%s\" is locked (%s); waiting", file.c_str(), err.c_str());
        h = Impl::openChecked(file, err, failure);
    }
    if (h == nullptr && failure == Failure::Busy) {
        logError(kTag, "settings file \"%s\" stays locked by another process; not starting, so that nothing is lost",
                 file.c_str());
        return false;
    }
    if (h == nullptr && failure == Failure::Denied) {
        logError(kTag, "settings file \"%s\" cannot be opened (%s); not starting", file.c_str(), err.c_str());
        return false;
    }
    if (h == nullptr) {
        logError(kTag, "settings file \"%s\" cannot be read: %s", file.c_str(), err.c_str());
        if (failure != Failure::Corrupt) return false;
        if (fs::exists(file, ec)) {
            std::string aside = moveAside(file);
            if (aside.empty()) {
                logError(kTag, "cannot move \"%s\" aside; settings stay in memory", file.c_str());
                return false;
            }
            logError(kTag, "moved the unreadable settings file to \"%s\"", aside.c_str());
        }
        h = Impl::openChecked(file, err, failure);
        if (!h) {
            logError(kTag, "cannot create a fresh settings file \"%s\": %s", file.c_str(), err.c_str());
            return false;
        }
    }
    if (sqlite3_db_readonly(h, "main") == 1)
        logError(kTag, "settings file \"%s\" is read-only; changes will not be kept", file.c_str());
    impl_->db = h;
    impl_->path = file;
    impl_->fileOpen = true;
    impl_->startCheckpoints(h, file);
    return true;
}

void Settings::close() {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->closeDb();
}

bool Settings::isOpen() {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->fileOpen;
}

std::string Settings::getPath() {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->path;
}

bool Settings::has(const std::string& key) {
    std::lock_guard<std::mutex> lock(impl_->m);
    sqlite3* h = impl_->handle();
    if (!h) return false;
    CachedStatement stmt = impl_->selectKey(h);
    Type type = Type::Bool;
    sqlite3_stmt* row = nullptr;
    return impl_->read(key, type, row, stmt);
}

namespace {

void mismatch(const std::string& key, Settings::Type stored, Settings::Type wanted) {
    logWarn(kTag, "\"%s\" holds a %s, read as %s: using the default", key.c_str(), typeName(stored),
            typeName(wanted));
}

// Non-finite reals come back from sqlite as NULL.
double realValue(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 1) == SQLITE_NULL) return std::numeric_limits<double>::quiet_NaN();
    return sqlite3_column_double(row, 1);
}

}  // namespace

// Reads one value: the caller's default when the key is absent, unreadable or
// stored with a type that `accepts` refuses.
template <class T, class Accepts, class Extract>
T Settings::readValue(const std::string& key, const T& def, Type wanted, Accepts accepts, Extract extract) {
    std::lock_guard<std::mutex> lock(impl_->m);
    sqlite3* h = impl_->handle();
    if (!h) return def;
    CachedStatement stmt = impl_->selectKey(h);
    Type type = Type::Bool;
    sqlite3_stmt* row = nullptr;
    if (!impl_->read(key, type, row, stmt)) return def;
    if (!accepts(type)) {
        mismatch(key, type, wanted);
        return def;
    }
    return extract(row);
}

namespace {

bool isReal(Settings::Type t) { return t == Settings::Type::Float || t == Settings::Type::Double; }

}  // namespace

bool Settings::getBool(const std::string& key, bool def) {
    return readValue(
        key, def, Type::Bool, [](Type t) { return t == Type::Bool; },
        [](sqlite3_stmt* row) { return sqlite3_column_int64(row, 1) != 0; });
}

int Settings::getInt(const std::string& key, int def) {
    return readValue(
        key, def, Type::Int, [](Type t) { return t == Type::Int; },
        [](sqlite3_stmt* row) { return sqlite3_column_int(row, 1); });
}

float Settings::getFloat(const std::string& key, float def) {
    return readValue(key, def, Type::Float, isReal,
                     [](sqlite3_stmt* row) { return static_cast<float>(realValue(row)); });
}

double Settings::getDouble(const std::string& key, double def) {
    return readValue(key, def, Type::Double, isReal, [](sqlite3_stmt* row) { return realValue(row); });
}

std::string Settings::getString(const std::string& key, const std::string& def) {
    return readValue(
        key, def, Type::String, [](Type t) { return t == Type::String; },
        [](sqlite3_stmt* row) {
            const void* bytes = sqlite3_column_blob(row, 1);
            int n = sqlite3_column_bytes(row, 1);
            return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(n)) : std::string();
        });
}

bool Settings::getStored(const std::string& key, Type& type, std::string& text) {
    std::lock_guard<std::mutex> lock(impl_->m);
    sqlite3* h = impl_->handle();
    if (!h) return false;
    CachedStatement stmt = impl_->selectKey(h);
    sqlite3_stmt* row = nullptr;
    if (!impl_->read(key, type, row, stmt)) return false;
    const unsigned char* bytes = sqlite3_column_text(row, 1);
    const int n = sqlite3_column_bytes(row, 1);
    text = bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)) : std::string();
    return true;
}

void Settings::setLockWait(int busyTimeout, int attempts) {
    busyTimeoutMs = busyTimeout > 0 ? busyTimeout : 1;
    lockedOpenAttempts = attempts > 0 ? attempts : 1;
}

void Settings::setBool(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->write(key, Type::Bool, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value ? 1 : 0); });
}

void Settings::setInt(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->write(key, Type::Int, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value); });
}

void Settings::setFloat(const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->write(key, Type::Float,
                 [value](sqlite3_stmt* s, int i) { sqlite3_bind_double(s, i, static_cast<double>(value)); });
}

void Settings::setDouble(const std::string& key, double value) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->write(key, Type::Double, [value](sqlite3_stmt* s, int i) { sqlite3_bind_double(s, i, value); });
}

void Settings::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(impl_->m);
    // Stored as a blob so that any bytes come back unchanged.
    impl_->write(key, Type::String, [&value](sqlite3_stmt* s, int i) {
        sqlite3_bind_blob(s, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

void Settings::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(impl_->m);
    sqlite3* h = impl_->handle();
    if (!h) return;
    CachedStatement stmt(h, impl_->deleteStmt, "DELETE FROM settings WHERE key = ?1");
    if (stmt.ok()) {
        stmt.bindKey(1, key);
        if (sqlite3_step(stmt.get()) == SQLITE_DONE) return;
    }
    logError(kTag, "removing \"%s\" failed: %s", key.c_str(), stmt.error());
}

void Settings::clearAll() {
    std::lock_guard<std::mutex> lock(impl_->m);
    sqlite3* h = impl_->handle();
    if (!h) return;
    std::string err;
    if (!Impl::exec(h, "DELETE FROM settings", err)) logError(kTag, "clearing failed: %s", err.c_str());
}

}  // namespace engine
