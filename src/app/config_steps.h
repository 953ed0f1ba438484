#pragma once

namespace hushden {

// Places the other units' steps into loading (after the merge) and saving (before
// every write) of the configuration, in their fixed order.
void install_config_steps();

}  // namespace hushden
