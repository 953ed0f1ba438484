// Host services on Windows: files written through to disk, atomic replace, digests.
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "common/localtime.h"
#include "winlayer/win32/filetime.h"
#include "winlayer/win32/lazy.h"
#include "winlayer/host_refusals.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

// Sets *error, when given, to the step's name followed by the system's text for the current
// last-error code. It always returns false, so callers can write `return fail(...)`. It must run
// before any other call that could change the last-error code.
static bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + system_error_text(GetLastError());
  return false;
}

// Creates the file, or truncates it, with no sharing. It writes every byte, flushes, then closes.
// Each failing step returns false with its own message.
bool write_file_durably(const std::string& path, std::string_view bytes, std::string* error) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(error, "cannot open " + path);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // WriteFile counts in DWORDs, so the bytes go out in pieces of at most 2^30; for example, 2.5
    // GiB is written as 1 GiB, 1 GiB and then 0.5 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    // A call that succeeds but writes nothing counts as a failure; otherwise the loop would spin
    // without ever advancing `done`.
    ok = WriteFile(h, bytes.data() + done, chunk, &written, nullptr) && written > 0;
    done += written;
  }
  if (!ok) {
    // The error text is taken before CloseHandle, which could otherwise replace the last-error
    // code that the text describes.
    fail(error, "cannot write " + path);
    CloseHandle(h);
    return false;
  }
  // The data is pushed from the system's cache to the disk before success is reported.
  if (!FlushFileBuffers(h)) {
    fail(error, "cannot flush " + path);
    CloseHandle(h);
    return false;
  }
  if (!CloseHandle(h)) return fail(error, "cannot close " + path);
  return true;
}

// A path listed in host_refusals().files_held_open is refused as if Windows had met a sharing
// violation. Otherwise one MoveFileExW replaces the target, and with write-through it returns only
// once the move is on disk.
bool replace_file_atomically(const std::string& source, const std::string& target, std::string* error) {
  const auto& held = host_refusals().files_held_open;
  if (held.count(source) || held.count(target)) {
    // Lets `fail` report the same text a real sharing violation would give.
    SetLastError(ERROR_SHARING_VIOLATION);
    return fail(error, "cannot replace " + target);
  }
  if (!MoveFileExW(widen(source).c_str(), widen(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(error, "cannot replace " + target);
  return true;
}

// FALSE lets the copy overwrite an existing target.
bool copy_file_with_times(const std::string& source, const std::string& target, std::string* error) {
  // CopyFileW keeps the last-write time; the creation time is carried over as well.
  if (!CopyFileW(widen(source).c_str(), widen(target).c_str(), FALSE)) return fail(error, "cannot copy " + source);
  // Carrying the times over is best effort: if the source's attributes cannot be read, the target
  // cannot be opened or SetFileTime fails, the copy still counts as done and true is returned.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(widen(source).c_str(), GetFileExInfoStandard, &data)) {
    HANDLE h = CreateFileW(widen(target).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      SetFileTime(h, &data.ftCreationTime, &data.ftLastAccessTime, &data.ftLastWriteTime);
      CloseHandle(h);
    }
  }
  return true;
}

// Any error other than not-found, such as access denied, gives Other rather than Missing.
EntryKind entry_kind(const std::string& path) {
  // The attributes of the entry itself: a link's own carry the reparse-point mark.
  DWORD attributes = GetFileAttributesW(widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::Missing : EntryKind::Other;
  }
  // Tested before the folder bit, so a directory that is a reparse point is reported as a Link.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  return EntryKind::File;
}

// Empty when the attributes cannot be read or the time cannot be converted to local time.
std::optional<int64_t> file_modified_local_us(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return local_us_of(data.ftLastWriteTime);
}

// BCrypt is loaded on the first digest rather than at start-up.
namespace {
// Entry points looked up in bcrypt.dll. `ready` is true only when all seven were found.
struct BCrypt {
  decltype(&BCryptOpenAlgorithmProvider) open = nullptr;
  decltype(&BCryptGetProperty) get_property = nullptr;
  decltype(&BCryptCreateHash) create_hash = nullptr;
  decltype(&BCryptHashData) hash_data = nullptr;
  decltype(&BCryptFinishHash) finish_hash = nullptr;
  decltype(&BCryptDestroyHash) destroy_hash = nullptr;
  decltype(&BCryptCloseAlgorithmProvider) close = nullptr;
  bool ready = false;
};

const BCrypt& bcrypt() {
  // A function-local static, so the lookups run once on the first call, and that first call is
  // thread-safe under C++11.
  static const BCrypt b = [] {
    const wchar_t* dll = L"bcrypt.dll";
    BCrypt b;
    b.open = lazy_function<decltype(b.open)>(dll, "BCryptOpenAlgorithmProvider");
    b.get_property = lazy_function<decltype(b.get_property)>(dll, "BCryptGetProperty");
    b.create_hash = lazy_function<decltype(b.create_hash)>(dll, "BCryptCreateHash");
    b.hash_data = lazy_function<decltype(b.hash_data)>(dll, "BCryptHashData");
    b.finish_hash = lazy_function<decltype(b.finish_hash)>(dll, "BCryptFinishHash");
    b.destroy_hash = lazy_function<decltype(b.destroy_hash)>(dll, "BCryptDestroyHash");
    b.close = lazy_function<decltype(b.close)>(dll, "BCryptCloseAlgorithmProvider");
    b.ready = b.open && b.get_property && b.create_hash && b.hash_data && b.finish_hash && b.destroy_hash && b.close;
    return b;
  }();
  return b;
}
}  // namespace

// Returns the digest as lowercase hex, or an empty string on any failure, so an empty result is
// the only sign of failure. For SHA-256 the length is 32 bytes, giving 64 characters; a byte 0xA7
// becomes "a7".
static std::string digest_hex(LPCWSTR algorithm, std::string_view bytes) {
  const BCrypt& api = bcrypt();
  if (!api.ready || host_refusals().digests_unavailable) return {};
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::string result;
  DWORD length = 0, got = 0;
  if (api.open(&alg, algorithm, nullptr, 0) != 0) return {};
  // The digest's size is asked of the provider, so the same code serves any hash algorithm.
  if (api.get_property(alg, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length, &got, 0) == 0 &&
      api.create_hash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
    std::vector<unsigned char> out(length);
    // BCryptHashData takes a non-const pointer, hence the const_cast. Sizes beyond ULONG's range
    // are cut down by the cast.
    if (api.hash_data(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()),
                      0) == 0 &&
        api.finish_hash(hash, out.data(), length, 0) == 0) {
      static const char* hex = "0123456789abcdef";
      for (unsigned char c : out) {
        result += hex[c >> 4];
        result += hex[c & 15];
      }
    }
    // Reached only when create_hash succeeded; the provider is closed on every path after it was
    // opened.
    api.destroy_hash(hash);
  }
  api.close(alg, 0);
  return result;
}

std::string sha256_hex(std::string_view bytes) { return digest_hex(BCRYPT_SHA256_ALGORITHM, bytes); }

}  // namespace hushden
