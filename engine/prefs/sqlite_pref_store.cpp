// The preference store on SQLite.
//
// Durability: WAL journal, synchronous=NORMAL, one transaction per write
// (or per batch). In WAL mode a commit appends the changed pages and a commit
// frame to prefs.sqlite3-wal with write(2) before sqlite3_step() returns, so
// from then on the value is in the kernel's page cache and survives the game
// being killed in any way (SIGKILL, a crash, the OS reaping a background app):
// the next open replays the WAL. What NORMAL gives up against FULL is the
// fsync of the WAL on every commit: only a power cut or kernel crash within the
// next few seconds can drop the latest commits, and even then the file stays
// consistent, because WAL recovery only ever replays whole transactions.
// FULL would cost an fsync per write (a few milliseconds on phone flash, more
// than a frame when the disk is busy) for a case the phone's own shutdown path
// already covers, so the game does not pay it.
//
// All reads are served from an in-memory copy loaded at open; the file is
// only written. When a write fails (disk full, I/O error) the value stays in
// memory, one error line is logged, and the next write at batch depth 0
// rewrites the whole table in one transaction, so nothing is lost once the
// disk accepts writes again.
//
// Keys and values always travel as bound parameters of statements prepared
// once at open: a key is data, never SQL.

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <set>
#include <system_error>

#include "engine/core/log.h"
#include "engine/prefs/data_folder_lock.h"
#include "engine/prefs/prefs.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.sqlite3";
constexpr const char* kLockName = "steelwind.lock";

constexpr const char* kCreateTable =
    "CREATE TABLE prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " ivalue INTEGER,"
    " svalue TEXT,"
    " kind INTEGER NOT NULL CHECK ((kind = 0 AND svalue IS NULL AND typeof(ivalue) = 'integer') OR"
    "                              (kind = 1 AND ivalue IS NULL AND typeof(svalue) = 'text'))"
    ") WITHOUT ROWID";

constexpr int kKindInt = 0;
constexpr int kKindText = 1;

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// prefs.sqlite3.broken-YYYYMMDD-HHMMSS, with -2, -3, ... when that is taken.
fs::path BrokenName(const fs::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path base = WithSuffix(file, std::string(".broken-") + stamp);
    fs::path candidate = base;
    for (int n = 2; Exists(candidate) || Exists(WithSuffix(candidate, "-wal")) ||
                    Exists(WithSuffix(candidate, "-journal"));
         ++n)
        candidate = WithSuffix(base, "-" + std::to_string(n));
    return candidate;
}

// A WAL or rollback journal left beside a database that is gone or replaced
// would be replayed into the new file and corrupt it. Journals move along with
// their database (named so the pair still opens together, for recovery); the
// shared-memory index is rebuilt from the WAL and is just removed.
//
// SQLite deletes the WAL when it closes a file it could not read, so the WAL
// is hard-linked to <file>-wal.keep before the first open; that link is what
// moves aside with a broken file.
fs::path KeepName(const fs::path& file) { return WithSuffix(file, "-wal.keep"); }

bool MoveSidecars(const fs::path& file, const fs::path& target, std::string* error) {
    std::error_code ec;
    const fs::path keep = KeepName(file);
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path from = WithSuffix(file, suffix);
        if (std::string_view(suffix) == "-wal" && Exists(keep)) {
            fs::remove(from, ec);
            from = keep;
        }
        if (!Exists(from)) continue;
        fs::rename(from, WithSuffix(target, suffix), ec);
        if (ec) {
            fs::remove(from, ec);
            if (ec) {
                *error = "cannot move or remove " + from.string() + ": " + ec.message();
                return false;
            }
        }
    }
    fs::remove(WithSuffix(file, "-shm"), ec);
    return true;
}

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // A null data pointer would bind SQL NULL instead of an empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (data == nullptr) return {};
    return {data, static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

// Codes that say "this file is not what it should be", as opposed to "the file
// is fine but cannot be used right now" (busy, permissions, disk full), which
// must never cost the player their file.
bool IsUnreadable(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:  // the disk failed the read or the write, not the file's contents
        case SQLITE_PROTOCOL:
            return false;
        default:
            return true;
    }
}

}  // namespace

struct SqlitePrefStore::Impl {
    enum class OpenResult { Ok, Unreadable, Unusable };

    fs::path file;
    DataFolderLock lock;
    sqlite3* db = nullptr;
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setText = nullptr;
    sqlite3_stmt* deleteKey = nullptr;
    sqlite3_stmt* deleteAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    MemoryPrefStore values;
    // The file is behind the in-memory values; the next write rewrites it.
    bool failing = false;
    std::string lastError;

    ~Impl() { Close(); }

    void Close() {
        for (sqlite3_stmt** s : {&setInt, &setText, &deleteKey, &deleteAll, &begin, &commit, &rollback}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db != nullptr) sqlite3_close(db);
        db = nullptr;
    }

    OpenResult Fail(int code, std::string reason, std::string* out) {
        *out = std::move(reason);
        Close();
        return IsUnreadable(code) ? OpenResult::Unreadable : OpenResult::Unusable;
    }
    OpenResult FailDb(std::string* out) { return Fail(sqlite3_extended_errcode(db), sqlite3_errmsg(db), out); }

    // A file that is there but does not begin with SQLite's header is not a
    // store at all (SQLite itself would take a file shorter than its header
    // for an empty database and write over it).
    OpenResult CheckHeader(std::string* reason) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec || size == 0) return OpenResult::Ok;  // missing or empty: a new store
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return Fail(SQLITE_CANTOPEN, std::string("cannot read the file: ") + std::strerror(errno), reason);
        char header[16] = {};
        const size_t got = std::fread(header, 1, sizeof header, f);
        const bool readError = std::ferror(f) != 0;
        std::fclose(f);
        if (readError) return Fail(SQLITE_IOERR, "cannot read the file", reason);
        if (got < sizeof header || std::memcmp(header, "SQLite format 3", sizeof header) != 0)
            return Fail(SQLITE_NOTADB,
                        "not a database (" + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
                            " without the SQLite header)",
                        reason);
        return OpenResult::Ok;
    }

    OpenResult OpenFile(std::string* reason) {
        values.DeleteAll();
        failing = false;
        if (OpenResult header = CheckHeader(reason); header != OpenResult::Ok) return header;
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return Fail(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc), reason);
        sqlite3_extended_result_codes(db, 1);
        if (sqlite3_db_readonly(db, "main") == 1) return Fail(SQLITE_READONLY, "the file is read-only", reason);
        sqlite3_busy_timeout(db, 1000);

        // Everything is read and checked before anything is written, so a file
        // that turns out unreadable is moved aside exactly as it was found.
        // The first statement reads the header: garbage fails here.
        std::string check;
        if (!QueryText("PRAGMA quick_check", &check)) return FailDb(reason);
        if (check != "ok") return Fail(SQLITE_CORRUPT, "integrity check failed: " + check, reason);

        std::string type;
        if (!QueryText("SELECT type FROM sqlite_master WHERE name = 'prefs'", &type)) return FailDb(reason);
        if (!type.empty()) {
            if (type != "table") return Fail(SQLITE_CORRUPT, "prefs is a " + type + ", not a table", reason);
            std::set<std::string> columns;
            if (!QueryColumn("SELECT name FROM pragma_table_info('prefs')", &columns)) return FailDb(reason);
            if (columns != std::set<std::string>{"ivalue", "key", "kind", "svalue"})
                return Fail(SQLITE_CORRUPT, "table prefs has unexpected columns", reason);
            if (!Load()) return FailDb(reason);
        }

        std::string mode;
        if (!QueryText("PRAGMA journal_mode=WAL", &mode)) return FailDb(reason);
        if (mode != "wal")
            Log::Warning("preferences file " + file.string() + ": WAL journal not available (mode " + mode +
                         "), using it as is");
        if (!Exec("PRAGMA synchronous=NORMAL")) return FailDb(reason);
        if (type.empty() && (!Exec(kCreateTable) || !Exec("PRAGMA user_version = 1"))) return FailDb(reason);

        if (!Prepare("INSERT INTO prefs(key, ivalue, svalue, kind) VALUES(?1, ?2, NULL, 0)"
                     " ON CONFLICT(key) DO UPDATE SET ivalue = excluded.ivalue, svalue = NULL, kind = 0",
                     &setInt) ||
            !Prepare("INSERT INTO prefs(key, ivalue, svalue, kind) VALUES(?1, NULL, ?2, 1)"
                     " ON CONFLICT(key) DO UPDATE SET ivalue = NULL, svalue = excluded.svalue, kind = 1",
                     &setText) ||
            !Prepare("DELETE FROM prefs WHERE key = ?1", &deleteKey) || !Prepare("DELETE FROM prefs", &deleteAll) ||
            !Prepare("BEGIN IMMEDIATE", &begin) || !Prepare("COMMIT", &commit) || !Prepare("ROLLBACK", &rollback))
            return FailDb(reason);
        return OpenResult::Ok;
    }

    bool Load() {
        sqlite3_stmt* stmt = nullptr;
        if (!Prepare("SELECT key, kind, ivalue, svalue FROM prefs", &stmt, 0)) return false;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string_view key = ColumnText(stmt, 0);
            int kind = sqlite3_column_int(stmt, 1);
            if (kind == kKindInt) {
                int64_t v = std::clamp<int64_t>(sqlite3_column_int64(stmt, 2), INT_MIN, INT_MAX);
                values.SetInt(key, static_cast<int>(v));
            } else if (kind == kKindText) {
                values.SetString(key, ColumnText(stmt, 3));
            } else {
                Log::Warning("preferences file " + file.string() + ": key \"" + std::string(key) +
                             "\" has unknown kind " + std::to_string(kind) + ", ignored");
            }
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

    bool Prepare(const char* sql, sqlite3_stmt** out, unsigned flags = SQLITE_PREPARE_PERSISTENT) {
        return sqlite3_prepare_v3(db, sql, -1, flags, out, nullptr) == SQLITE_OK;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // First column of the first row; empty when there is no row.
    bool QueryText(const char* sql, std::string* out) {
        sqlite3_stmt* stmt = nullptr;
        if (!Prepare(sql, &stmt, 0)) return false;
        int rc = sqlite3_step(stmt);
        out->clear();
        if (rc == SQLITE_ROW) out->assign(ColumnText(stmt, 0));
        // Drain the rest so errors further down (quick_check) are seen too.
        while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

    bool QueryColumn(const char* sql, std::set<std::string>* out) {
        sqlite3_stmt* stmt = nullptr;
        if (!Prepare(sql, &stmt, 0)) return false;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) out->emplace(ColumnText(stmt, 0));
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

    bool Run(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) lastError = sqlite3_errmsg(db);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }

    bool WriteInt(std::string_view key, int value) {
        BindText(setInt, 1, key);
        sqlite3_bind_int(setInt, 2, value);
        return Run(setInt);
    }

    bool WriteText(std::string_view key, std::string_view value) {
        BindText(setText, 1, key);
        BindText(setText, 2, value);
        return Run(setText);
    }

    void RollbackIfOpen() {
        if (sqlite3_get_autocommit(db) == 0) Run(rollback);
    }

    void ReportFailure(std::string_view what) {
        if (failing) return;
        failing = true;
        Log::Error("preferences: cannot " + std::string(what) + " in " + file.string() + ": " + lastError +
                   "; keeping the values in memory and retrying on the next write");
    }

    // One write at batch depth `depth`: write() runs the statement.
    template <class F>
    void Persist(int depth, std::string_view what, F&& write) {
        if (failing) {
            if (depth == 0) Resync();
            return;
        }
        if (write()) return;
        ReportFailure(what);
        if (depth == 0) RollbackIfOpen();
    }

    // Rewrites the whole table from memory in one transaction.
    bool Resync() {
        RollbackIfOpen();
        if (!Run(begin)) return false;
        bool ok = Run(deleteAll);
        values.ForEach([&](std::string_view key, const PrefValue& v) {
            if (ok) ok = v.kind == PrefValue::Kind::Int ? WriteInt(key, v.intValue) : WriteText(key, v.text);
        });
        if (!ok || !Run(commit)) {
            RollbackIfOpen();
            return false;
        }
        failing = false;
        Log::Warning("preferences: saved again to " + file.string() + " after an earlier failure");
        return true;
    }

    void BeginTransaction() {
        if (failing) return;  // the commit rewrites everything
        if (!Run(begin)) ReportFailure("start a batch");
    }

    void CommitTransaction() {
        if (!failing && Run(commit)) return;
        ReportFailure("commit a batch");
        RollbackIfOpen();
        Resync();
    }
};

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::filesystem::path& dataDir, std::string* error,
                                                       MemoryPrefStore* readable) {
    auto refuse = [&](std::string message) -> std::unique_ptr<SqlitePrefStore> {
        if (error != nullptr) *error = std::move(message);
        return nullptr;
    };
    if (dataDir.empty()) return refuse("no data folder given");
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return refuse("cannot create data folder " + dataDir.string() + ": " + ec.message());

    auto impl = std::make_unique<Impl>();
    impl->file = dataDir / kFileName;

    std::string message;
    switch (impl->lock.Acquire(dataDir / kLockName, &message)) {
        case DataFolderLock::Result::Locked:
            break;
        case DataFolderLock::Result::HeldElsewhere:
            return refuse("another Steelwind Arena is already running with data folder " + dataDir.string());
        case DataFolderLock::Result::Failed:
            return refuse(message);
    }

    const fs::path& file = impl->file;
    const fs::path keep = KeepName(file);
    fs::remove(keep, ec);  // left by a game killed while opening
    if (!Exists(file) && (Exists(WithSuffix(file, "-wal")) || Exists(WithSuffix(file, "-journal")))) {
        fs::path target = BrokenName(file);
        if (!MoveSidecars(file, target, &message)) return refuse(message);
        Log::Warning("preferences: journal files without their database " + file.string() + " moved to " +
                     target.string() + "-*");
    }

    if (Exists(WithSuffix(file, "-wal"))) fs::create_hard_link(WithSuffix(file, "-wal"), keep, ec);

    std::string reason;
    Impl::OpenResult result = impl->OpenFile(&reason);
    if (result == Impl::OpenResult::Unreadable) {
        fs::path target = BrokenName(file);
        fs::rename(file, target, ec);
        if (ec)
            return refuse("preferences file " + file.string() + " cannot be read (" + reason +
                          ") and cannot be moved aside: " + ec.message());
        if (!MoveSidecars(file, target, &message)) return refuse(message);
        Log::Error("preferences file " + file.string() + " cannot be read (" + reason + "); moved it to " +
                   target.string() + " and starting from defaults");
        result = impl->OpenFile(&reason);
    }
    fs::remove(keep, ec);
    if (result != Impl::OpenResult::Ok) {
        // The file is fine but cannot be used now: it stays where it is, and
        // whatever could be read from it serves this session in memory.
        if (readable != nullptr)
            impl->values.ForEach([&](std::string_view key, const PrefValue& v) {
                if (v.kind == PrefValue::Kind::Int)
                    readable->SetInt(key, v.intValue);
                else
                    readable->SetString(key, v.text);
            });
        return refuse("cannot open preferences file " + file.string() + ": " + reason);
    }
    return std::unique_ptr<SqlitePrefStore>(new SqlitePrefStore(std::move(impl)));
}

SqlitePrefStore::SqlitePrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqlitePrefStore::~SqlitePrefStore() {
    if (BatchDepth() > 0) {
        Log::Warning("preferences: store closed inside an open batch; committing it");
        impl_->CommitTransaction();
    } else if (impl_->failing) {
        impl_->Resync();
    }
    if (impl_->failing)
        Log::Error("preferences: could not save to " + impl_->file.string() +
                   "; changes since the first failed write are lost");
}

const std::filesystem::path& SqlitePrefStore::File() const { return impl_->file; }

int SqlitePrefStore::DoGetInt(std::string_view key, int def) const { return impl_->values.GetInt(key, def); }

std::string SqlitePrefStore::DoGetString(std::string_view key, std::string_view def) const {
    return impl_->values.GetString(key, def);
}

bool SqlitePrefStore::DoHasKey(std::string_view key) const { return impl_->values.HasKey(key); }

void SqlitePrefStore::DoSetInt(std::string_view key, int value) {
    impl_->values.SetInt(key, value);
    impl_->Persist(BatchDepth(), "save a preference", [&] { return impl_->WriteInt(key, value); });
}

void SqlitePrefStore::DoSetString(std::string_view key, std::string_view value) {
    impl_->values.SetString(key, value);
    impl_->Persist(BatchDepth(), "save a preference", [&] { return impl_->WriteText(key, value); });
}

void SqlitePrefStore::DoDeleteKey(std::string_view key) {
    impl_->values.DeleteKey(key);
    impl_->Persist(BatchDepth(), "delete a preference", [&] {
        BindText(impl_->deleteKey, 1, key);
        return impl_->Run(impl_->deleteKey);
    });
}

void SqlitePrefStore::DoDeleteAll() {
    impl_->values.DeleteAll();
    impl_->Persist(BatchDepth(), "delete all preferences", [&] { return impl_->Run(impl_->deleteAll); });
}

void SqlitePrefStore::OnBatchBegin() { impl_->BeginTransaction(); }

void SqlitePrefStore::OnBatchCommit() { impl_->CommitTransaction(); }

}  // namespace sw
