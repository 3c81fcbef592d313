// The benchmarks' main: Google Benchmark's own, except that a filter anchored at the end of a
// name ("BM_Page$") also matches the benchmarks measured in real time, whose names end in
// "/real_time".
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each unescaped "$" of the pattern becomes "(/real_time)?$".
std::string anchoredAtRealTime(const std::string& pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      out += pattern.substr(i, 2);
      ++i;
    } else if (pattern[i] == '$') {
      out += "(/real_time)?$";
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
    if (args[i].rfind(kFilter, 0) == 0) args[i] = kFilter + anchoredAtRealTime(args[i].substr(std::strlen(kFilter)));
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
