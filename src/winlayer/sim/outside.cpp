// HTTPS and photographs of the screen in the simulated Windows: the test says what they answer.
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace sim {
std::mutex& https_lock() {
  // A function-local static is constructed on first use, and that construction is thread-safe.
  static std::mutex m;
  return m;
}
}  // namespace sim

std::optional<HttpsAnswer> https_get(const std::string& url, int timeout_ms, size_t max_bytes, std::string* error) {
  std::function<std::optional<HttpsAnswer>(const std::string&, std::string*)> answer;
  {
    // The lock covers only recording the address and copying the answer function; the answer
    // itself runs unlocked, so a slow one does not block other requests. Non-https addresses are
    // recorded too.
    std::lock_guard<std::mutex> g(sim::https_lock());
    sim::world().https_requests.push_back(url);
    answer = sim::world().https_answer;
  }
  if (url.rfind("https://", 0) != 0) {
    if (error) *error = "refused an address that is not https";
    return std::nullopt;
  }
  std::string reason = "could not connect";
  // The answer function may overwrite reason; if it leaves it, the failure reads "could not
  // connect".
  std::optional<HttpsAnswer> got = answer ? answer(url, &reason) : std::nullopt;
  if (!got) {
    if (error) *error = reason;
    return std::nullopt;
  }
  // An oversized body is cut to max_bytes instead of refused.
  if (got->body.size() > max_bytes) got->body.resize(max_bytes);
  return got;
}

std::optional<ScreenPicture> photograph_screens(bool all_screens, std::string* error) {
  std::optional<ScreenPicture> shot;
  // Without a screen_picture function, every photograph fails.
  if (sim::world().screen_picture) shot = sim::world().screen_picture(all_screens);
  if (!shot && error) *error = "the screen could not be read";
  return shot;
}

}  // namespace hushden
