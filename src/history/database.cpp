/*
 * Wraps the SQLite C interface in owning types. Statement prepares, binds, steps and reads one
 * statement and finalizes it in its destructor. Database opens a connection and hands out
 * Statements, and Transaction brackets work in BEGIN and then COMMIT or ROLLBACK. Each failing
 * SQLite call ends in fail, which throws DatabaseError with the connection's latest message.
 * visit_rows and define_function register C callbacks that catch every exception and report it to
 * SQLite as a result error; visit_rows afterwards rethrows the caught exception itself.
 */
#include "history/database.h"

#include <sqlite3.h>

#include <exception>

namespace hushden {

namespace {

// SQLite's own description of the failure is the error's text.
[[noreturn]] void fail(sqlite3* db) { throw DatabaseError(db ? sqlite3_errmsg(db) : "out of memory"); }

}  // namespace

// The constructor throws here, so the destructor never runs for this object; a partly made handle
// is finalized before the throw instead.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    fail(db);
  }
}

// Finalizing a null handle does nothing in SQLite, so destroying a moved-from Statement does
// nothing.
Statement::~Statement() { sqlite3_finalize(stmt_); }

// The source keeps db_ but loses its handle, so only this object finalizes it.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement& Statement::bind_integer(int index, int64_t value) {
  // The integral bind template in the header lands here, with its value widened to 64 bits.
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_);
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need only live until this call
// returns; the size is passed, so the text need not end in a zero byte.
Statement& Statement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    fail(db_);
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_);
  return *this;
}

// Any code other than ROW or DONE throws; fail never returns, so nothing follows it.
bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_);
}

void Statement::run() {
  while (step()) {
  }
}

// Clearing after the reset leaves every parameter NULL, so a parameter that is not bound again is
// never left over from the previous run.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

// The text is fetched before its byte count so the count is of the text form; a NULL column gives
// a null pointer and so an empty string, which optional_text tells apart.
std::string Statement::text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string_view Statement::text_view(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

// A connection is only ever used by one thread at a time, so SQLite need not lock
// around each call.
Database::Database(const std::string& path, int busy_timeout_ms)
    : Database(path, busy_timeout_ms, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) {}

Database Database::read_only(const std::string& path, int busy_timeout_ms) {
  return Database(path, busy_timeout_ms, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

// sqlite3_open_v2 can hand back a connection even when it fails; the message is copied before the
// close frees it.
Database::Database(const std::string& path, int busy_timeout_ms, int flags) {
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(message);
  }
  // Without a busy timeout, a lock held by another connection fails at once with SQLITE_BUSY
  // instead of waiting.
  sqlite3_busy_timeout(db_, busy_timeout_ms);
}

// A statement that outlives its connection keeps the connection until it is finalized.
Database::~Database() { sqlite3_close_v2(db_); }

Database::Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }

// A temporary Statement is stepped to the end and finalized at the end of the line; a failure in
// prepare or step is thrown from here.
void Database::exec(std::string_view sql) {
  Statement(db_, sql).run();
}

Statement Database::prepare(std::string_view sql) { return Statement(db_, sql); }

// The rowid of the latest successful INSERT on this connection.
int64_t Database::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

namespace {

// Shared between visit_rows and the step callback through SQLite's user data; it lives on
// visit_rows' stack, so the function must be unregistered before visit_rows returns.
struct Visit {
  const std::function<void(std::string_view, std::optional<double>)>* visit;
  std::exception_ptr failure;
};

void visit_step(sqlite3_context* context, int, sqlite3_value** values) {
  auto* v = static_cast<Visit*>(sqlite3_user_data(context));
  // After one row's visit throws, every later row is skipped.
  if (v->failure) return;
  try {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const std::string_view view = text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(values[0])))
                                       : std::string_view();
    std::optional<double> number;
    if (sqlite3_value_type(values[1]) != SQLITE_NULL) number = sqlite3_value_double(values[1]);
    (*v->visit)(view, number);
  } catch (...) {
    // Nothing may unwind through SQLite's frames: the failure is raised afterwards.
    v->failure = std::current_exception();
    // This makes the query fail, so run throws DatabaseError, which visit_rows then replaces with
    // the stored exception.
    sqlite3_result_error(context, "visiting a row failed", -1);
  }
}

// The aggregate's own result is NULL; the rows reach the caller only through visit.
void visit_final(sqlite3_context* context) { sqlite3_result_null(context); }

}  // namespace

void Database::visit_rows(std::string_view sql,
                          const std::function<void(std::string_view, std::optional<double>)>& visit) {
  Visit v{&visit, nullptr};
  // Registered as an aggregate, with step and final callbacks and &v as user data.
  if (sqlite3_create_function_v2(db_, "visit", 2, SQLITE_UTF8, &v, nullptr, visit_step, visit_final, nullptr) !=
      SQLITE_OK)
    fail(db_);
  try {
    prepare(sql).run();
  } catch (...) {
    // Unregistering with null callbacks on both paths keeps SQLite from holding a pointer to v
    // after it goes out of scope; the visitor's own exception is preferred to SQLite's error.
    sqlite3_create_function_v2(db_, "visit", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (v.failure) std::rethrow_exception(v.failure);
    throw;
  }
  sqlite3_create_function_v2(db_, "visit", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (v.failure) std::rethrow_exception(v.failure);
}

namespace {

using TextFunction = std::function<std::string(std::string_view)>;

void text_function_call(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  if (!text) {
    sqlite3_result_null(context);
    return;
  }
  try {
    // The result is copied with SQLITE_TRANSIENT because out is destroyed when this callback
    // returns.
    const std::string out = (*static_cast<TextFunction*>(sqlite3_user_data(context)))(
        std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(values[0]))));
    sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
  } catch (...) {
    // Nothing may unwind through SQLite's frames.
    sqlite3_result_error(context, "a text function failed", -1);
  }
}

void text_function_free(void* fn) { delete static_cast<TextFunction*>(fn); }

}  // namespace

// Registered as deterministic with one argument; from here SQLite owns held, releasing it through
// text_function_free.
void Database::define_function(const std::string& name, std::function<std::string(std::string_view)> fn) {
  auto* held = new TextFunction(std::move(fn));
  // SQLite frees held with the connection, or at once when the call fails.
  if (sqlite3_create_function_v2(db_, name.c_str(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, held, text_function_call,
                                 nullptr, nullptr, text_function_free) != SQLITE_OK)
    fail(db_);
}

// The name is bound as a parameter; the function answers true when the query yields a row, that
// is, when a table of exactly that name exists.
bool Database::table_exists(const std::string& name) {
  Statement q = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q.bind(1, name);
  return q.step();
}

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN"); }

// Runs only when commit() did not succeed; a failing ROLLBACK is swallowed because a destructor
// must not throw.
Transaction::~Transaction() {
  if (!open_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (...) {
    // The connection is closed right after; SQLite rolls back then as well.
  }
}

// open_ changes only after COMMIT succeeds, so a failing COMMIT leaves the destructor to roll
// back.
void Transaction::commit() {
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace hushden
