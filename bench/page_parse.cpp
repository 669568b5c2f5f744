// Reading and writing a page through the document model against gumbo's parse
// alone: the model and the writer should add little to the parser's own cost.
#include "page/DomDocument.h"
#include "page/DomWriter.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <chrono>
#include <string>

namespace {

// About 1 MB of the markup pages are made of: nested tables of image blocks with
// the format's attributes, captions with entities, comments and styles.
const std::string& OneMegabytePage() {
  static const std::string page = [] {
    std::string html = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "<meta name=\"BFIM\" content=\"BFLD_ROW_1,2,1\"><title>Page</title>"
                       "<style>td { font-family: Tahoma; }</style></head>\n<body bgcolor=\"#ffffff\">\n"
                       "<table width=\"800\" align=\"center\"><tr><td>\n";
    for (int i = 0; html.size() < 1024 * 1024; ++i) {
      std::string n = std::to_string(i);
      html += "<table BFID=\"FX\" BFSQ=\"ROW_" + std::to_string(i % 2 + 1) +
              "\" BFW=\"270\" BFH=\"276\" align=\"center\" width=\"270\" cellpadding=\"0\" border=\"0\" "
              "style=\"margin:0 auto 22px auto;\">\n<tr><td align=\"center\" valign=\"middle\" BFW=\"270\" "
              "BFH=\"236\" bgcolor=\"#ffffff\"><img BFID=\"UI\" border=\"0\" src=\"./page/photo_" + n +
              ".jpg\" width=\"234\" height=\"224\"></td></tr>\n<tr><td align=\"center\" valign=\"top\" BFL=\"1\" "
              "style=\"padding:10px 4px 0 4px; font-size:14px; color:#6b7480;\">Photo&nbsp;" + n +
              " &amp; its caption &#8211; condition <b>as new</b>, shipped &quot;as is&quot;</td></tr>\n</table>\n"
              "<!-- block " + n + " -->\n";
    }
    html += "<!-- BFLD_ROW_1 -->\n</td></tr></table>\n</body></html>\n";
    return html;
  }();
  return page;
}

void GumboParseOnce(const std::string& html) {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  benchmark::DoNotOptimize(output);
  gumbo_destroy_output(&options, output);
}

void BM_GumboParse(benchmark::State& state) {
  const std::string& html = OneMegabytePage();
  for (auto _ : state) GumboParseOnce(html);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

// Parse into the model and write it out again. The counter "vs_gumbo" is this
// time over gumbo's parse alone, each round timed beside one gumbo parse so
// that both see the same machine load.
void BM_ModelParseAndWrite(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& html = OneMegabytePage();
  Clock::duration model{};
  Clock::duration gumbo{};
  for (auto _ : state) {
    auto start = Clock::now();
    {
      brimfold::page::Document doc = brimfold::page::Document::Parse(html);
      std::string text = brimfold::page::Serialize(doc);
      benchmark::DoNotOptimize(text.data());
    }
    model += Clock::now() - start;
    state.PauseTiming();
    auto gumboStart = Clock::now();
    GumboParseOnce(html);
    gumbo += Clock::now() - gumboStart;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
  state.counters["vs_gumbo"] = static_cast<double>(model.count()) / static_cast<double>(gumbo.count());
}

BENCHMARK(BM_GumboParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelParseAndWrite)->Unit(benchmark::kMillisecond);

} // namespace
