// The itinerary's model: reading a stored plan, clock arithmetic on given moments.
#include <gtest/gtest.h>

#include <set>

#include "common/localtime.h"
#include "itinerary/itinerary.h"

namespace hushden {
namespace {

// 2026-03-02 is a Monday.
int64_t at(int hour, int minute, int second = 0, int day = 2) { return local_us_from(2026, 3, day, hour, minute, second); }

// Builds a block in memory without stored-plan normalisation; fields not set keep Block's own
// defaults.
Block block(const std::string& start, long long minutes, const std::string& intention = "write", bool lock = false) {
  Block b;
  b.start = start;
  b.minutes = minutes;
  b.intention = intention;
  b.lock = lock;
  return b;
}

// Renders each block as start, minutes and intention, so whole days compare as plain strings.
std::vector<std::string> starts(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (const Block& b : blocks) out.push_back(b.start + " " + std::to_string(b.minutes) + " " + b.intention);
  return out;
}

// A stored plan that isn't an object, or days that are null, not arrays or unknown keys, all give
// the empty plan. It serialises with seven empty arrays in Monday-first order.
TEST(ItineraryModel, AStoredPlanThatIsNotAnObjectIsTheEmptyPlan) {
  for (const char* raw : {"[]", "[{\"start\":\"09:00\",\"minutes\":60,\"intention\":\"write\"}]", "\"mon\"", "null",
                          "42", "{}", "{\"mon\":null,\"tue\":{},\"someday\":[{\"start\":\"09:00\",\"minutes\":60,"
                                      "\"intention\":\"write\"}]}"}) {
    SCOPED_TRACE(raw);
    Plan p = normalise(Json::parse(raw));
    EXPECT_EQ(p, empty_plan());
    EXPECT_EQ(plan_json(p).dump(),
              "{\"mon\":[],\"tue\":[],\"wed\":[],\"thu\":[],\"fri\":[],\"sat\":[],\"sun\":[]}");
  }
}

// Single digits are padded and minutes past 59 carry into the hour (10:90 becomes 11:30). 23:45 is
// held at 23:30. An hour of 24 or more, a missing or extra part, or an overflowing number drops
// the block. Minutes must be positive: fractions are cut, numeric strings are read, and 1e300 is
// dropped. Control characters, C1 ones included, become spaces and the ends are trimmed. An empty
// or non-string intention drops the block.
TEST(ItineraryModel, EachStoredBlockIsReadOrDropped) {
  const std::string five_thousand(5000, 'x');
  struct Case {
    Json element;
    std::string expected;  // "" : dropped
  } cases[] = {
      {{{"start", "09:00"}, {"minutes", 60}, {"intention", "write"}}, "09:00 60 write"},
      {{{"start", "7:5"}, {"minutes", 30}, {"intention", " read "}}, "07:05 30 read"},
      {{{"start", "10:90"}, {"minutes", 30}, {"intention", "a"}}, "11:30 30 a"},
      {{{"start", "23:45"}, {"minutes", 30}, {"intention", "a"}}, "23:30 30 a"},
      {{{"start", "25:99"}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", "24:00"}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", "-1:00"}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", "9"}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", "9:00:00"}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", "nine"}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", 540}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", "9:999999999999999999999"}, {"minutes", 30}, {"intention", "a"}}, ""},
      {{{"start", "09:00"}, {"minutes", 0}, {"intention", "a"}}, ""},
      {{{"start", "09:00"}, {"minutes", -5}, {"intention", "a"}}, ""},
      {{{"start", "09:00"}, {"minutes", 1e9}, {"intention", "a"}}, "09:00 1000000000 a"},
      {{{"start", "09:00"}, {"minutes", 1e300}, {"intention", "a"}}, ""},
      {{{"start", "09:00"}, {"minutes", 45.9}, {"intention", "a"}}, "09:00 45 a"},
      {{{"start", "09:00"}, {"minutes", "10"}, {"intention", "a"}}, "09:00 10 a"},
      {{{"start", "09:00"}, {"minutes", "ten"}, {"intention", "a"}}, ""},
      {{{"start", "09:00"}, {"minutes", nullptr}, {"intention", "a"}}, ""},
      {{{"start", "09:00"}, {"minutes", 30}, {"intention", ""}}, ""},
      {{{"start", "09:00"}, {"minutes", 30}, {"intention", "   "}}, ""},
      {{{"start", "09:00"}, {"minutes", 30}, {"intention", 7}}, ""},
      {{{"start", "09:00"}, {"minutes", 30}}, ""},
      {{{"start", "09:00"}, {"minutes", 30}, {"intention", five_thousand}}, "09:00 30 " + five_thousand},
      {{{"start", "09:00"}, {"minutes", 30}, {"intention", std::string("a\0b\x01", 4)}}, "09:00 30 a b"},
      {{{"start", "09:00"}, {"minutes", 30}, {"intention", "a\u0085b\u009B2J\u0080"}}, "09:00 30 a b 2J"},
      {{{"start", "09:00"}, {"minutes", 30}, {"intention", "\u05DB\u05EA\u05D1 \U0001F600"}},
       "09:00 30 \u05DB\u05EA\u05D1 \U0001F600"},
      {"09:00", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element.dump().substr(0, 120));
    // Wednesday is index 2 of the Monday-first days. The same element must give the same result
    // when read as one of a day's extra blocks.
    Json raw = {{"wed", Json::array({c.element})}};
    std::vector<Block> day = normalise(raw).days[2];
    EXPECT_EQ(starts(day), c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected});
    EXPECT_EQ(starts(normalise_extra(Json::array({c.element}))), starts(day));
  }
}

// With no options given, ask is on and lock and override are off. Non-boolean options count by
// truthiness: 0, null, an empty object and an empty string are false, a non-empty string or array
// is true. Serialising writes all three options out.
TEST(ItineraryModel, OptionsDefaultAndNonBooleansCountByTheirValue) {
  Json raw = {{"mon",
               {{{"start", "09:00"}, {"minutes", 30}, {"intention", "a"}},
                {{"start", "10:00"},
                 {"minutes", 30},
                 {"intention", "b"},
                 {"ask", 0},
                 {"lock", "yes"},
                 {"override", Json::array({1})}},
                {{"start", "11:00"},
                 {"minutes", 30},
                 {"intention", "c"},
                 {"ask", nullptr},
                 {"lock", Json::object()},
                 {"override", ""}}}}};
  std::vector<Block> day = normalise(raw).days[0];
  ASSERT_EQ(day.size(), 3u);
  EXPECT_EQ(std::make_tuple(day[0].ask, day[0].lock, day[0].override), std::make_tuple(true, false, false));
  EXPECT_EQ(std::make_tuple(day[1].ask, day[1].lock, day[1].override), std::make_tuple(false, true, true));
  EXPECT_EQ(std::make_tuple(day[2].ask, day[2].lock, day[2].override), std::make_tuple(false, false, false));
  EXPECT_EQ(block_json(day[0]).dump(),
            "{\"start\":\"09:00\",\"minutes\":30,\"intention\":\"a\",\"ask\":true,\"lock\":false,\"override\":false}");
}

// Sorting is by start minute and stable: "9:00", padded to 09:00, stays ahead of the later-stored
// 09:00 block.
TEST(ItineraryModel, DaysComeBackSortedWithEqualStartsInStoredOrder) {
  Json raw = {{"fri",
               {{{"start", "14:00"}, {"minutes", 30}, {"intention", "c"}},
                {{"start", "9:00"}, {"minutes", 30}, {"intention", "a"}},
                {{"start", "09:00"}, {"minutes", 60}, {"intention", "b"}}}}};
  EXPECT_EQ(starts(normalise(raw).days[4]), (std::vector<std::string>{"09:00 30 a", "09:00 60 b", "14:00 30 c"}));
  // Extras keep their own order.
  EXPECT_EQ(starts(normalise_extra(raw["fri"])), (std::vector<std::string>{"14:00 30 c", "09:00 30 a", "09:00 60 b"}));
}

// start_text clamps to 00:00 below and 23:30 above, off-grid values like 1439 included. snap
// rounds to the nearest half-hour with ties to the even multiple: 15 goes to 0, 45 to 60, 75 to
// 60, 105 to 120, -45 to -60. minutes_of lets minutes carry (7:75 is 495) and allows spaces around
// the parts. Whole hours print as "h", other lengths as "m", and an explicit minutes argument
// replaces the length.
TEST(ItineraryModel, ClockTexts) {
  for (auto [minutes, text] : std::vector<std::pair<long long, std::string>>{
           {-5, "00:00"}, {0, "00:00"}, {545, "09:05"}, {1410, "23:30"}, {1439, "23:30"}, {99999, "23:30"}})
    EXPECT_EQ(start_text(minutes), text) << minutes;
  for (auto [minutes, snapped] : std::vector<std::pair<long long, long long>>{
           {15, 0}, {45, 60}, {75, 60}, {105, 120}, {44, 30}, {46, 60}, {-15, 0}, {-45, -60}})
    EXPECT_EQ(snap(minutes), snapped) << minutes;
  EXPECT_EQ(minutes_of("7:75"), 495);
  EXPECT_EQ(minutes_of(" 9 : 05 "), 545);
  for (const char* bad : {"", ":", "9", "9:", ":30", "9:00:00", "nine:00", "9:3a", "9.5:00"})
    EXPECT_FALSE(minutes_of(bad)) << bad;
  EXPECT_EQ(prompt_text(block("09:00", 120)), "write 2h");
  EXPECT_EQ(prompt_text(block("09:00", 90)), "write 90m");
  EXPECT_EQ(prompt_text(block("09:00", 90), 7), "write 7m");
}

// On the grid, 555 (09:15) ties and snaps to 09:00, and lengths snap too, at least 30 (10 becomes
// 30). Off the grid the start is kept, a length of 0 becomes 1, and 1439 is still held at 23:30. A
// new block asks by default.
TEST(ItineraryModel, MakingABlockOnAndOffTheGrid) {
  EXPECT_EQ(starts({make_block("write", 555, 50)}), std::vector<std::string>{"09:00 60 write"});
  EXPECT_EQ(starts({make_block("write", 555, 10)}), std::vector<std::string>{"09:00 30 write"});
  EXPECT_EQ(starts({make_block("write", 555, 0, false)}), std::vector<std::string>{"09:15 1 write"});
  EXPECT_EQ(starts({make_block("write", 1439, 5, false)}), std::vector<std::string>{"23:30 5 write"});
  EXPECT_TRUE(make_block("write", 0).ask);
}

// Due only within the first minute of its start, on its own weekday. A recorded key suppresses
// that date only, so next Monday's key differs and the block is due again.
TEST(ItineraryModel, ABlockIsDueInTheFirstMinuteOfItsStartOnly) {
  Plan plan;
  plan.days[0] = {block("09:00", 60)};
  std::set<FireKey> fired;
  for (auto [moment, is_due] : std::vector<std::pair<int64_t, bool>>{{at(8, 59, 59), false},
                                                                     {at(9, 0, 0), true},
                                                                     {at(9, 0, 59), true},
                                                                     {at(9, 1, 0), false},
                                                                     {at(9, 0, 0, 3), false},  // Tuesday
                                                                     {at(9, 0, 0, 9), true}})  // next Monday
    EXPECT_EQ(due(plan, moment, fired).size(), is_due ? 1u : 0u) << iso_datetime(moment);
  fired.insert(fire_key(plan.days[0][0], at(9, 0)));
  EXPECT_TRUE(due(plan, at(9, 0, 30), fired).empty());
  EXPECT_EQ(due(plan, at(9, 0, 0, 9), fired).size(), 1u);  // another date, another key
}

// Keys ignore intention case and the time of day, but differ by length and date. The JSON holds
// date, start, lowercased intention and minutes. Reading one back needs exactly those four
// elements with a numeric length.
TEST(ItineraryModel, OneFireKeyForTheSameBlockTwiceOnADate) {
  Block a = block("09:00", 60, "Write"), b = block("09:00", 60, "write"), c = block("09:00", 30, "write");
  EXPECT_EQ(fire_key(a, at(9, 0)), fire_key(b, at(17, 0)));
  EXPECT_NE(fire_key(a, at(9, 0)), fire_key(c, at(9, 0)));
  EXPECT_NE(fire_key(a, at(9, 0)), fire_key(a, at(9, 0, 0, 3)));
  EXPECT_EQ(fire_key_json(fire_key(a, at(9, 0))).dump(), "[\"2026-03-02\",\"09:00\",\"write\",60]");
  EXPECT_EQ(fire_key_from(fire_key_json(fire_key(a, at(9, 0)))), fire_key(a, at(9, 0)));
  for (const char* bad : {"[]", "[\"2026-03-02\",\"09:00\",\"write\"]", "[\"2026-03-02\",\"09:00\",\"write\",\"60\"]",
                          "{}", "null"})
    EXPECT_FALSE(fire_key_from(Json::parse(bad))) << bad;
}

// No blocks give none. An unlocked block beats a locked one even when longer; among equals the
// shorter wins, and ties keep the first.
TEST(ItineraryModel, TheLeastInvasiveOfBlocksDueTogether) {
  EXPECT_FALSE(least_invasive({}));
  EXPECT_EQ(least_invasive({block("09:00", 30, "locked", true), block("09:00", 90, "free")})->intention, "free");
  EXPECT_EQ(least_invasive({block("09:00", 60, "first"), block("09:00", 60, "second")})->intention, "first");
  EXPECT_EQ(least_invasive({block("09:00", 60, "long"), block("09:00", 30, "short")})->intention, "short");
}

TEST(ItineraryModel, StatesAndTimeLeftOnTheMomentsOwnDate) {
  Block late = block("22:00", 180);
  EXPECT_EQ(state_of(late, at(21, 59, 59)), "ahead");
  EXPECT_EQ(state_of(late, at(22, 0)), "running");
  EXPECT_EQ(state_of(late, at(23, 59)), "running");
  EXPECT_EQ(minutes_left(late, at(23, 59, 30)), 60);  // it ends at 01:00
  Block morning = block("09:00", 60);
  EXPECT_EQ(state_of(morning, at(10, 0)), "past");
  EXPECT_EQ(minutes_left(morning, at(9, 20, 30)), 39);
  EXPECT_EQ(minutes_left(morning, at(11, 0)), 0);
  Plan plan;
  plan.days[0] = {morning, block("09:30", 60, "other"), late};
  EXPECT_EQ(starts(ahead(plan, at(9, 30))), std::vector<std::string>{"22:00 180 write"});
  EXPECT_EQ(starts(ahead(plan, at(9, 29, 59))).size(), 2u);
}

// Free spans run in minutes from the moment's minute, 14:07:30 giving 847, to 1440. A block under
// way moves the start to its end (900), and one running past midnight ends the free time at its
// start (1320). Overlapping or touching blocks, unsorted ones included, leave one hole.
TEST(ItineraryModel, FreeTimeOfTheRestOfTheDay) {
  struct Case {
    std::vector<Block> blocks;
    int64_t moment;
    std::vector<Span> expected;
  } cases[] = {
      {{}, at(14, 7, 30), {{847, 1440}}},
      {{block("14:00", 60)}, at(14, 7, 30), {{900, 1440}}},
      {{block("15:00", 60)}, at(14, 7), {{847, 900}, {960, 1440}}},
      {{block("22:00", 180)}, at(14, 0), {{840, 1320}}},
      {{block("16:00", 30), block("15:00", 120), block("09:00", 30)}, at(14, 0), {{840, 900}, {1020, 1440}}},
      {{block("15:00", 60), block("16:00", 60)}, at(14, 0), {{840, 900}, {1020, 1440}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(iso_datetime(c.moment));
    EXPECT_EQ(gaps(c.blocks, c.moment), c.expected);
  }
}

// Touching ends don't overlap. apply_day copies a day onto the listed days; copying onto the day
// itself changes nothing and index 9 does not fail. Copies are independent of each other, and the
// input plan is left unchanged.
TEST(ItineraryModel, OverlapsAndCopyingADay) {
  EXPECT_FALSE(overlaps(block("09:00", 60), block("10:00", 60)));
  EXPECT_TRUE(overlaps(block("09:00", 90), block("10:00", 60)));
  Plan plan;
  plan.days[0] = {block("09:00", 60)};
  plan.days[1] = {block("12:00", 30)};
  EXPECT_EQ(apply_day(plan, 0, {0}), plan);
  Plan copied = apply_day(plan, 0, {1, 2, 9});
  EXPECT_EQ(starts(copied.days[1]), starts(plan.days[0]));
  EXPECT_EQ(starts(copied.days[2]), starts(plan.days[0]));
  copied.days[0][0].minutes = 5;
  EXPECT_EQ(copied.days[1][0].minutes, 60);
  EXPECT_EQ(starts(plan.days[1]), std::vector<std::string>{"12:00 30 write"});
}

// Today is the weekday's blocks plus readable extras, sorted by start with weekly ones first at
// equal starts. Extras that aren't an array are ignored. with_today places that merged day at
// today's index in the plan.
TEST(ItineraryModel, TodayIsTheWeeklyDayAndTheExtrasSorted) {
  Plan plan;
  plan.days[0] = {block("09:00", 60, "weekly")};
  Json extras = Json::parse(R"([{"start":"09:00","minutes":30,"intention":"extra"},
                                {"start":"08:00","minutes":30,"intention":"early"},
                                {"start":"bad","minutes":30,"intention":"dropped"}])");
  EXPECT_EQ(starts(today(plan, extras, at(12, 0))),
            (std::vector<std::string>{"08:00 30 early", "09:00 60 weekly", "09:00 30 extra"}));
  EXPECT_EQ(starts(with_today(plan, extras, at(12, 0)).days[0]).size(), 3u);
  EXPECT_EQ(starts(today(plan, "oops", at(12, 0))), std::vector<std::string>{"09:00 60 weekly"});
}

}  // namespace
}  // namespace hushden
