// App icons: taken out of an app's executable (or a packaged app's logo files),
// scaled to the sizes the program draws, kept on disk in colour and in grey in the
// icon cache folder so that the extraction runs once per app and computer, and
// handed out as toolkit images remembered for the run.
//
// The get_* functions answer at once from memory or the disk cache and extract on
// the calling thread when the cache lacks the app; request_icon and app_icon never
// extract on the UI thread: a worker does, and the answer comes later.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "catalogue/apps.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int EXTRACT_SIZE = 32;    // an executable's icon is drawn at this size
inline constexpr int ICON_SIZE = 24;       // strip icons, and the cache files behind list icons
inline constexpr int LIST_ICON_SIZE = 16;  // list rows
inline constexpr int GRID_ICON_SIZE = 32;  // app grid tiles; smallest packaged logo preferred

inline constexpr const char* MANIFEST_LOGO_RE = R"re(Square44x44Logo\s*=\s*"([^"]+)")re";
inline constexpr const char* MANIFEST_FALLBACK_LOGO_RE = R"re(<Logo>([^<]+)</Logo>)re";
inline constexpr const char* TARGETSIZE_RE = R"re(targetsize-(\d+))re";

// ---- sources (any thread: nothing here touches a window or the toolkit's state) ----
std::optional<tk::Image> icon_image_from_exe(const std::string& exe_path, int size = EXTRACT_SIZE);
// The folder holding "AppxManifest.xml" among the executable's folder and up to
// three folders above it.
std::optional<std::string> find_package_root(const std::string& exe_path);
std::optional<std::string> pick_packaged_logo(const std::string& folder, const std::string& base_name);
std::optional<tk::Image> icon_image_from_packaged_app(const std::string& exe_path);
// Writes the four cache files of the app; true when they were written.
bool save_icon_from_exe(const std::string& process_name, const std::string& exe_path);
// Tries running processes, the Start menu and the installed path, in that order; a
// scan of the installed apps it needs reads the copies (taken on the UI thread).
bool extract_icon_to_disk(const std::string& process_name, const CatalogueSettings& copies);
bool save_grey_copy(const tk::Image& image, const std::string& path);
// The cache file of an app: "{process_name}.{suffix}.png" in the icon cache folder.
std::string icon_cache_file(const std::string& process_name, const std::string& suffix);

// ---- images for the interface (UI thread) ----------------------------------------------
// Null is an absent icon (remembered for the run, like the images).
// Without blocking: ready runs with the icon (null when there is none) of size
// ICON_SIZE, LIST_ICON_SIZE or GRID_ICON_SIZE in colour or grey: at once when it is
// remembered or on disk, otherwise after a worker has extracted it (from exe_path
// when given and existing, else from the usual sources). Requests for an app whose
// extraction runs wait for that one; an app whose extraction failed in this run is
// answered at once, without an icon.
void request_icon(const std::string& process_name, int size, bool grey, std::function<void(tk::ImageRef)> ready,
                  const std::string& exe_path = "");
// The icon of an executable (its process name is its lower-case file name): the image
// when it is known now, else null, with ready called once it is (when given).
tk::ImageRef app_icon(const std::string& exe_path, int size, bool grey,
                      std::function<void(tk::ImageRef)> ready = nullptr);

// The same by process name, from the usual sources unless exe_path is given.
tk::ImageRef process_icon(const std::string& process_name, int size, bool grey,
                          std::function<void(tk::ImageRef)> ready = nullptr, const std::string& exe_path = "");

// Forgets the images remembered for the run (tests).
void reset_icon_cache();

}  // namespace hushden
