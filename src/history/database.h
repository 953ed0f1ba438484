// A thin owner of SQLite connections and statements: every value is bound as a
// parameter, every handle is released on every path, and every failure becomes a
// DatabaseError carrying SQLite's own message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace hushden {

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Parameters count from 1.
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  Statement& bind(int index, T value) {
    return bind_integer(index, static_cast<int64_t>(value));
  }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // True while there is a row to read; false when the statement is done.
  bool step();
  // Runs to completion.
  void run();
  // Ready to run again with new parameters.
  void reset();

  int column_count() const;
  bool is_null(int column) const;
  int64_t int64(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  // The text without a copy; valid until the next step.
  std::string_view text_view(int column) const;
  std::optional<std::string> optional_text(int column) const;

 private:
  Statement& bind_integer(int index, int64_t value);
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens (creating when missing) the file at a UTF-8 path; waits up to
  // busy_timeout_ms for a lock held by another connection.
  explicit Database(const std::string& path, int busy_timeout_ms = 5000);
  // Opens an existing file for reading only (never creating or changing it).
  static Database read_only(const std::string& path, int busy_timeout_ms = 5000);
  ~Database();
  Database(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  Database& operator=(Database&&) = delete;

  // Runs one SQL statement that takes no parameters (schema, transactions, pragmas).
  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);
  int64_t last_insert_id() const;
  // Hands (text, number or null) of every row to `visit` from inside SQLite's own
  // loop, which is much quicker than stepping millions of rows out one by one. The
  // query selects the aggregate visit(text, number), for example
  // "SELECT visit(process_name, seconds) FROM usage_intervals".
  void visit_rows(std::string_view sql,
                  const std::function<void(std::string_view text, std::optional<double> number)>& visit);
  bool table_exists(const std::string& name);
  // A deterministic SQL function of one text for this connection's queries (a NULL
  // argument gives NULL). fn must not throw.
  void define_function(const std::string& name, std::function<std::string(std::string_view)> fn);

 private:
  Database(const std::string& path, int busy_timeout_ms, int flags);
  sqlite3* db_ = nullptr;
};

// One transaction: committed by commit(), rolled back when left without it.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace hushden
