// Copyright (c) 2026 Kestra workbench developers.
// Benchmark of RenderPNG against the floor: libpng alone encoding the same finished canvas.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include "TRXPrintoutRendering.h"
#include "rendering/image_writers.h"
#include "rendering/rasterizer.h"
#include "streamgen/streamgen.h"

namespace {

using kestra::rendering::TPaperFormat;
using kestra::rendering::TPrintoutCanvas;

// CPU time of this thread: on a shared machine it shows the work done,
// where the wall clock also shows the other processes.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

// The floor: the PNG of a canvas that is already drawn, with the library's
// settings (1 bit, palette, no filter, the same zlib level) and nothing else.
std::size_t LibpngOnly(const TPrintoutCanvas& canvas, std::vector<std::uint8_t>& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.Width()),
               static_cast<png_uint_32>(canvas.Height()), 1, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
  png_set_PLTE(png, info, palette, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kestra::rendering::kPngCompressionLevel);
  png_write_info(png, info);
  for (int y = 0; y < canvas.Height(); ++y)
    png_write_row(png, const_cast<png_bytep>(canvas.Row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

// Peak resident memory of one RenderPNG call on its own, in MB: measured in a
// child process forked before this process holds any picture, so that only
// the stream, the libraries and what RenderPNG itself allocates count.
// Also gives the child's resident memory just before the call.
std::pair<double, double> RenderPngPeakMB(const std::vector<std::uint8_t>& stream) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return {0, 0};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    uint8_t* output = nullptr;
    int32_t size = 0;
    RenderPNG(stream.data(), static_cast<int32_t>(stream.size()), &output, &size, 82, nullptr);
    FreeAndNilOutput(&output);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double mb[2] = {static_cast<double>(after.ru_maxrss) / 1024,
                          static_cast<double>(before.ru_maxrss) / 1024};
    const ssize_t written = write(pipeFds[1], mb, sizeof mb);
    _exit(written == sizeof mb ? 0 : 1);
  }
  close(pipeFds[1]);
  double mb[2] = {0, 0};
  if (read(pipeFds[0], mb, sizeof mb) != sizeof mb)
    mb[0] = mb[1] = 0;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  return {mb[0], mb[1]};
}

// Each iteration times the whole RenderPNG call and then the floor on the same
// canvas, so both see the same machine state; the counters give both means,
// their ratio, the peak resident memory of RenderPNG alone and of this whole
// process (which also holds the floor's picture and file).
void RenderVsFloor(benchmark::State& state, const std::vector<std::uint8_t>& stream) {
  const auto [renderPeak, baseline] = RenderPngPeakMB(stream);
  const TPrintoutCanvas canvas = kestra::rendering::RasterizeRecords(stream, 82);
  std::vector<std::uint8_t> floorPng;
  double renderSeconds = 0, floorSeconds = 0, renderCpu = 0, floorCpu = 0;
  std::int64_t pngBytes = 0;
  for (auto _ : state) {
    const double c0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    uint8_t* output = nullptr;
    int32_t size = 0;
    if (RenderPNG(stream.data(), static_cast<int32_t>(stream.size()), &output, &size, 82,
                  nullptr) != TRX_RENDER_OK) {
      state.SkipWithError("RenderPNG failed");
      break;
    }
    FreeAndNilOutput(&output);
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = ThreadCpuSeconds();
    benchmark::DoNotOptimize(LibpngOnly(canvas, floorPng));
    const auto t2 = std::chrono::steady_clock::now();
    const double c2 = ThreadCpuSeconds();
    renderCpu += c1 - c0;
    floorCpu += c2 - c1;
    renderSeconds += std::chrono::duration<double>(t1 - t0).count();
    floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    pngBytes = size;
  }
  const double n = static_cast<double>(state.iterations());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["render_ms"] = 1000 * renderSeconds / n;
  state.counters["floor_ms"] = 1000 * floorSeconds / n;
  state.counters["ratio"] = renderSeconds / floorSeconds;
  state.counters["render_cpu_ms"] = 1000 * renderCpu / n;
  state.counters["floor_cpu_ms"] = 1000 * floorCpu / n;
  state.counters["cpu_ratio"] = renderCpu / floorCpu;
  state.counters["rows"] = canvas.Height();
  state.counters["png_kB"] = static_cast<double>(pngBytes) / 1024;
  state.counters["render_peak_MB"] = renderPeak;
  state.counters["before_call_MB"] = baseline;
  state.counters["process_peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_Receipt500(benchmark::State& state) {
  static const auto stream = kestra::streamgen::Receipt(TPaperFormat::Wide(), 500);
  RenderVsFloor(state, stream);
}
BENCHMARK(BM_Receipt500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Report20000(benchmark::State& state) {
  static const auto stream = kestra::streamgen::DailyReport(TPaperFormat::Wide(), 20000);
  RenderVsFloor(state, stream);
}
BENCHMARK(BM_Report20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
