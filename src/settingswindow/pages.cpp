#include "settingswindow/pages.h"

#include "controls/appgrid.h"
#include "controls/look.h"

namespace hushden {

PageBuilders& page_builders() {
  static PageBuilders builders;
  return builders;
}

PageColumns page_with_list_column(tk::ElementId parent) {
  PageColumns c;
  c.page = tk::add_frame(parent);
  tk::set_fill(c.page, BG_COLOR);
  tk::pack(c.page, {.fill = tk::Fill::Both, .expand = true, .padx = {page_left_margin(), PAGE_MARGIN_X},
                    .pady = {4, 4}});
  c.left = tk::add_frame(c.page);
  tk::set_fill(c.left, BG_COLOR);
  tk::set_size(c.left, LIST_COLUMN_WIDTH, -1);
  tk::pack(c.left, {.side = tk::Side::Left, .fill = tk::Fill::Y});
  return c;
}

}  // namespace hushden
