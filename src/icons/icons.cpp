/*
 * Turns a process name into toolkit images at three drawn sizes. Each lookup tries a memory map
 * first, then the disk cache files, then extraction from an executable or a packaged app's logo.
 * strip_icon, list_icon and grid_icon each check IconState.images first and store every outcome
 * there, null included, so each (name, kind) pair is worked out once per run. Extraction writes
 * four PNGs per app, which the loaders read back and scale. request_icon answers at once when the
 * cache can; otherwise it queues callbacks in IconState.extracting and runs one worker per process
 * name, whose completion replays them without extracting again.
 */
#include "icons/icons.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "base/worker.h"
#include "catalogue/apps.h"
#include "catalogue/manifest.h"
#include "common/files.h"
#include "common/utf8.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// Only text is lower-cased, so lower_part must already be lower case to match.
bool contains_ignoring_case(const std::string& text, const std::string& lower_part) {
  return utf8::lower(text).find(lower_part) != std::string::npos;
}

std::string quoted_path(const std::string& path) { return "'" + path + "'"; }

// The in-memory images by (process name, kind); null records a failure.
struct IconState {
  // Keys pair the process name with a kind: "colour" or "grey" for strip icons, and "list-" or
  // "large-" followed by the variant for the other two sizes.
  std::map<std::pair<std::string, std::string>, tk::ImageRef> images;
  // Extractions running on a worker, with what waits for each.
  std::map<std::string, std::vector<std::function<void()>>> extracting;
};
// A function-local static, so the maps are built on first use and shared by every caller in the
// file.
IconState& state() {
  static IconState s;
  return s;
}

// Returns a pointer into the map, or null when the key was never stored. A non-null pointer to a
// null image is a remembered absence, which callers must tell apart from an unknown key.
tk::ImageRef* remembered(const std::string& process_name, const std::string& kind) {
  auto it = state().images.find({process_name, kind});
  return it == state().images.end() ? nullptr : &it->second;
}

tk::ImageRef remember(const std::string& process_name, const std::string& kind, tk::ImageRef image) {
  state().images[{process_name, kind}] = image;
  return image;
}

// Any value other than "colour" counts as grey, so "gray" and "" both become "grey".
std::string variant_word(const std::string& variant) { return variant == "colour" ? "colour" : "grey"; }

// Both small cache files are required; one without the other counts as not cached.
bool strip_files_present(const std::string& process_name) {
  return file_exists(icon_cache_file(process_name, "colour")) && file_exists(icon_cache_file(process_name, "grey"));
}

// A cache file loaded as an image of the size it is drawn at.
tk::ImageRef load_cached(const std::string& path, int size, std::string* error) {
  tk::ImageRef image = tk::load_png(path);
  if (!image) {
    *error = "cannot identify image file " + quoted_path(path);
    return nullptr;
  }
  if (image->width == size && image->height == size) return image;
  // Any other size is rescaled with Lanczos, e.g. a 24 px cache file asked for at the 16 px list
  // size.
  tk::ImageRef scaled = tk::resized_lanczos(*image, size, size);
  if (!scaled) *error = "cannot scale " + quoted_path(path);
  return scaled;
}

// Strip icons; with may_extract false a missing cache counts as no icon (the worker
// has just tried).
tk::ImageRef strip_icon(const std::string& process_name, const std::string& variant, bool may_extract) {
  const std::string v = variant_word(variant);
  if (tk::ImageRef* known = remembered(process_name, v)) return *known;
  // Extraction runs only when a small file is missing and may_extract is true. On success
  // extract_icon_to_disk has written the files, so control falls through to the load below.
  if (!strip_files_present(process_name) && (!may_extract || !extract_icon_to_disk(process_name, catalogue_settings()))) {
    // Neither variant is searched for again this run.
    remember(process_name, v == "grey" ? "colour" : "grey", nullptr);
    return remember(process_name, v, nullptr);
  }
  std::string error;
  // A load failure is logged and stored as null, like an absence, so a broken file is not read
  // again this run.
  tk::ImageRef image = load_cached(icon_cache_file(process_name, v), ICON_SIZE, &error);
  if (!image) log_info("Could not load cached icon for " + process_name + ": " + error);
  return remember(process_name, v, image);
}

tk::ImageRef list_icon(const std::string& process_name, const std::string& variant, bool may_extract) {
  const std::string v = variant_word(variant), kind = "list-" + v;
  if (tk::ImageRef* known = remembered(process_name, kind)) return *known;
  // The list icon is scaled from the same 24 px strip cache file, so it is absent whenever the
  // strip icon of that variant is absent.
  if (!strip_icon(process_name, v, may_extract)) return remember(process_name, kind, nullptr);
  std::string error;
  tk::ImageRef image = load_cached(icon_cache_file(process_name, v), LIST_ICON_SIZE, &error);
  if (!image) log_info("Could not load the small icon for " + process_name + ": " + error);
  return remember(process_name, kind, image);
}

tk::ImageRef grid_icon(const std::string& process_name, const std::string& variant, bool may_extract) {
  const std::string v = variant_word(variant), kind = "large-" + v;
  if (tk::ImageRef* known = remembered(process_name, kind)) return *known;
  // Grid icons use their own 32 px files, "large" and "large.grey", which are separate from the
  // strip files.
  const std::string large = icon_cache_file(process_name, "large"), large_grey = icon_cache_file(process_name, "large.grey");
  // Unlike strip_icon, an extraction here is attempted whatever its outcome, and only the kind
  // asked for is stored below.
  if (!file_exists(large) && may_extract) extract_icon_to_disk(process_name, catalogue_settings());
  std::string error;
  // The grey large file is made on demand from the colour one whenever only the colour file
  // exists.
  if (file_exists(large) && !file_exists(large_grey)) {
    tk::ImageRef colour = tk::load_png(large);
    if (!colour || !save_grey_copy(*colour, large_grey)) error = "cannot make the grey copy of " + quoted_path(large);
  }
  tk::ImageRef image;
  const std::string& wanted = v == "colour" ? large : large_grey;
  // When the wanted file is still missing and no error occurred, image stays null and nothing is
  // logged.
  if (error.empty() && file_exists(wanted)) image = load_cached(wanted, GRID_ICON_SIZE, &error);
  if (!error.empty()) log_info("Could not load grid icon for " + process_name + ": " + error);
  return remember(process_name, kind, image);
}

// Any size other than 16 or 32 is served by the strip icon at ICON_SIZE; for example, 24 and 48
// both return the 24 px image.
tk::ImageRef icon_of_size(const std::string& process_name, int size, bool grey, bool may_extract) {
  const std::string variant = grey ? "grey" : "colour";
  if (size == LIST_ICON_SIZE) return list_icon(process_name, variant, may_extract);
  if (size == GRID_ICON_SIZE) return grid_icon(process_name, variant, may_extract);
  return strip_icon(process_name, variant, may_extract);
}

// This must yield exactly the keys that strip_icon, list_icon and grid_icon store, so that
// request_icon can find a remembered answer.
std::string kind_of_size(int size, bool grey) {
  const std::string v = grey ? "grey" : "colour";
  if (size == LIST_ICON_SIZE) return "list-" + v;
  if (size == GRID_ICON_SIZE) return "large-" + v;
  return v;
}

bool cache_answers_without_extraction(const std::string& process_name, int size) {
  // For grid sizes the colour large file is enough, because grid_icon can make the grey copy
  // itself without extracting.
  if (size == GRID_ICON_SIZE) return file_exists(icon_cache_file(process_name, "large"));
  return strip_files_present(process_name);
}

}  // namespace

std::string icon_cache_file(const std::string& process_name, const std::string& suffix) {
  // For example, "app.exe" with the suffix "large.grey" gives "app.exe.large.grey.png" in the
  // cache folder.
  return join_path(paths().ICON_CACHE_DIR, process_name + "." + suffix + ".png");
}

std::optional<tk::Image> icon_image_from_exe(const std::string& exe_path, int size) {
  std::optional<IconPixels> px = exe_icon_pixels(exe_path, size);
  if (!px) return std::nullopt;
  return tk::Image{px->width, px->height, std::move(px->rgba)};
}

std::optional<std::string> find_package_root(const std::string& exe_path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(to_path(exe_path), ec);
  // A path that cannot be made absolute yields no root.
  if (ec) return std::nullopt;
  std::string folder = parent_folder(path_text(full));
  // Starts at the executable's own folder and stops early at the filesystem root, where the parent
  // equals the folder itself.
  for (int i = 0; i < 4; ++i) {
    if (file_exists(join_path(folder, "AppxManifest.xml"))) return folder;
    std::string up = parent_folder(folder);
    if (up == folder || up.empty()) break;
    folder = up;
  }
  return std::nullopt;
}

std::optional<std::string> pick_packaged_logo(const std::string& folder, const std::string& base_name) {
  std::string stem = utf8::lower(base_name);
  // Drops the extension and keeps the stem as a prefix: "Square44x44Logo.png" gives
  // "square44x44logo", so a file named "Square44x44Logo.targetsize-48.png" is a candidate.
  if (size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  auto names = folder_entry_names(folder);
  if (!names) return std::nullopt;
  std::vector<std::string> candidates;
  for (const auto& n : *names) {
    std::string low = utf8::lower(n);
    if (low.starts_with(stem) && low.ends_with(".png")) candidates.push_back(n);
  }
  if (candidates.empty()) return std::nullopt;
  std::vector<std::string> plain_pool, no_contrast;
  for (const auto& c : candidates) {
    bool contrast = contains_ignoring_case(c, "_contrast-"), altform = contains_ignoring_case(c, "_altform-");
    if (!contrast && !altform) plain_pool.push_back(c);
    if (!contrast) no_contrast.push_back(c);
  }
  // Prefers names with neither "_contrast-" nor "_altform-", then any name without "_contrast-",
  // then all candidates.
  const std::vector<std::string>& pool =
      !plain_pool.empty() ? plain_pool : !no_contrast.empty() ? no_contrast : candidates;
  std::vector<std::pair<int, std::string>> sized;
  for (const auto& c : pool)
    if (auto digits = manifest::target_size(c)) sized.push_back({std::stoi(digits->substr(0, 9)), c});
  std::optional<std::pair<int, std::string>> best;
  // The smallest target size of at least 32 wins. Pairs compare by size first and then by name, so
  // ties go to the alphabetically first name; sizes 16, 48 and 256 give 48.
  for (const auto& s : sized)
    if (s.first >= GRID_ICON_SIZE && (!best || s < *best)) best = s;
  // With nothing at 32 or more, the largest size is taken instead, so 16 and 24 give 24.
  if (!best)
    for (const auto& s : sized)
      if (!best || s > *best) best = s;
  if (best) return join_path(folder, best->second);
  // With no target size in the pool, the shortest file name is chosen; the pool is never empty
  // here.
  const std::string* shortest = &pool.front();
  for (const auto& c : pool)
    if (c.size() < shortest->size()) shortest = &c;
  return join_path(folder, *shortest);
}

std::optional<tk::Image> icon_image_from_packaged_app(const std::string& exe_path) {
  auto root = find_package_root(exe_path);
  if (!root) return std::nullopt;
  std::string error;
  auto manifest_text = read_file(join_path(*root, "AppxManifest.xml"), &error);
  if (!manifest_text) {
    log_info("No packaged-app icon for " + exe_path + ": " + error);
    return std::nullopt;
  }
  // The Square44x44Logo attribute is tried before the <Logo> element.
  auto logo_value = manifest::square_logo(*manifest_text);
  if (!logo_value) logo_value = manifest::fallback_logo(*manifest_text);
  if (!logo_value) return std::nullopt;
  std::string relative = *logo_value;
  // Manifest paths use backslashes. Converting them lets rfind split off the folder, which is then
  // turned back to native separators.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::string folder = *root, base = relative;
  if (size_t cut = relative.rfind('/'); cut != std::string::npos) {
    folder = path_text(to_path(join_path(*root, relative.substr(0, cut))).make_preferred());
    base = relative.substr(cut + 1);
  }
  auto logo = pick_packaged_logo(folder, base);
  if (!logo || !file_exists(*logo)) return std::nullopt;
  tk::ImageRef image = tk::load_png(*logo);
  if (!image) {
    log_info("No packaged-app icon for " + exe_path + ": cannot identify image file " + quoted_path(*logo));
    return std::nullopt;
  }
  return *image;
}

bool save_grey_copy(const tk::Image& image, const std::string& path) {
  tk::ImageRef grey = tk::grey_copy(image);
  return grey && tk::save_png(*grey, path);
}

bool save_icon_from_exe(const std::string& process_name, const std::string& exe_path) {
  if (exe_path.empty() || !file_exists(exe_path)) return false;
  // The executable's own icon comes first, at EXTRACT_SIZE; the packaged app's logo is tried only
  // when that yields nothing.
  std::optional<tk::Image> image = icon_image_from_exe(exe_path);
  if (!image) image = icon_image_from_packaged_app(exe_path);
  if (!image) return false;
  tk::ImageRef small = tk::resized_lanczos(*image, ICON_SIZE, ICON_SIZE);
  tk::ImageRef large = tk::resized_lanczos(*image, GRID_ICON_SIZE, GRID_ICON_SIZE);
  if (!small || !large) return false;
  if (!make_folders(paths().ICON_CACHE_DIR)) return false;
  // Writes colour, grey, large and large grey in that order; && stops at the first write that
  // fails.
  return tk::save_png(*small, icon_cache_file(process_name, "colour")) &&
         save_grey_copy(*small, icon_cache_file(process_name, "grey")) &&
         tk::save_png(*large, icon_cache_file(process_name, "large")) &&
         save_grey_copy(*large, icon_cache_file(process_name, "large.grey"));
}

bool extract_icon_to_disk(const std::string& process_name, const CatalogueSettings& copies) {
  for (const ProcessDetails& p : list_processes_with_details()) {
    // The name is compared lower-cased against process_name, so callers must pass process_name in
    // lower case. Processes without a known path are skipped, and each matching process is tried
    // until one saves.
    if (utf8::lower(p.name) != process_name || !p.executable_path) continue;
    if (save_icon_from_exe(process_name, *p.executable_path)) {
      log_info("Extracted icon for " + process_name + " (running process)");
      return true;
    }
  }
  if (auto target = find_exe_via_start_menu(process_name); target && save_icon_from_exe(process_name, *target)) {
    log_info("Extracted icon for " + process_name + " (Start Menu shortcut)");
    return true;
  }
  if (auto installed = app_exe_path(process_name, copies); installed && save_icon_from_exe(process_name, *installed)) {
    log_info("Extracted icon for " + process_name + " (installed app)");
    return true;
  }
  log_info("No icon extracted for " + process_name);
  return false;
}

void request_icon(const std::string& process_name, int size, bool grey, std::function<void(tk::ImageRef)> ready,
                  const std::string& exe_path) {
  // ready may be empty; answer is copied into each queued waiter.
  auto answer = [process_name, size, grey, ready = std::move(ready)](bool may_extract) {
    tk::ImageRef image = icon_of_size(process_name, size, grey, may_extract);
    if (ready) ready(image);
  };
  // A strip icon remembered as absent is an extraction that failed this run: not tried again.
  const tk::ImageRef* strip = remembered(process_name, "colour");
  // Answers synchronously when the kind is remembered, when the disk files can serve it, or when
  // the colour strip icon is remembered as null. On this path the loaders get may_extract false,
  // so nothing is extracted on the calling thread.
  if (remembered(process_name, kind_of_size(size, grey)) || cache_answers_without_extraction(process_name, size) ||
      (strip && !*strip))
    return answer(false);
  auto& waiting = state().extracting;
  // This check must come before operator[] below, which creates the entry.
  bool running = waiting.count(process_name) > 0;
  // Waiters are replayed with may_extract false, since the worker has already tried every source
  // by then.
  waiting[process_name].push_back([answer] { answer(false); });
  if (running) return;
  bool started = start_worker(
      "Extracting the icon of " + process_name,
      [process_name, exe_path, copies = catalogue_settings()] {
        // The given executable is tried first, then the general search, using the settings copied
        // on the calling thread.
        if (!exe_path.empty() && save_icon_from_exe(process_name, exe_path)) {
          log_info("Extracted icon for " + process_name + " (" + exe_path + ")");
          return true;
        }
        return extract_icon_to_disk(process_name, copies);
      },
      std::function<void(std::optional<bool>)>([process_name](std::optional<bool>) {
        auto it = state().extracting.find(process_name);
        // The entry can be gone if reset_icon_cache ran in the meantime; the callbacks are then
        // never called.
        if (it == state().extracting.end()) return;
        // The list is moved out and the entry erased before the calls, so a callback that requests
        // the same process starts a new batch.
        auto callbacks = std::move(it->second);
        state().extracting.erase(it);
        for (auto& c : callbacks) c();
      }));
  // If no worker could start, every waiter is answered now from whatever the cache holds.
  if (!started) {
    auto callbacks = std::move(waiting[process_name]);
    waiting.erase(process_name);
    for (auto& c : callbacks) c();
  }
}

tk::ImageRef app_icon(const std::string& exe_path, int size, bool grey, std::function<void(tk::ImageRef)> ready) {
  // The process name is the lower-cased file name of the path, so "Tool.EXE" becomes "tool.exe".
  return process_icon(utf8::lower(file_name_of(exe_path)), size, grey, std::move(ready), exe_path);
}

tk::ImageRef process_icon(const std::string& process_name, int size, bool grey, std::function<void(tk::ImageRef)> ready,
                          const std::string& exe_path) {
  // An answer within this call is returned; a later one goes to ready.
  auto now = std::make_shared<tk::ImageRef>();
  // Both values are shared because the callback may run after this function has returned.
  auto inside = std::make_shared<bool>(true);
  request_icon(
      process_name, size, grey,
      [now, inside, ready](tk::ImageRef image) {
        if (*inside)
          *now = image;
        else if (ready)
          ready(image);
      },
      exe_path);
  *inside = false;
  // Null when the answer is deferred; ready receives the image later instead.
  return *now;
}

// Also drops the waiter lists, so workers still running find no entry when they finish and call
// nothing.
void reset_icon_cache() { state() = IconState{}; }

}  // namespace hushden
