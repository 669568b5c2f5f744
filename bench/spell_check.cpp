// Checking a whole page: a seller's page of about 10,000 words, one in fifty
// misspelt and each problem answered with Change. Hunspell's suggestions cost
// far more than walking the page, judging words and writing changes back, so
// the two are measured apart.
#include "page/DomDocument.h"
#include "tools/PageSpellCheck.h"
#include "tools/SpellChecker.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string& TenThousandWordPage() {
  static const std::string page = [] {
    const char* words[] = {"condition", "shipping", "<b>original</b>", "box", "works", "perfectly", "with",
                           "the",       "charger",  "and",             "a",   "small", "scratch"};
    std::string html = "<html><head><title>Items</title></head><body>";
    for (int block = 0; block < 200; ++block) {
      html += "<table><tr><td><p>";
      for (int i = 0; i < 50; ++i) html += std::string(i == 25 ? "recieve" : words[(block + i) % 13]) + " ";
      html += "</p></td></tr></table>\n";
    }
    return html + "</body></html>";
  }();
  return page;
}

void CheckPage(benchmark::State& state, bool suggest) {
  brimfold::tools::SpellChecker checker;
  if (!checker.SetMainDictionary("/usr/share/hunspell/en_US.dic")) {
    state.SkipWithError("no en_US dictionary");
    return;
  }
  for (auto _ : state) {
    brimfold::page::Document doc = brimfold::page::Document::Parse(TenThousandWordPage());
    brimfold::tools::PageSpellCheck check(doc, checker);
    benchmark::DoNotOptimize(brimfold::tools::RunPageSpellCheck(check, [&](brimfold::tools::SpellChecker& c) {
      if (suggest) c.ComputeSuggestions();
      return std::pair{brimfold::tools::SpellAnswer::Change, suggest ? c.Replacement() : std::string("receive")};
    }));
  }
}
// With Hunspell's suggestions computed for every problem, as the dialog does.
void BM_CheckPageWithSuggestions(benchmark::State& state) { CheckPage(state, true); }
// The walk, the judging and the write-back alone.
void BM_CheckPageTypedReplacement(benchmark::State& state) { CheckPage(state, false); }
BENCHMARK(BM_CheckPageWithSuggestions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckPageTypedReplacement)->Unit(benchmark::kMillisecond);

} // namespace
