#include "collection/retrieval.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <cctype>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "base/paths.h"
#include "collection/titles.h"
#include "common/files.h"
#include "common/outside_text.h"
#include "common/utf8.h"
#include "history/database.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr std::array<std::string_view, 6> BROWSER_PROCESSES = {"chrome.exe", "msedge.exe", "firefox.exe",
                                                               "brave.exe",  "opera.exe",  "vivaldi.exe"};
constexpr std::array<std::string_view, 6> DOCUMENT_FOLDERS = {"OneDrive", "Documents", "Documenten",
                                                              "Desktop",  "Bureaublad", "Downloads"};
constexpr std::array<std::string_view, 3> TEMPORARY_PLACES = {"inetcache", "content.outlook",
                                                              "temporary internet files"};
constexpr std::array<std::string_view, 4> HISTORY_PLACES = {
    "Google\\Chrome\\User Data", "Microsoft\\Edge\\User Data", "BraveSoftware\\Brave-Browser\\User Data",
    "Vivaldi\\User Data"};
constexpr const char* OFFICE_CACHE = "Microsoft\\Office\\16.0\\OfficeFileCache";
constexpr std::string_view CACHE_METADATA_SUFFIX = ".c4";
constexpr std::array<std::string_view, 3> OFFICE_APPS = {"Word", "Excel", "PowerPoint"};
// Cloud documents Office opens for editing through its own schemes: only the
// types that cannot carry macros (the legacy binary formats and templates can).
struct OfficeScheme {
  std::string_view scheme;
  std::array<std::string_view, 4> extensions;
};
constexpr std::array<OfficeScheme, 3> OFFICE_SCHEMES = {{
    {"ms-word", {"docx", "dotx", "rtf", "odt"}},
    {"ms-excel", {"xlsx", "csv", "ods"}},
    {"ms-powerpoint", {"pptx", "odp"}},
}};
// Types Windows runs rather than opens, besides those PATHEXT names.
constexpr std::array<std::string_view, 11> RUNNABLE_TYPES = {".lnk", ".url", ".scr", ".hta", ".msi", ".ps1",
                                                             ".vbs", ".js",  ".jse", ".wsf", ".cpl"};
// Titles asked for in one query of a browser's history (SQLite allows 32766
// parameters, older builds 999).
constexpr size_t TITLES_PER_QUERY = 500;
constexpr const char* DEFAULT_PATHEXT = ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";

const char* PROBE_SCRIPT =
    "$ErrorActionPreference='Stop'; try { $null = New-Object -ComObject Outlook.Application; "
    "Write-Output 'REACHED' } catch { Write-Output 'REFUSED' }";

// Subjects come only through ROOM_EMAIL_SUBJECTS, one a line; empty lines are not
// searched for but keep their position.
const char* FIND_MESSAGES = R"PS($ErrorActionPreference = 'Stop'
$subjects = @($env:ROOM_EMAIL_SUBJECTS -split [char]10)
$wanted = New-Object System.Collections.ArrayList
for ($i = 0; $i -lt $subjects.Count; $i++) { if ($subjects[$i] -ne '') { [void]$wanted.Add($i) } }
$outlook = New-Object -ComObject Outlook.Application
$session = $outlook.GetNamespace('MAPI')
function Search-Folder($folder, $depth) {
  if ($wanted.Count -eq 0 -or $depth -gt 4) { return }
  if ($folder.DefaultItemType -eq 0) {
    foreach ($i in @($wanted)) {
      try {
        $filter = "[Subject] = '" + $subjects[$i].Replace("'", "''") + "'"
        $hit = $folder.Items.Restrict($filter).GetFirst()
        if ($hit -ne $null) {
          Write-Output ('FOUND ' + $i + ' ' + $hit.EntryID + ' ' + $folder.StoreID)
          $wanted.Remove($i)
        }
      } catch { }
    }
  }
  foreach ($sub in $folder.Folders) { try { Search-Folder $sub ($depth + 1) } catch { } }
}
foreach ($store in $session.Stores) { try { Search-Folder $store.GetRootFolder() 0 } catch { } })PS";

const char* SHOW_MESSAGE =
    "$ErrorActionPreference='Stop'; $outlook = New-Object -ComObject Outlook.Application; "
    "$session = $outlook.GetNamespace('MAPI'); "
    "$session.GetItemFromID($env:ROOM_EMAIL_ENTRY, $env:ROOM_EMAIL_STORE).Display(); Write-Output 'SHOWN'";

// Why an address is not to be opened; empty when it may be (with the opening below).
std::string refusal_of(const std::string& address);

struct RetrievalState {
  std::mutex probe_lock;
  std::optional<bool> outlook_reachable;
  // PowerShell's first start of a run loads it from disk: that probe gets longer.
  bool probed = false;
};
RetrievalState& state() {
  static RetrievalState s;
  return s;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

bool starts_with_any_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

bool is_web_address(std::string_view address) {
  return starts_with_any_case(address, "http://") || starts_with_any_case(address, "https://");
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, written C2 80 to C2 9F).
bool is_hex_run(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %20 and the like decoded; what does not decode as UTF-8 is mended.
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(char(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return utf8::valid(out);
}

std::string last_part(std::string_view path, std::string_view separators) {
  size_t cut = path.find_last_of(separators);
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool is_temporary_copy(const std::string& path) {
  std::string low = utf8::lower(path);
  return std::any_of(TEMPORARY_PLACES.begin(), TEMPORARY_PLACES.end(),
                     [&](std::string_view place) { return low.find(place) != std::string::npos; });
}

std::string local_app_data() {
  auto v = env_var("LOCALAPPDATA");
  return v ? *v : std::string();
}

// "?, ?, ?" for n ids.
std::string placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

struct TitleRow {
  std::string title, process;
  std::optional<double> seconds;
  int64_t latest_session = 0;
};

std::vector<TitleRow> title_rows(Database& db, const std::vector<int64_t>& ids, bool with_latest) {
  std::string sql = std::string("SELECT window_title, process_name, SUM(seconds)") +
                    (with_latest ? ", MAX(session_id)" : "") +
                    " FROM usage_intervals WHERE session_id IN (" + placeholders(ids.size()) +
                    ") AND window_title IS NOT NULL AND window_title != '' GROUP BY process_name, window_title";
  Statement q = db.prepare(sql);
  for (size_t i = 0; i < ids.size(); ++i) q.bind(int(i + 1), ids[i]);
  std::vector<TitleRow> rows;
  while (q.step()) {
    TitleRow r{q.text(0), q.is_null(1) ? std::string() : q.text(1), std::nullopt, 0};
    if (!q.is_null(2)) r.seconds = q.real(2);
    if (with_latest && !q.is_null(3)) r.latest_session = q.int64(3);
    rows.push_back(std::move(r));
  }
  return rows;
}

// Adds up seconds per name compared without case, keeping the first spelling and
// process met; most seconds first, ties in the order first met.
class Tally {
 public:
  void add(const std::string& name, const std::string& process, double seconds) {
    std::string key = utf8::lower(name);
    auto [it, fresh] = index_.try_emplace(key, items_.size());
    if (fresh)
      items_.push_back({name, process, seconds});
    else
      items_[it->second].seconds += seconds;
  }
  std::vector<FoundItem> ordered() && {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const FoundItem& a, const FoundItem& b) { return a.seconds > b.seconds; });
    return std::move(items_);
  }

 private:
  std::vector<FoundItem> items_;
  std::unordered_map<std::string, size_t> index_;
};

template <class Reader>
std::vector<FoundItem> substantial(const std::string& database_path, const std::vector<int64_t>& ids, Reader name_of,
                                   bool browsers_only) {
  if (ids.empty()) return {};
  Database db = Database::read_only(database_path);
  Tally tally;
  for (const TitleRow& r : title_rows(db, ids, false)) {
    if (!r.seconds || *r.seconds < SUBSTANTIAL_SECONDS) continue;
    std::string process = utf8::lower(r.process);
    if (browsers_only && !is_browser(process)) continue;
    if (auto name = name_of(r.title)) tally.add(*name, r.process, *r.seconds);
  }
  return std::move(tally).ordered();
}

// A file's copy in the temporary folder, deleted when it goes.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(const std::string& source) {
    std::error_code ec;
    std::string folder = path_text(std::filesystem::temp_directory_path(ec));
    if (ec || folder.empty()) return;
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}()};
    uint64_t unique = 0;
    {
      std::lock_guard<std::mutex> g(lock);
      unique = generator();
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(unique));
    std::string name = std::string("room-history-") + hex + ".db";
    path_ = join_path(folder, name);
    copied_ = copy_file_with_times(source, path_, nullptr);
    // The write-ahead log holds the visits not yet written into the file itself.
    if (copied_ && file_exists(source + "-wal")) copy_file_with_times(source + "-wal", path_ + "-wal", nullptr);
  }
  ~TemporaryCopy() {
    if (path_.empty()) return;
    remove_file(path_);
    for (const char* side : {"-journal", "-wal", "-shm"}) remove_file(path_ + side);
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  bool copied() const { return copied_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool copied_ = false;
};

// Every "History" file one folder below each browser's profile folder.
std::vector<std::string> history_files() {
  std::vector<std::string> files;
  const std::string base = local_app_data();
  if (base.empty()) return files;
  for (std::string_view place : HISTORY_PLACES) {
    std::string folder = join_path(base, std::string(place));
    auto profiles = folder_entry_names(folder);
    if (!profiles) continue;
    for (const std::string& profile : *profiles) {
      std::string file = join_path(join_path(folder, profile), "History");
      if (file_exists(file)) files.push_back(file);
    }
  }
  return files;
}

// Walks folder and its subfolders (not those whose names begin with a full stop):
// a folder's files by name, then its subfolders by name.
template <class Visit>
void walk_documents(const std::filesystem::path& folder, Visit& visit, int depth = 0) {
  if (depth > 64) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
  if (ec) return;
  std::vector<std::filesystem::path> files, folders;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& entry = *it;
    std::error_code kind_error;
    if (entry.is_symlink(kind_error)) {
      if (entry.is_regular_file(kind_error)) files.push_back(entry.path());
      continue;  // links to folders are not followed
    }
    if (entry.is_directory(kind_error))
      folders.push_back(entry.path());
    else if (entry.is_regular_file(kind_error))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const auto& f : files) visit(f);
  for (const auto& f : folders) {
    std::string name = path_text(f.filename());
    if (!name.empty() && name[0] == '.') continue;
    walk_documents(f, visit, depth + 1);
  }
}

// A source of documents: lower-cased file name -> path or address.
using Source = std::unordered_map<std::string, std::string>;

Source document_folders(const std::set<std::string>& wanted) {
  Source found;
  const std::string home = home_folder();
  if (home.empty()) return found;
  auto visit = [&](const std::filesystem::path& p) {
    std::string key = utf8::lower(path_text(p.filename()));
    if (wanted.count(key)) found.try_emplace(key, path_text(p));
  };
  for (std::string_view name : DOCUMENT_FOLDERS) {
    std::string folder = join_path(home, std::string(name));
    if (folder_exists(folder)) walk_documents(to_path(folder), visit);
  }
  return found;
}

Source office_recent_files() {
  Source found;
  for (std::string_view app : OFFICE_APPS) {
    RegistryKey mru = open_registry_key(RegistryHive::CURRENT_USER,
                                        "Software\\Microsoft\\Office\\16.0\\" + std::string(app) + "\\User MRU");
    if (!mru) continue;
    for (uint32_t i = 0;; ++i) {
      auto identity = registry_subkey_name(mru, i);
      if (!identity) break;
      RegistryKey files = open_registry_key(open_registry_key(mru, *identity), "File MRU");
      if (!files) continue;
      for (uint32_t v = 0;; ++v) {
        auto value = registry_value_name(files, v);
        if (!value) break;
        auto data = registry_text(files, *value);
        if (!data) continue;
        size_t star = data->rfind('*');
        const std::string raw = star == std::string::npos ? *data : data->substr(star + 1);
        std::string path = percent_decoded(raw);
        if (path.empty() || path.back() == '\\') continue;
        // A web address keeps its escapes: decoded, "%20" would be a blank no
        // address may hold. Its name is read decoded. What may not be opened is not
        // recorded, so that a later entry of the same name can be.
        const std::string place = is_web_address(raw) ? raw : path;
        if (!refusal_of(place).empty()) continue;
        found.try_emplace(utf8::lower(last_part(path, "\\/")), place);
      }
    }
  }
  return found;
}

bool address_character(char32_t c) {
  return !utf8::is_space(c) && c != '<' && c != '>' && c != '|' && c != 0 && c != '"' && c != '\'';
}

// Every web address of a document in the text: "http(s)://", 5 to 300 address
// characters, as few as possible, then a full stop and a document extension (the
// longest that fits, so ".docx" is not cut to ".doc").
void find_document_addresses(std::u32string_view text, const std::function<void(std::string)>& found) {
  size_t i = 0;
  while (i + 7 < text.size()) {
    size_t at = text.find(U"://", i);
    if (at == std::u32string_view::npos) return;
    size_t start = std::string_view::npos;
    auto scheme_is = [&](size_t from, std::u32string_view scheme) {
      if (from > at || at - from != scheme.size()) return false;
      for (size_t k = 0; k < scheme.size(); ++k)
        if ((text[from + k] | 0x20) != scheme[k]) return false;
      return true;
    };
    if (at >= 5 && scheme_is(at - 5, U"https"))
      start = at - 5;
    else if (at >= 4 && scheme_is(at - 4, U"http"))
      start = at - 4;
    i = at + 3;
    if (start == std::string_view::npos) continue;
    size_t body = at + 3;
    size_t end = 0;
    for (size_t n = 0; n <= 300 && body + n < text.size(); ++n) {
      char32_t c = text[body + n];
      if (n >= 5 && c == '.') {
        size_t best = 0;
        for (std::string_view ext : DOCUMENT_EXTENSIONS) {
          if (ext.size() <= best || body + n + 1 + ext.size() > text.size()) continue;
          bool same = true;
          for (size_t k = 0; k < ext.size() && same; ++k)
            same = char32_t(text[body + n + 1 + k] | 0x20) == char32_t(ext[k]) && text[body + n + 1 + k] < 0x80;
          if (same) best = ext.size();
        }
        if (best) {
          end = body + n + 1 + best;
          break;
        }
      }
      if (!address_character(c)) break;
    }
    if (!end) continue;
    found(utf8::encode(text.substr(start, end - start)));
    i = end;
  }
}

std::u32string utf16le_decoded(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = char32_t(uint8_t(bytes[i])) | char32_t(uint8_t(bytes[i + 1])) << 8;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = char32_t(uint8_t(bytes[i + 2])) | char32_t(uint8_t(bytes[i + 3])) << 8;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
      }
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // what does not decode is dropped
    out.push_back(unit);
  }
  return out;
}

std::u32string utf8_decoded_dropping(std::string_view bytes) {
  std::u32string out = utf8::decode(bytes);
  std::erase(out, utf8::REPLACEMENT);
  return out;
}

bool has_capitals(const std::string& text) { return utf8::lower(text) != text; }

Source office_document_cache() {
  Source found;
  const std::string base = local_app_data();
  if (base.empty()) return found;
  for (const std::string& file : files_under(join_path(base, OFFICE_CACHE), CACHE_METADATA_SUFFIX)) {
    auto bytes = read_file(file);
    if (!bytes) continue;
    auto remember = [&](std::string address) {
      std::string name = percent_decoded(last_part(address, "/"));
      std::string key = utf8::lower(name);
      auto it = found.find(key);
      if (it == found.end()) {
        found.emplace(key, std::move(address));
      } else {
        std::string kept_name = percent_decoded(last_part(it->second, "/"));
        if (!has_capitals(kept_name) && has_capitals(name)) it->second = std::move(address);
      }
    };
    find_document_addresses(utf8_decoded_dropping(*bytes), remember);
    find_document_addresses(utf16le_decoded(*bytes), remember);
  }
  return found;
}

// What the script printed to its standard output, trimmed: its warnings and errors
// (standard error) are never part of the answer.
std::string ask_powershell(const std::string& script, int seconds,
                           const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  std::optional<std::string> out =
      run_hidden_process(system_program(POWERSHELL),
                         {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", script}, extra,
                         seconds * 1000);
  return out ? utf8::trim(utf8::valid(*out)) : std::string();
}

}  // namespace

bool is_browser(const std::string& process_name) {
  return std::find(BROWSER_PROCESSES.begin(), BROWSER_PROCESSES.end(), process_name) != BROWSER_PROCESSES.end();
}

// ---- the history database -------------------------------------------------------------

std::vector<FoundItem> recorded_pages(const std::string& database_path, const std::vector<int64_t>& session_ids) {
  return substantial(database_path, session_ids, page_from_title, true);
}

std::vector<FoundItem> recorded_documents(const std::string& database_path, const std::vector<int64_t>& session_ids) {
  return substantial(database_path, session_ids, document_from_title, false);
}

std::vector<FoundItem> recorded_emails(const std::string& database_path, const std::vector<int64_t>& session_ids) {
  if (session_ids.empty()) return {};
  Database db = Database::read_only(database_path);
  std::vector<TitleRow> rows = title_rows(db, session_ids, true);
  std::set<std::pair<int64_t, std::string>> open_at_end;
  if (db.table_exists("open_at_end")) {
    Statement q = db.prepare("SELECT session_id, window_title FROM open_at_end WHERE session_id IN (" +
                             placeholders(session_ids.size()) + ")");
    for (size_t i = 0; i < session_ids.size(); ++i) q.bind(int(i + 1), session_ids[i]);
    while (q.step())
      if (!q.is_null(0) && !q.is_null(1)) open_at_end.emplace(q.int64(0), q.text(1));
  }
  Tally tally;
  for (const TitleRow& r : rows) {
    if (!open_at_end.count({r.latest_session, r.title})) continue;
    if (!r.seconds || *r.seconds < EMAIL_SECONDS) continue;
    if (auto subject = subject_from_title(r.title)) tally.add(*subject, r.process, *r.seconds);
  }
  return std::move(tally).ordered();
}

// ---- where things are now -----------------------------------------------------------------

Locations locate_pages(const std::vector<std::string>& titles) {
  Locations out;
  if (titles.empty()) return out;
  std::vector<std::string> wanted;
  for (const std::string& title : titles) wanted.push_back(utf8::lower(utf8::trim(title)));
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // Only the wanted titles are asked for, compared as they are kept: trimmed and in
  // lower case (SQLite's own functions know only ASCII).
  std::unordered_map<std::string, std::string> url_by_title;
  for (const std::string& file : history_files()) {
    TemporaryCopy copy(file);
    if (!copy.copied()) continue;
    try {
      Database db = Database::read_only(copy.path(), 0);
      db.define_function("title_key", [](std::string_view title) { return utf8::lower(utf8::trim(title)); });
      for (size_t from = 0; from < wanted.size(); from += TITLES_PER_QUERY) {
        const size_t count = std::min(TITLES_PER_QUERY, wanted.size() - from);
        Statement q = db.prepare("SELECT title, url FROM urls WHERE title IS NOT NULL AND title != '' AND "
                                 "title_key(title) IN (" + placeholders(count) + ") ORDER BY last_visit_time ASC");
        for (size_t i = 0; i < count; ++i) q.bind(int(i + 1), wanted[from + i]);
        while (q.step()) {
          if (q.is_null(1)) continue;
          url_by_title[utf8::lower(utf8::trim(q.text_view(0)))] = q.text(1);
        }
      }
    } catch (const DatabaseError&) {
      // a locked or damaged history file gives nothing
    }
  }
  for (const std::string& title : titles) {
    auto it = url_by_title.find(utf8::lower(utf8::trim(title)));
    if (it != url_by_title.end() && is_web_address(it->second)) out[title] = it->second;
  }
  return out;
}

Locations locate(const std::vector<std::string>& names) {
  Locations out;
  if (names.empty()) return out;
  std::set<std::string> wanted;
  for (const std::string& n : names) wanted.insert(utf8::lower(n));
  const std::array<Source, 3> sources = {document_folders(wanted), office_recent_files(), office_document_cache()};
  for (const std::string& name : names) {
    const std::string key = utf8::lower(name);
    for (const Source& source : sources) {
      auto hit = source.find(key);
      if (hit == source.end() || is_temporary_copy(hit->second)) continue;
      // What may not be opened is passed over before the disk is asked: asking
      // whether \\host\share\x.docx exists would already reach out to that host.
      if (!refusal_of(hit->second).empty()) continue;
      if (starts_with_any_case(hit->second, "http") || file_exists(hit->second)) {
        out[name] = hit->second;
        break;
      }
    }
  }
  return out;
}

// ---- Outlook --------------------------------------------------------------------------------

bool outlook_reachable() {
  RetrievalState& s = state();
  std::lock_guard<std::mutex> g(s.probe_lock);
  if (!s.outlook_reachable) {
    const int seconds = s.probed ? OUTLOOK_PROBE_SECONDS : OUTLOOK_PROBE_COLD_SECONDS;
    s.probed = true;
    s.outlook_reachable = ask_powershell(PROBE_SCRIPT, seconds) == "REACHED";
  }
  return *s.outlook_reachable;
}

void ask_outlook_again_if_it_was_away() {
  RetrievalState& s = state();
  std::lock_guard<std::mutex> g(s.probe_lock);
  if (s.outlook_reachable == false) s.outlook_reachable.reset();
}

Locations locate_emails(const std::vector<std::string>& subjects) {
  Locations out;
  if (subjects.empty() || !outlook_reachable()) return out;
  // A subject that could not be a message's (a line break, a NUL) is not searched
  // for; its line stays empty so that the positions still match.
  std::string joined;
  for (size_t i = 0; i < subjects.size(); ++i) {
    if (i) joined += '\n';
    if (!has_control_character(subjects[i])) joined += subjects[i];
  }
  std::string answer = ask_powershell(FIND_MESSAGES, EMAIL_FIND_SECONDS, {{"ROOM_EMAIL_SUBJECTS", joined}});
  size_t start = 0;
  while (start < answer.size()) {
    size_t end = answer.find('\n', start);
    if (end == std::string::npos) end = answer.size();
    std::vector<std::string> parts = utf8::split(std::string_view(answer).substr(start, end - start));
    start = end + 1;
    if (parts.size() != 4 || parts[0] != "FOUND" || parts[1].size() > 9 ||
        !std::all_of(parts[1].begin(), parts[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    size_t position = std::stoul(parts[1]);
    // Only what was asked for: a position left empty was not searched.
    if (position >= subjects.size() || subjects[position].empty() || has_control_character(subjects[position]) ||
        !is_hex_run(parts[2]) || !is_hex_run(parts[3]))
      continue;
    out[subjects[position]] = EMAIL_ADDRESS_PREFIX + parts[2] + "|" + parts[3];
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> email_ids(const std::string& address) {
  std::string_view prefix = EMAIL_ADDRESS_PREFIX;
  if (!address.starts_with(prefix)) return std::nullopt;
  std::string_view rest = std::string_view(address).substr(prefix.size());
  size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  std::string entry(rest.substr(0, bar)), store(rest.substr(bar + 1));
  if (!is_hex_run(entry) || !is_hex_run(store)) return std::nullopt;
  return std::pair{entry, store};
}

bool show_message(const std::string& address) {
  auto ids = email_ids(address);
  if (!ids) return false;
  return ask_powershell(SHOW_MESSAGE, OUTLOOK_OPEN_SECONDS,
                        {{"ROOM_EMAIL_ENTRY", ids->first}, {"ROOM_EMAIL_STORE", ids->second}}) == "SHOWN";
}

// ---- opening ----------------------------------------------------------------------------------

namespace {

// Why a local path is not to be opened; empty when it may be. A local document is
// "X:\..." with backslashes only; nothing that Windows would read otherwise (streams,
// network and device paths, names it trims) and nothing it would run.
std::string refusal_of_file(const std::string& path) {
  if (path.starts_with("\\\\") || path.starts_with("//") || path.starts_with("\\/") || path.starts_with("/\\"))
    return "a network path";
  const bool drive =
      path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
  if (!drive && !host_absolute_path(path)) return "not a local file";
  if (path.find_first_of("\"<>|?*", 2) != std::string::npos) return "not a local file";
  // Only the drive's colon: no streams, no other schemes.
  if (path.find(':', drive ? 2 : 0) != std::string::npos) return "not a local file";
  // Windows drops a name's trailing dots and blanks: what opens would not be what was
  // checked. And "/" is no separator in a drive's path.
  for (size_t from = 3; drive && from <= path.size();) {
    size_t end = std::min(path.find('\\', from), path.size());
    if (end == from || path[end - 1] == '.' || path[end - 1] == ' ') return "not a local file";
    from = end + 1;
  }
  if (drive && path.find('/') != std::string::npos) return "not a local file";
  std::string ext = ascii_lower(last_part(last_part(path, "\\/"), "."));
  std::string dotted = "." + ext;
  if (std::find(RUNNABLE_TYPES.begin(), RUNNABLE_TYPES.end(), dotted) != RUNNABLE_TYPES.end())
    return "a type Windows runs";
  auto pathext = env_var("PATHEXT");
  std::string runnable = ascii_lower(pathext && !pathext->empty() ? *pathext : DEFAULT_PATHEXT);
  size_t from = 0;
  while (from <= runnable.size()) {
    size_t semi = runnable.find(';', from);
    if (semi == std::string::npos) semi = runnable.size();
    if (runnable.substr(from, semi - from) == dotted) return "a type Windows runs";
    from = semi + 1;
  }
  if (document_extension(path).empty()) return "not a document";
  return {};
}

// A browser's address has no white space and no quote (control characters are
// refused for every address).
bool clean_web_address(std::string_view address) {
  for (char32_t c : utf8::decode(address))
    if (utf8::is_space(c) || c == '"') return false;
  return true;
}

// The Office scheme that opens a cloud document for editing; empty for any other
// address, which opens as a plain web page.
std::string_view office_scheme_of(std::string_view address) {
  if (!starts_with_any_case(address, "https://")) return {};
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  std::string_view file = path.substr(std::min(path.size(), path.rfind('/') + 1));
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string ext = ascii_lower(file.substr(dot + 1));
  for (const OfficeScheme& office : OFFICE_SCHEMES)
    for (std::string_view known : office.extensions)
      if (!known.empty() && known == ext) return office.scheme;
  return {};
}

std::string refusal_of(const std::string& address) {
  if (address.empty()) return "empty";
  if (address.size() > LONGEST_ADDRESS) return "too long";
  if (has_control_character(address) || !utf8::is_valid(address)) return "holds control characters";
  if (!is_web_address(address)) return refusal_of_file(address);
  if (!clean_web_address(address)) return "not a web address";
  // Office's scheme takes "|" between its arguments.
  if (!office_scheme_of(address).empty() && address.find('|') != std::string::npos) return "not a web address";
  return {};
}

}  // namespace

std::optional<std::string> opening_address(const std::string& address) {
  if (!refusal_of(address).empty()) return std::nullopt;
  if (!is_web_address(address)) return address;
  std::string_view scheme = office_scheme_of(address);
  if (!scheme.empty()) return std::string(scheme) + ":ofe|u|" + address;
  return address;
}

bool offerable_address(const std::string& address, std::string* why) {
  if (address.starts_with(EMAIL_ADDRESS_PREFIX)) {
    if (email_ids(address)) return true;
    if (why) *why = "not an Outlook message's address";
    return false;
  }
  std::string refusal = refusal_of(address);
  if (refusal.empty()) return true;
  if (why) *why = refusal;
  return false;
}

void reset_retrieval_state() {
  std::lock_guard<std::mutex> g(state().probe_lock);
  state().outlook_reachable.reset();
  state().probed = false;
}

}  // namespace hushden

