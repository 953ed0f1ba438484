// The tick's two itinerary steps with a full week: 7 days of 48 half-hour blocks in
// config.json and 50 blocks added for today, read and checked once a second.
//
//   itinerary_tick/0   check_itinerary + maybe_brief_itinerary, nothing due, the day's
//                      summary answered (every second of a planned day)   (target median < 0.1 ms)
//   itinerary_tick/1   the same before the summary is answered, the person away
//   itinerary_tick/2   the same with the person present: the briefing reads the blocks
//                      ahead and shows the summary on the opening screen; every later
//                      tick of the day finds it shown (the summary's drawing is
//                      measured under Wine by bench_itinerary_summary)
#include <benchmark/benchmark.h>

#include "common/localtime.h"
#include "itinerary/itinerary.h"
#include "itinerary/today.h"
#include "session/screen.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "toolkit/toolkit.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

void prepare_week(bool answered) {
  sim::reset();
  Json plan = Json::object();
  for (const std::string& day : DAYS) {
    Json blocks = Json::array();
    for (int i = 0; i < 48; ++i)
      blocks.push_back(block_json(make_block("planned block " + std::to_string(i), i * 30, 30)));
    plan[day] = std::move(blocks);
  }
  Json extras = Json::array();
  for (int i = 0; i < 50; ++i) extras.push_back(block_json(make_block("extra " + std::to_string(i), i * 25 + 7, 20, false)));
  config() = DEFAULT_CONFIG();
  config()["itinerary"] = std::move(plan);
  config()["itinerary_today"] = {{"date", "2026-03-02"}, {"answered", answered},   {"agreed", answered},
                                 {"skipped", Json::array()}, {"extra", std::move(extras)}};
  reset_itinerary_state();
}

void BM_ItineraryTick(benchmark::State& state) {
  prepare_week(state.range(0) == 0);
  sim::set_idle_seconds(state.range(0) == 1 ? 120 : 0);
  // The opening screen, as the program always has it before its first tick.
  tk::reset();
  tk::WindowOptions question;
  question.fullscreen = true;
  app().question_window = tk::create_window(question);
  build_question_screen(app().question_window);
  // A minute in which no block starts: nothing is due.
  const int64_t now = local_us_from(2026, 3, 2, 10, 5, 30);
  for (auto _ : state) {
    benchmark::DoNotOptimize(check_itinerary(now));
    benchmark::DoNotOptimize(maybe_brief_itinerary(now));
  }
}
BENCHMARK(BM_ItineraryTick)->Name("itinerary_tick")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace hushden
