/*
 * Registers one step run when the configuration loads and one run before it is written, after
 * clear_config_steps.
 */
#include "app/config_steps.h"

#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "settings/wording.h"

namespace hushden {

void install_config_steps() {
  clear_config_steps();
  add_config_load_step("Re-keying the maps kept by intention", rekey_remembered_maps);
  add_config_write_step("Replacing plain passwords", replace_plain_passwords);
}

}  // namespace hushden
