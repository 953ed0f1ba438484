// Host services on a POSIX system: the native test build works on real files.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/localtime.h"
#include "winlayer/host_refusals.h"
#include "winlayer/winlayer.h"

namespace hushden {

// Puts "what: " plus the text for the current errno into error when one is given, and always
// returns false so that callers can return its result directly. It is called before close(), so
// the message describes the call that failed.
static bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// Creates or truncates the file (mode 0644, less the umask) and writes every byte. It loops
// because write() may accept fewer bytes than asked. An empty view skips the loop and still leaves
// an empty file that is synced.
bool write_file_durably(const std::string& path, std::string_view bytes, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error, "cannot open " + path);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal interrupted the write before any byte went out, so the same remaining chunk is
      // tried again.
      if (errno == EINTR) continue;
      fail(error, "cannot write " + path);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The fsync must come before close, since the descriptor is gone afterwards; a true result
  // therefore means the data was flushed as far as fsync promises.
  if (::fsync(fd) != 0) {
    fail(error, "cannot flush " + path);
    ::close(fd);
    return false;
  }
  // close() is checked as well, because it can report a write error that surfaced late.
  if (::close(fd) != 0) return fail(error, "cannot close " + path);
  return true;
}

// Exact string match against the test-controlled set, so a differently spelled path to the same
// file is not seen as held open.
static bool held_open(const std::string& path) { return host_refusals().files_held_open.count(path) > 0; }

bool replace_file_atomically(const std::string& source, const std::string& target, std::string* error) {
  // Refuses before touching the file system, and sets errno to EBUSY so that fail() words the
  // message as a busy resource.
  if (held_open(source) || held_open(target)) {
    errno = EBUSY;
    return fail(error, "cannot replace " + target);
  }
  // rename() replaces the target in one step on the same file system; across file systems it fails
  // instead of copying.
  if (::rename(source.c_str(), target.c_str()) != 0) return fail(error, "cannot replace " + target);
  return true;
}

bool copy_file_with_times(const std::string& source, const std::string& target, std::string* error) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(error, "cannot read " + source);
  // fstat on the open descriptor reads the times of the very file being copied.
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    fail(error, "cannot read " + source);
    ::close(in);
    return false;
  }
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    fail(error, "cannot write " + target);
    ::close(in);
    return false;
  }
  // Plain reads and writes, so that an empty file copies as well as any other.
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    // read() returns 0 at end of file; an empty source stops here at once, and its times are still
    // applied to the empty target.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = fail(error, "cannot read " + source);
      break;
    }
    // The inner loop covers short writes; once ok turns false it stops, and the outer loop breaks
    // after it.
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) ok = fail(error, "cannot write " + target);
      else done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // A close error is reported only when nothing failed earlier, so the first failure's message is
  // the one kept.
  if (::close(out) != 0 && ok) ok = fail(error, "cannot write " + target);
  if (!ok) return false;
  // The times are set only after the content is written and the target closed, so no later write
  // changes the copied modification time; the order is access then modification, as utimensat
  // takes them, with nanoseconds kept.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, target.c_str(), times, 0) != 0) return fail(error, "cannot set times of " + target);
  return true;
}

std::optional<int64_t> file_modified_local_us(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  struct tm local {};
  // The modification time is turned into local calendar time; the sub-second part is added as
  // microseconds, so tv_nsec 123456789 becomes 123456.
  time_t secs = st.st_mtim.tv_sec;
  if (!::localtime_r(&secs, &local)) return std::nullopt;
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return local_us_from(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000));
}

EntryKind entry_kind(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symlink reports Link and not its target's kind. ENOENT and
  // ENOTDIR mean Missing; any other error, such as EACCES, gives Other.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

static std::string digest_hex(const EVP_MD* md, std::string_view bytes) {
  // An empty string means no digest, whether the test has switched digests off or EVP_Digest
  // failed.
  if (host_refusals().digests_unavailable) return {};
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr)) return {};
  static const char* hex = "0123456789abcdef";
  std::string s;
  // Each byte becomes two lowercase hex digits, high nibble first (0x3c gives "3c"), so SHA-256
  // yields 64 characters.
  for (unsigned i = 0; i < len; ++i) {
    s += hex[out[i] >> 4];
    s += hex[out[i] & 15];
  }
  return s;
}

std::string sha256_hex(std::string_view bytes) { return digest_hex(EVP_sha256(), bytes); }

}  // namespace hushden
