#include "base/log.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "common/files.h"
#include "common/localtime.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

#ifdef _WIN32
constexpr const char* LINE_END = "\r\n";
#else
constexpr const char* LINE_END = "\n";
#endif

struct Log {
  std::mutex lock;
  std::string path;
  std::FILE* file = nullptr;
};

Log& the_log() {
  static Log l;
  return l;
}

std::string generation(const std::string& path, int n) { return path + "." + std::to_string(n); }

// Called with the lock held, before a record that would take room.log to its limit:
// moves room.log to room.log.1 (and .1 to .2, replacing the oldest) and starts a new
// file. room.log moves aside first: when Windows refuses that, or any later move
// (another program holds the file open), what moved goes back, both generations
// stay, the record goes on the end of room.log and the next record tries again.
// Nothing here logs, or it would come straight back here.
void rotate(Log& l) {
  std::fclose(l.file);
  l.file = nullptr;
  const std::string aside = l.path + ".rotating";
  if (replace_file_atomically(l.path, aside, nullptr)) {
    bool shifted = true;
    for (int i = LOG_BACKUP_COUNT - 1; shifted && i >= 1; --i)
      if (file_exists(generation(l.path, i)))
        shifted = replace_file_atomically(generation(l.path, i), generation(l.path, i + 1), nullptr);
    if (!shifted || !replace_file_atomically(aside, generation(l.path, 1), nullptr))
      replace_file_atomically(aside, l.path, nullptr);
  }
  l.file = open_file(l.path, "ab");
}

void write_record(const std::string& message, const std::string& trace) {
  std::string record = log_stamp(local_now_us()) + " " + message + LINE_END;
  if (!trace.empty()) {
    size_t start = 0;
    while (start <= trace.size()) {
      size_t end = trace.find('\n', start);
      if (end == std::string::npos) end = trace.size();
      if (end > start) record += trace.substr(start, end - start) + LINE_END;
      start = end + 1;
    }
  }
  Log& l = the_log();
  std::lock_guard<std::mutex> guard(l.lock);
  if (!l.file) {
    std::fputs(record.c_str(), stderr);
    return;
  }
  std::fseek(l.file, 0, SEEK_END);
  long long size = std::ftell(l.file);
  if (size > 0 && size + static_cast<long long>(record.size()) >= LOG_MAX_BYTES) {
    rotate(l);
    if (!l.file) {
      std::fputs(record.c_str(), stderr);
      return;
    }
  }
  std::fwrite(record.data(), 1, record.size(), l.file);
  std::fflush(l.file);
}

std::string type_name(const std::type_info& t) {
#if defined(__GNUC__)
  int status = 0;
  char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string s = status == 0 && name ? name : t.name();
  std::free(name);
  return s;
#else
  return t.name();
#endif
}

}  // namespace

bool setup_log(const std::string& path) {
  Log& l = the_log();
  std::lock_guard<std::mutex> guard(l.lock);
  if (l.file) std::fclose(l.file);
  l.path = path;
  l.file = open_file(path, "ab");
  return l.file != nullptr;
}

void close_log() {
  Log& l = the_log();
  std::lock_guard<std::mutex> guard(l.lock);
  if (l.file) std::fclose(l.file);
  l.file = nullptr;
}

void log_info(const std::string& message) { write_record(message, {}); }
void log_warning(const std::string& message) { write_record(message, {}); }
void log_error(const std::string& message, const std::string& trace) { write_record(message, trace); }

std::string describe_failure(std::exception_ptr failure) {
  if (!failure) return "Traceback: no failure recorded";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return "Traceback: " + type_name(typeid(e)) + ": " + e.what();
  } catch (...) {
    return "Traceback: a failure of unknown kind";
  }
}

void empty_the_logs() {
  Log& l = the_log();
  {
    std::lock_guard<std::mutex> guard(l.lock);
    if (l.file) {
      std::fclose(l.file);
      if (std::FILE* cut = open_file(l.path, "wb")) std::fclose(cut);
      l.file = open_file(l.path, "ab");
    }
  }
  for (int i = 1; i <= LOG_BACKUP_COUNT; ++i) {
    std::string error;
    if (!remove_file(generation(l.path, i), &error)) log_info("Could not remove an old log: " + error);
  }
}

}  // namespace hushden
