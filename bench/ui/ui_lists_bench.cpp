// Showing the add-images dialog on a folder of 500 photos until its folder list
// is filled: the document's edit snapshot, the page list and the folder list.
#include "AddImagesDialog.h"
#include "IconCache.h"
#include "ImageUiFixture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace brimfold;

void BM_ShowAddImagesOn500Photos(benchmark::State& state) {
  test::ImageUiFixture f;
  // Real camera-sized files: the list reads names, sizes and dates only.
  std::string jpeg = test::JpegBytes(test::PatternImage(1600, 1200), 85);
  for (int i = 0; i < 500; ++i)
    test::WriteBytes(f.photos / ("IMG_" + std::to_string(1000 + i) + ".jpg"), jpeg);
  f.settings.SetLastImageDirectory(f.photos.string());
  ui::JIconCache icons;
  icons.Init({});
  icons.WaitForWorker();
  ui::ImageDialogServices services = f.Services();
  services.icons = &icons;
  for (auto _ : state) {
    ui::JAddImagesDialog dialog(services);
    dialog.BeginSession();
    dialog.show();
    if (dialog.FolderList().RecordCount() != 500)
      state.SkipWithError("the folder list is not filled");
    state.PauseTiming();
    dialog.reject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowAddImagesOn500Photos)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
