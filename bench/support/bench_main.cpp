// The benchmarks' main: Google Benchmark's own, except that a filter anchored at the end of a
// name ("BM_Page$") also matches the names the library extends with a benchmark's run
// settings: "/iterations:1", "/repeats:3", "/min_time:...", "/min_warmup_time:...",
// "/threads:2", "/real_time" and "/manual_time" (arguments such as "/rows:100" stay part of the
// name).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The run settings the library appends to a benchmark's name, in any number.
constexpr const char* kRunSettings =
    "(/(iterations|repeats|min_time|min_warmup_time|threads):[^/]+|/real_time|/manual_time)*$";

// Each unescaped "$" of the pattern becomes kRunSettings.
std::string anchoredAtRunSettings(const std::string& pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      out += pattern.substr(i, 2);
      ++i;
    } else if (pattern[i] == '$') {
      out += kRunSettings;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  constexpr const char* kFilter = "--benchmark_filter=";
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind(kFilter, 0) == 0) args[i] = kFilter + anchoredAtRunSettings(args[i].substr(std::strlen(kFilter)));
  }
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  int count = static_cast<int>(pointers.size());
  benchmark::Initialize(&count, pointers.data());
  if (benchmark::ReportUnrecognizedArguments(count, pointers.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
