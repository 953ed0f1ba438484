// One HTTPS GET through WinHTTP, loaded on first use. Certificates are always
// checked (no security flag is ever lowered), and a redirect is followed only to
// another https address.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>

#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// The loop in https_get therefore makes at most four requests: the first and three redirects.
constexpr int MAX_REDIRECTS = 3;

// WinHTTP entry points, looked up once. complete() requires all twelve to be present.
struct Functions {
  decltype(&WinHttpOpen) open = nullptr;
  decltype(&WinHttpCrackUrl) crack = nullptr;
  decltype(&WinHttpConnect) connect = nullptr;
  decltype(&WinHttpOpenRequest) open_request = nullptr;
  decltype(&WinHttpSetTimeouts) set_timeouts = nullptr;
  decltype(&WinHttpSetOption) set_option = nullptr;
  decltype(&WinHttpSendRequest) send = nullptr;
  decltype(&WinHttpReceiveResponse) receive = nullptr;
  decltype(&WinHttpQueryHeaders) query = nullptr;
  decltype(&WinHttpReadData) read = nullptr;
  decltype(&WinHttpQueryDataAvailable) available = nullptr;
  decltype(&WinHttpCloseHandle) close = nullptr;
  bool complete() const {
    return open && crack && connect && open_request && set_timeouts && set_option && send && receive && query &&
           read && available && close;
  }
};

const Functions& winhttp() {
  static const Functions f = [] {
    Functions f;
    f.open = lazy_function<decltype(&WinHttpOpen)>(L"winhttp.dll", "WinHttpOpen");
    f.crack = lazy_function<decltype(&WinHttpCrackUrl)>(L"winhttp.dll", "WinHttpCrackUrl");
    f.connect = lazy_function<decltype(&WinHttpConnect)>(L"winhttp.dll", "WinHttpConnect");
    f.open_request = lazy_function<decltype(&WinHttpOpenRequest)>(L"winhttp.dll", "WinHttpOpenRequest");
    f.set_timeouts = lazy_function<decltype(&WinHttpSetTimeouts)>(L"winhttp.dll", "WinHttpSetTimeouts");
    f.set_option = lazy_function<decltype(&WinHttpSetOption)>(L"winhttp.dll", "WinHttpSetOption");
    f.send = lazy_function<decltype(&WinHttpSendRequest)>(L"winhttp.dll", "WinHttpSendRequest");
    f.receive = lazy_function<decltype(&WinHttpReceiveResponse)>(L"winhttp.dll", "WinHttpReceiveResponse");
    f.query = lazy_function<decltype(&WinHttpQueryHeaders)>(L"winhttp.dll", "WinHttpQueryHeaders");
    f.read = lazy_function<decltype(&WinHttpReadData)>(L"winhttp.dll", "WinHttpReadData");
    f.available = lazy_function<decltype(&WinHttpQueryDataAvailable)>(L"winhttp.dll", "WinHttpQueryDataAvailable");
    f.close = lazy_function<decltype(&WinHttpCloseHandle)>(L"winhttp.dll", "WinHttpCloseHandle");
    return f;
  }();
  return f;
}

// Owns one WinHTTP handle and closes it when it leaves scope, and it cannot be copied, so no
// handle is closed twice. Being declared later, a request is closed before its connection, and the
// connection before its session.
struct Handle {
  HINTERNET h = nullptr;
  explicit Handle(HINTERNET handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h) winhttp().close(h);
  }
};

// Records the message when asked and always returns false, so callers can return it directly.
bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

bool fail_with_system(std::string* error, const char* step) {
  return fail(error, std::string(step) + ": " + system_error_text(GetLastError()));
}

// The time the whole GET has left: each step may take what remains.
struct Limits {
  ULONGLONG deadline;  // GetTickCount64 at which the whole GET gives up
  // Milliseconds left, clamped to at most 0x7FFFFFFF and to 0 once the deadline has passed. With a
  // deadline 5000 ms after now, the result is 5000.
  int left_ms() const {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<int>(std::min<ULONGLONG>(deadline - now, 0x7FFFFFFF));
  }
};

// The request's time-outs set to what the next step may take; false once the
// time is up.
bool limit_next_step(HINTERNET request, const Limits& limits) {
  // The resolve, connect, send and receive time-outs all get the whole remaining budget. Their
  // return values are not checked.
  const int ms = limits.left_ms();
  if (ms <= 0) return false;
  winhttp().set_timeouts(request, ms, ms, ms, ms);
  // The wait for the answer's headers has a time-out of its own (unlimited in some
  // versions of WinHTTP): a server that takes the request and never answers is given up.
  DWORD receive_response = static_cast<DWORD>(ms);
  winhttp().set_option(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receive_response, sizeof(receive_response));
  return true;
}

bool out_of_time(std::string* error) { return fail(error, "gave up: the server took too long"); }

// One request; a redirect leaves its target in location.
bool get_once(HINTERNET session, const std::wstring& url, const Limits& limits, size_t max_bytes,
              HttpsAnswer& answer, std::wstring& location, std::string* error) {
  const Functions& f = winhttp();
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // Fixed buffers: WinHttpCrackUrl fails on a host or path longer than these, and the address is
  // then refused as not a web address.
  wchar_t host[256] = {}, path[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = ARRAYSIZE(host);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = ARRAYSIZE(path);
  if (!f.crack(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return fail(error, "not a web address");
  // Checked for the first address as well as for each redirect target.
  if (parts.nScheme != INTERNET_SCHEME_HTTPS) return fail(error, "refused an address that is not https");
  Handle connection(f.connect(session, host, parts.nPort, 0));
  if (!connection.h) return fail_with_system(error, "could not connect");
  // An address with an empty path asks for "/". WINHTTP_FLAG_SECURE makes the request use TLS on
  // the connection's port.
  Handle request(f.open_request(connection.h, L"GET", path[0] ? path : L"/", nullptr, WINHTTP_NO_REFERER,
                                WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request.h) return fail_with_system(error, "could not open the request");
  // Time-outs are reset before each step that can block, so later steps get only what the earlier
  // ones left.
  if (!limit_next_step(request.h, limits)) return out_of_time(error);
  // Redirects are followed by hand, so that none leads to a plain http address.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  f.set_option(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  if (!f.send(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return fail_with_system(error, "could not send the request");
  if (!limit_next_step(request.h, limits)) return out_of_time(error);
  if (!f.receive(request.h, nullptr)) return fail_with_system(error, "no answer");
  DWORD status = 0, size = sizeof(status);
  if (!f.query(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
               &status, &size, WINHTTP_NO_HEADER_INDEX))
    return fail_with_system(error, "no status");
  answer.status = static_cast<int>(status);
  location.clear();
  if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
    wchar_t target[2048] = {};
    // One character is held back for the terminator. On success `bytes` holds the text's length
    // without it, so `location` gets the exact header.
    DWORD bytes = sizeof(target) - sizeof(wchar_t);
    if (f.query(request.h, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, target, &bytes,
                WINHTTP_NO_HEADER_INDEX))
      location.assign(target, bytes / sizeof(wchar_t));
    // A redirect whose Location cannot be read leaves `location` empty. https_get then returns
    // this answer as final, with the redirect status and an empty body.
    return true;
  }
  answer.body.clear();
  char buffer[4096];
  // The body stops at max_bytes, and anything more is left unread. With max_bytes 10000 and a
  // larger body, the pieces are 4096, 4096 and 1808.
  while (answer.body.size() < max_bytes) {
    if (!limit_next_step(request.h, limits)) return out_of_time(error);
    // Only what has come: a read asked for more waits for it, and a server sending a
    // byte at a time would hold the read past the deadline.
    DWORD ready = 0;
    if (!f.available(request.h, &ready)) return fail_with_system(error, "could not read the answer");
    // Nothing more available means the body has ended.
    if (ready == 0) break;
    // The read is limited by the buffer, the room left under max_bytes and what has already
    // arrived, whichever is smallest.
    DWORD want = static_cast<DWORD>(std::min<size_t>({sizeof(buffer), max_bytes - answer.body.size(), ready})), got = 0;
    if (!f.read(request.h, buffer, want, &got)) return fail_with_system(error, "could not read the answer");
    if (got == 0) break;
    answer.body.append(buffer, got);
  }
  return true;
}

}  // namespace

std::optional<HttpsAnswer> https_get(const std::string& url, int timeout_ms, size_t max_bytes, std::string* error) {
  // A negative time-out counts as zero. The deadline is then now, so the first limit_next_step
  // gives up with "took too long".
  const Limits limits{GetTickCount64() + static_cast<ULONGLONG>(std::max(timeout_ms, 0))};
  // Tested before widening, so no address with a NUL reaches WinHTTP.
  if (holds_nul(url)) {
    fail(error, "refused an address holding a NUL");
    return std::nullopt;
  }
  const Functions& f = winhttp();
  if (!f.complete()) {
    fail(error, "WinHTTP is not available");
    return std::nullopt;
  }
  Handle session(f.open(L"Hushden", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                        WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.h) {
    fail_with_system(error, "could not start WinHTTP");
    return std::nullopt;
  }
  // The session gets time-outs as well, from the same deadline that limits every later step.
  f.set_timeouts(session.h, limits.left_ms(), limits.left_ms(), limits.left_ms(), limits.left_ms());
  std::wstring address = widen(url);
  // Each hop uses the one session, a fresh answer and a cleared location.
  for (int hop = 0; hop <= MAX_REDIRECTS; ++hop) {
    HttpsAnswer answer;
    std::wstring location;
    if (!get_once(session.h, address, limits, max_bytes, answer, location, error)) return std::nullopt;
    if (location.empty()) return answer;
    // Only absolute https addresses are followed, so a relative Location is refused as well. The
    // message quotes at most 200 characters of it.
    if (location.rfind(L"https://", 0) != 0) {
      fail(error, "refused a redirect to " + narrow(location.substr(0, 200)));
      return std::nullopt;
    }
    // get_once cracks the new address again and rechecks its scheme.
    address = location;
  }
  fail(error, "too many redirects");
  return std::nullopt;
}

}  // namespace hushden
