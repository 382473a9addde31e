// The download engine against libcurl, fetching one 256 MiB file from nginx on loopback in the same run. The engine
// should reach at least 0.8 of curl's rate, with memory that does not grow with the file: its handler keeps
// nothing, as a handler that writes to disk would.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/sync.h"
#include "net/download_task_manager.h"
#include "support/peers.h"

namespace {

using namespace Orrin;
using namespace Orrin::Base;

// Prepares one file and one server on first use, times libcurl and then the engine fetching that
// file, and prints the ratio of their rates. Both sides count the bytes they are given and discard
// them, and a total other than kFileSize fails the run. RateReporter collects the rates while the
// normal console output goes on, and main looks them up by benchmark name once all runs are over.
constexpr int64_t kFileSize = int64_t{256} << 20;

/// The served file and the server, made once for all runs.
struct Site {
  std::filesystem::path folder;
  std::unique_ptr<Testing::NginxPeer> server;

  Site() {
    folder = std::filesystem::temp_directory_path() / "orrin-http-bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "big.bin";
    // The file stays in the temporary folder between runs and is reused if its size matches. The
    // contents are not compared, so a changed fill pattern needs the old file removed.
    if (!std::filesystem::exists(file) || static_cast<int64_t>(std::filesystem::file_size(file)) != kFileSize) {
      std::ofstream out(file, std::ios::binary);
      std::string block(1 << 20, '\0');
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
      // 256 writes of 1 MiB. The size must be a multiple of the block, or the last write would
      // overshoot and the file would be rebuilt on every start.
      for (int64_t written = 0; written < kFileSize; written += static_cast<int64_t>(block.size())) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    // Started only after the file is complete: the stream above closed at the end of its block.
    server = std::make_unique<Testing::NginxPeer>(Testing::NginxPeer::Options{.root = folder});
  }
  std::string Url() const { return server->Url("/big.bin"); }
};

// Built at the first call, which both benchmarks make before their timed loops, so writing the
// file is never timed.
Site& TheSite() {
  static Site site;
  return site;
}

/// Resident memory in KiB.
int64_t ResidentKiB() {
  // Linux lists the value as "VmRSS:" followed by a number in kB, so the word after the label is
  // the result. Without such a line the answer is 0.
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      int64_t kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

// Serves one request: a new handler is made for each, so the counter starts at 0 and the event
// never needs a reset. The failure text is stored before the event is set, because the waiting
// benchmark reads it as soon as Wait returns.
class CountingHandler : public Object, public DownloadHandler {
  ORRIN_OBJECT_CLASS;

 public:
  void OnDataStream(const Ref<Task>&, const Bytes&, int32_t length) override { received += length; }
  void OnFinished(const Ref<Task>&) override { ended.Set(); }
  void OnError(const Ref<Task>&, int32_t, const std::string& text) override {
    failure = text;
    ended.Set();
  }
  std::atomic<int64_t> received{0};
  std::string failure;
  WaitEvent ended{ResetMode::Manual};
};

void DownloadEngine(benchmark::State& state) {
  const std::string url = TheSite().Url();
  const Ref<HttpDownload> downloads = New<HttpDownload>(false);
  const int64_t before = ResidentKiB();
  int64_t peak = before;
  for (auto _ : state) {
    auto handler = New<CountingHandler>();
    downloads->Request(url, "", handler, 0, -1);
    // Blocks until OnFinished or OnError sets the event; there is no time limit.
    handler->ended.Wait();
    if (!handler->failure.empty() || handler->received != kFileSize) state.SkipWithError(handler->failure.c_str());
    // Sampled after each download, so the counter shows memory still resident once a file is done.
    // The peak starts at the first reading and the growth is never negative.
    peak = std::max(peak, ResidentKiB());
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  state.counters["rss_growth_MiB"] = static_cast<double>(peak - before) / 1024.0;
}

size_t Discard(char*, size_t size, size_t count, void* received) {
  *static_cast<int64_t*>(received) += static_cast<int64_t>(size * count);
  // libcurl takes any other number than the bytes it offered as a write error and aborts the
  // transfer.
  return size * count;
}

void Curl(benchmark::State& state) {
  const std::string url = TheSite().Url();
  // One handle serves all iterations, which lets libcurl keep its connection open between them.
  CURL* curl = curl_easy_init();
  for (auto _ : state) {
    int64_t received = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    // The byte count also catches an HTTP error page, for which curl_easy_perform still returns
    // CURLE_OK.
    if (curl_easy_perform(curl) != CURLE_OK || received != kFileSize) state.SkipWithError("curl failed");
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Real time is used because the engine's benchmark thread mostly waits, so its CPU time would say
// little about the rate.
BENCHMARK(Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DownloadEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// Notes each run's rate, to compare the two at the end.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // SetBytesProcessed produces this counter; a run without it is printed but not noted.
      const auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) rates[run.benchmark_name()] = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The final 0 keeps a value already set in the environment.
  setenv("ORRIN_SOURCE_DIR", ORRIN_BENCH_SOURCE_DIR, 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The library appends the iteration count and the real-time mark to the name. Changing either in
  // the registrations without changing these strings would make the comparison line disappear.
  const auto curl = reporter.rates.find("Curl/iterations:3/real_time");
  const auto engine = reporter.rates.find("DownloadEngine/iterations:3/real_time");
  // A filter on the command line can leave either run out, and then no ratio is printed. Rates of
  // 1.6 and 2.0 GB/s would print 0.80.
  if (curl != reporter.rates.end() && engine != reporter.rates.end() && curl->second > 0) {
    std::printf("download engine / curl: %.2f of curl's rate\n", engine->second / curl->second);
  }
  benchmark::Shutdown();
  return 0;
}
