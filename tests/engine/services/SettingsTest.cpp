/*
 * Tests Settings, a single shared store of typed values kept in a SQLite file, settings.db, inside
 * a given directory. Fixture tests start with the store open in a fresh directory; the
 * SettingsOpen and SettingsCrash tests open it themselves, because they first prepare the file or
 * need it closed. The instance, the fixed clock and the lock wait all outlive a test, so each test
 * closes the store and puts back what it changed. Most checks close and reopen the store, so that
 * values come from the file and not from memory.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Settings.h"

using engine::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // dir is a member, so it exists before this runs and outlives TearDown; the store is closed
    // while its directory object is still there.
    void SetUp() override { ASSERT_TRUE(settings().open(dir.path())); }
    void TearDown() override { settings().close(); }
    static Settings& settings() { return Settings::instance(); }
    std::string dbPath() const { return dir.file("settings.db"); }

    TempDir dir;
};

TEST_F(SettingsTest, ValuesKeepTheirTypeAcrossReopen) {
    EXPECT_EQ(settings().getPath(), dbPath());
    settings().setBool("Sound", false);
    settings().setInt("Skill5", 3);
    settings().setInt("min", INT_MIN);
    settings().setInt("max", INT_MAX);
    settings().setFloat("f", 0.1f);
    settings().setDouble("d", 0.1);
    // 15 counts "bytes", the NUL, "with nul" and the final byte. FF is never valid in UTF-8, so
    // the value has to be kept as raw bytes.
    settings().setString("res1", std::string("bytes\0with nul\xff", 15));
    settings().setString("empty", "");

    settings().close();
    EXPECT_FALSE(settings().isOpen());
    ASSERT_TRUE(settings().open(dir.path()));

    EXPECT_FALSE(settings().getBool("Sound", true));
    EXPECT_EQ(settings().getInt("Skill5", 1), 3);
    EXPECT_EQ(settings().getInt("min", 0), INT_MIN);
    EXPECT_EQ(settings().getInt("max", 0), INT_MAX);
    // Exact equality is a fair demand: a float widened to double and narrowed again is unchanged.
    EXPECT_EQ(settings().getFloat("f", 0.0f), 0.1f);
    EXPECT_EQ(settings().getDouble("d", 0.0), 0.1);
    EXPECT_EQ(settings().getString("res1", "x"), std::string("bytes\0with nul\xff", 15));
    // An empty string is a stored value, so has() is true and the default "x" is not used.
    EXPECT_TRUE(settings().has("empty"));
    EXPECT_EQ(settings().getString("empty", "x"), "");
}

TEST_F(SettingsTest, AbsentKeyGivesTheCallersDefaultAndStoredZeroIsNotAbsent) {
    EXPECT_FALSE(settings().has("Skill5"));
    EXPECT_EQ(settings().getInt("Skill5", 1), 1);
    EXPECT_EQ(settings().getInt("Skill3", 0), 0);
    EXPECT_TRUE(settings().getBool("Sound", true));
    EXPECT_EQ(settings().getString("res0", "def"), "def");
    EXPECT_FALSE(settings().has("Skill5"));  // reading does not create

    // 0 and false are the opposite of the defaults passed below, so a store that took a zero for a
    // missing key would fail.
    settings().setInt("Skill5", 0);
    settings().setBool("Sound", false);
    EXPECT_TRUE(settings().has("Skill5"));
    EXPECT_EQ(settings().getInt("Skill5", 1), 0);
    EXPECT_FALSE(settings().getBool("Sound", true));
}

TEST_F(SettingsTest, ReadingAsAnotherTypeGivesTheDefaultWithAWarning) {
    settings().setInt("n", 5);
    settings().setString("s", "7");
    settings().setFloat("f", 2.5f);
    engine::LogCapture capture;
    EXPECT_EQ(settings().getString("n", "def"), "def");
    EXPECT_TRUE(settings().getBool("n", true));
    EXPECT_EQ(settings().getInt("s", -1), -1);
    EXPECT_EQ(settings().getInt("f", -1), -1);
    EXPECT_TRUE(capture.contains(engine::LogLevel::Warn, "\"n\" holds a int"));
    // The two real types read each other.
    EXPECT_EQ(settings().getDouble("f", 0.0), 2.5);
    // 1.25, like 2.5 above, is exact in both float and double, so reading it as the other type
    // loses nothing.
    settings().setDouble("d", 1.25);
    EXPECT_EQ(settings().getFloat("d", 0.0f), 1.25f);
    // A set replaces the type as well.
    settings().setString("n", "now text");
    EXPECT_EQ(settings().getString("n", ""), "now text");
    EXPECT_EQ(settings().getInt("n", 9), 9);
}

TEST_F(SettingsTest, NonFiniteRealsRoundTrip) {
    // SQLite turns a NaN bound as a real into NULL, so this value comes back only if the store
    // handles it specially.
    settings().setDouble("nan", std::numeric_limits<double>::quiet_NaN());
    settings().setFloat("inf", std::numeric_limits<float>::infinity());
    settings().setDouble("ninf", -std::numeric_limits<double>::infinity());
    // NaN compares unequal even to itself, so isnan is the only usable check.
    EXPECT_TRUE(std::isnan(settings().getDouble("nan", 0.0)));
    EXPECT_EQ(settings().getFloat("inf", 0.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(settings().getDouble("ninf", 0.0), -std::numeric_limits<double>::infinity());
}

TEST_F(SettingsTest, KeysAreDataNotSql) {
    // A quote that would end an SQL literal, a parameter marker, a format specifier, non-ASCII
    // text and the empty key all have to work as ordinary keys.
    const std::string keys[] = {"a'; DROP TABLE settings; --", "\"quoted\"", "?1", "Task_%d", "ключ", ""};
    int i = 0;
    for (const std::string& k : keys) settings().setInt(k, ++i);
    i = 0;
    // Read back in a second pass after all the writes, so two keys that collided would show the
    // later number in place of the earlier one.
    for (const std::string& k : keys) EXPECT_EQ(settings().getInt(k, -1), ++i) << k;
    settings().remove("?1");
    EXPECT_FALSE(settings().has("?1"));
    EXPECT_TRUE(settings().has("\"quoted\""));
}

TEST_F(SettingsTest, RemoveAndClearAll) {
    settings().setInt("a", 1);
    settings().setInt("b", 2);
    settings().remove("a");
    // Removing a key that is not there must do nothing and leave the others in place.
    settings().remove("never-set");
    EXPECT_FALSE(settings().has("a"));
    EXPECT_EQ(settings().getInt("b", 0), 2);
    settings().clearAll();
    EXPECT_FALSE(settings().has("b"));
    // Reopening shows that the clearing reached the file.
    settings().close();
    ASSERT_TRUE(settings().open(dir.path()));
    EXPECT_FALSE(settings().has("b"));
}

// Another connection sees each value as soon as the set returns: it is committed, not
// waiting in a buffer for a flush or a close.
TEST_F(SettingsTest, EachSetIsCommittedAtOnce) {
    settings().setInt("SavedTime", 1234);
    settings().setString("res0", "profile");

    sqlite3* other = nullptr;
    // A separate connection sees only committed data. The store stays open meanwhile, so closing
    // it cannot be what made the value visible.
    ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // This query ties the test to the table name and the key and value columns, so a change of
    // schema has to be made here too.
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM settings WHERE key = 'SavedTime'", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1234);
    // The statement has to be finalized first, or sqlite3_close refuses with SQLITE_BUSY and the
    // connection stays open.
    sqlite3_finalize(stmt);
    sqlite3_close(other);
}

// Enough writes to fill the log many times over: the checkpoints run beside the sets and
// lose none of them.
TEST_F(SettingsTest, LongRunsOfSetsSurviveTheirCheckpoints) {
    const std::string big(2000, 'x');
    // Each of the 500 keys is written six times with about 2 KB. The last write to key k is i =
    // 2500 + k, so k7 must end in 2507.
    for (int i = 0; i < 3000; ++i) settings().setString("k" + std::to_string(i % 500), big + std::to_string(i));
    settings().close();
    ASSERT_TRUE(settings().open(dir.path()));
    for (int k = 0; k < 500; ++k) EXPECT_EQ(settings().getString("k" + std::to_string(k), ""), big + std::to_string(2500 + k));
}

// A process killed in the middle of its writes loses nothing it had already set.
TEST(SettingsCrash, KilledWriterLosesNoEarlierValue) {
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Forked while the store is closed, and the parent opens it only after the child is gone,
    // because a SQLite connection must not be carried across a fork.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Settings::instance().open(dir.path());
        for (int i = 0;; ++i) {
            // The letter follows the index, so a value under the wrong key is usually noticed: 27
            // gives 'b'.
            Settings::instance().setString("k" + std::to_string(i), std::string(300, static_cast<char>('a' + i % 26)));
            // The index is sent only after setString has returned, so whatever the parent reads
            // was already set. _exit keeps the child from running the test program's own exit
            // handlers.
            if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
    }
    ::close(fds[1]);
    // With the parent's write end closed, read returns 0 once the child is dead. The first loop
    // waits until index 150 has been reported; the one after the kill drains what is still in the
    // pipe, so done ends as the last index reported.
    int done = -1, i = 0;
    while (done < 150 && ::read(fds[0], &i, sizeof i) == sizeof i) done = i;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    while (::read(fds[0], &i, sizeof i) == sizeof i) done = i;
    ::close(fds[0]);

    engine::LogCapture capture;
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    // Opening after a kill must recover quietly; an error here would mean the file was taken for a
    // damaged one.
    EXPECT_EQ(capture.count(engine::LogLevel::Error), 0u);
    // Only reported indexes are checked. The child may have set one more before it died, and
    // nothing is claimed about that.
    for (int k = 0; k <= done; ++k)
        ASSERT_EQ(Settings::instance().getString("k" + std::to_string(k), ""),
                  std::string(300, static_cast<char>('a' + k % 26)))
            << k;
    Settings::instance().close();
}

TEST(SettingsOpen, CreatesAMissingDataDirectory) {
    TempDir dir;
    // None of the three levels exists yet, so open() has to create the whole chain.
    std::string nested = dir.file("a/b/c");
    ASSERT_TRUE(Settings::instance().open(nested));
    Settings::instance().setInt("k", 1);
    EXPECT_TRUE(std::filesystem::exists(nested + "/settings.db"));
    Settings::instance().close();
}

TEST(SettingsOpen, BeforeOpenAnInMemoryStoreServesAndWarnsOnce) {
    // Puts the shared instance in the closed state whatever ran before; closing a store that is
    // not open is allowed.
    Settings::instance().close();
    engine::LogCapture capture;
    EXPECT_FALSE(Settings::instance().isOpen());
    EXPECT_EQ(Settings::instance().getPath(), "");
    Settings::instance().setInt("k", 4);
    EXPECT_EQ(Settings::instance().getInt("k", 0), 4);
    // The set and the get both use the memory store, yet only one warning is logged in total.
    EXPECT_EQ(capture.count(engine::LogLevel::Warn), 1u);
    // The memory store is dropped when a file is opened.
    TempDir dir;
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    EXPECT_FALSE(Settings::instance().has("k"));
    Settings::instance().close();
}

// A real settings file cut in half, as a full disk or a lost write can leave it.
std::string truncatedDatabase() {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.file("whole.db").c_str(), &db);
    // The recursive query makes 2000 rows whose values are padded to 100 digits, at least 200000
    // bytes, so half the file still spans many pages.
    sqlite3_exec(db,
                 "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO settings SELECT 'key' || i, 4, printf('%0100d', i) FROM n;",
                 nullptr, nullptr, nullptr);
    // Closed before the file is read, so that everything has been written out.
    sqlite3_close(db);
    std::string whole = TempDir::readFile(dir.file("whole.db"));
    EXPECT_GT(whole.size(), 100000u);
    // The first half keeps a valid SQLite header, so this file looks sound at the start, unlike
    // the other two cases.
    return whole.substr(0, whole.size() / 2);
}

// Unreadable files of several kinds: each is kept aside untouched and replaced by a fresh
// store that works and persists.
TEST(SettingsOpen, UnreadableFileIsMovedAsideAndReplaced) {
    // The second case is the 16-byte SQLite signature followed by filler. The length is given so
    // that the signature's own NUL is included.
    const std::string cases[] = {
        "this is not a database at all, just some text that happens to be long enough",
        std::string("SQLite format 3\0", 16) + std::string(4000, '\x5a'),
        truncatedDatabase(),
    };
    for (const std::string& content : cases) {
        TempDir dir;
        // The name of the file kept aside carries the time, so the clock is fixed to make it
        // predictable.
        engine::Clock::setFixed(1700000000);
        TempDir::writeFile(dir.file("settings.db"), content);
        {
            engine::LogCapture capture;
            ASSERT_TRUE(Settings::instance().open(dir.path()));
            EXPECT_GE(capture.count(engine::LogLevel::Error), 1u);
            EXPECT_TRUE(capture.contains("settings.db.broken-1700000000"));
        }
        // Compared byte for byte: the damaged file must be moved, not repaired or rewritten.
        EXPECT_EQ(TempDir::readFile(dir.file("settings.db.broken-1700000000")), content);
        Settings::instance().setBool("IsFirstSaveData", true);
        Settings::instance().close();
        // A second open must find the replacement usable and the value still in it.
        ASSERT_TRUE(Settings::instance().open(dir.path()));
        EXPECT_TRUE(Settings::instance().getBool("IsFirstSaveData", false));
        Settings::instance().close();
        engine::Clock::useSystem();
    }
}

TEST(SettingsOpen, ASecondBrokenFileDoesNotOverwriteTheFirstOneKeptAside) {
    TempDir dir;
    // Both broken files are moved at the same fixed second, so their names would collide; the
    // second gets the suffix -2.
    engine::Clock::setFixed(1700000000);
    engine::LogCapture capture;
    TempDir::writeFile(dir.file("settings.db"), "garbage one, garbage one, garbage one, garbage one");
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    Settings::instance().close();
    TempDir::writeFile(dir.file("settings.db"), "garbage two, garbage two, garbage two, garbage two");
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    Settings::instance().close();
    engine::Clock::useSystem();
    EXPECT_EQ(TempDir::readFile(dir.file("settings.db.broken-1700000000")),
              "garbage one, garbage one, garbage one, garbage one");
    EXPECT_EQ(TempDir::readFile(dir.file("settings.db.broken-1700000000-2")),
              "garbage two, garbage two, garbage two, garbage two");
}

TEST(SettingsOpen, ADatabaseWithForeignTablesIsKeptAndGainsOurs) {
    TempDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("settings.db").c_str(), &db), SQLITE_OK);
    // A sound database that merely lacks the settings table. It must gain the table without being
    // treated as damaged, hence no errors and no .broken file below.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x); INSERT INTO other VALUES (1);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    engine::LogCapture capture;
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    EXPECT_EQ(capture.count(engine::LogLevel::Error), 0u);
    Settings::instance().setInt("k", 2);
    EXPECT_EQ(Settings::instance().getInt("k", 0), 2);
    Settings::instance().close();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".broken"), std::string::npos) << entry.path();
}

// A store another process keeps locked past the wait, or one this process may not read,
// is not a damaged one: open() refuses it and leaves the file as it was.
TEST(SettingsOpen, ALockedStoreIsWaitedForThenRefusedNeverReplaced) {
    TempDir dir;
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    Settings::instance().setString("res0", "progress");
    Settings::instance().close();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("settings.db").c_str(), &other), SQLITE_OK);
    // The UPDATE leaves every row as it was, but as a write inside an exclusive transaction it
    // makes this connection really hold the file.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET type = type;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Smaller numbers than those put back at the end, so that the refusal does not take long. The
    // setting is static and would otherwise carry over into later tests.
    Settings::setLockWait(50, 2);
    {
        engine::LogCapture capture;
        EXPECT_FALSE(Settings::instance().open(dir.path()));
        // The log has to name the lock as the cause, so that it can be told apart from damage.
        EXPECT_TRUE(capture.contains("locked"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".broken"), std::string::npos) << entry.path();

    // Once the other process lets go, the store opens with everything in it.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    EXPECT_EQ(Settings::instance().getString("res0", ""), "progress");
    Settings::instance().close();
    // Put back only here, so an ASSERT that fails earlier leaves the short wait in force for the
    // tests that follow.
    Settings::setLockWait(2000, 3);
}

TEST(SettingsOpen, AStoreWithoutPermissionIsRefusedNeverReplaced) {
    TempDir dir;
    ASSERT_TRUE(Settings::instance().open(dir.path()));
    Settings::instance().setString("res0", "progress");
    Settings::instance().close();
    // The bytes to compare with at the end. The modes set next let only the owner read the file
    // but let anyone create and rename entries in the directory, so directory rights are not what
    // keeps the file in place.
    const std::string before = TempDir::readFile(dir.file("settings.db"));
    ::chmod(dir.file("settings.db").c_str(), 0600);
    ::chmod(dir.path().c_str(), 0777);

    // Root reads anything: check as an unprivileged user in a child process.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped before the user, because a process that has given up root may no
        // longer change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // The exit status carries the result to the parent: 0 for refused, 1 for opened, 2 if the
        // privileges could not be dropped.
        const bool opened = Settings::instance().open(dir.path());
        ::_exit(opened ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so this is checked before WEXITSTATUS is
    // used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TempDir::readFile(dir.file("settings.db")), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".broken"), std::string::npos) << entry.path();
}

TEST(SettingsOpen, ADirectoryInPlaceOfTheFileIsRefused) {
    TempDir dir;
    // The name is taken by a directory, which SQLite cannot open as a file. open() must fail and
    // leave it there instead of moving it aside.
    std::filesystem::create_directories(dir.file("settings.db"));
    EXPECT_FALSE(Settings::instance().open(dir.path()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("settings.db")));
}

}  // namespace
