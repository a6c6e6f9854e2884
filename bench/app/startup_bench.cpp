// Copyright (c) 2026 Kestra workbench developers.
// Start-up time and resident memory of KestraPL against a bare Qt main window program.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a program to its end; returns its peak resident memory in KiB, or -1.
long RunToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A settings folder of the benchmark's own, so no real printer is dialled.
  char folder[] = "/tmp/kestra-bench-XXXXXX";
  if (mkdtemp(folder)) {
    setenv("KESTRA_SETTINGS_DIR", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
  }
  long rss = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rss = RunToEnd(args);
    const auto end = std::chrono::steady_clock::now();
    if (rss < 0) {
      state.SkipWithError("the program failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["maxrss_KiB"] = static_cast<double>(rss);
}

void BM_BareQtMainWindow(benchmark::State& state) {
  Measure(state, {KESTRA_BARE_PATH});
}

void BM_KestraPLStartup(benchmark::State& state) {
  Measure(state, {KESTRA_PL_PATH, "--emulator", "--exit-when-idle"});
}

// Single runs, repeated: the median is the figure to compare, since one run now
// and then waits on a busy machine far longer than the rest.
BENCHMARK(BM_BareQtMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_KestraPLStartup)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
