// Autocomplete round trip over loopback, from the search socket client's send to the reply
// callback on the main loop, against a bare Beast echo of the same message (a blocking client
// and server, no JSON, no main loop). A second client run gets a fixed copy of the answer, so
// the endpoint's catalogue search is left out. All report the median and 99th percentile of
// their round trips as counters (microseconds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "melvo/localservice/local_service.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"
#include "service/search_socket.h"

namespace {

using namespace melvo;
using Clock = std::chrono::steady_clock;

void reportPercentiles(benchmark::State& state, std::vector<double> micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))]; };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
}

std::filesystem::path freshSandbox() {
  std::random_device random;
  auto dir = std::filesystem::temp_directory_path() / ("melvo-bench-socket-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  return dir;
}

struct Delegate : WebSocketMelvoDelegate {
  bool handleResponse(Value& reply) override {
    ++replies;
    last = reply;
    return true;
  }
  void handleFailure(const OptionalError&) override { ++failures; }
  int replies = 0;
  int failures = 0;
  Value last;
};

// The request message (its URL carries the common parameters, read from the current World).
std::string theMessage() { return search_socket::autocompleteRequest("harbour", 1767225600.0).toBytes(); }

// The same message for the bare echo, made in a World of its own.
std::string theMessageOutsideAWorld() {
  const auto sandbox = freshSandbox();
  std::string message;
  {
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.sandboxRoot = sandbox;
    platform::World world(options);
    message = theMessage();
  }
  std::filesystem::remove_all(sandbox);
  return message;
}

// A World of its own on a fresh sandbox with the search socket opened to the service.
struct SocketWorld {
  explicit SocketWorld(localservice::LocalService& service) : sandbox(freshSandbox()) {
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.sandboxRoot = sandbox;
    world = std::make_unique<platform::World>(options);
    ApiHosts::setSocketServerHostName(service.socketUrl());
    socket().openConnection();
    opened = drivenLoop(*world).runUntil([&] { return socket().readyState() == 1; }, std::chrono::seconds(10));
  }
  ~SocketWorld() {
    world.reset();
    std::filesystem::remove_all(sandbox);
  }
  WebSocketMelvo& socket() { return WebSocketMelvo::sharedManager(); }
  // Sends the message and waits for one more answer; false when none came.
  bool ask(const std::string& message) {
    const int before = delegate->replies;
    socket().startRequest(message, delegate);
    return drivenLoop(*world).runUntil([&] { return delegate->replies > before || delegate->failures > 0; },
                           std::chrono::seconds(10)) &&
           delegate->replies > before;
  }

  std::filesystem::path sandbox;
  std::unique_ptr<platform::World> world;
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  bool opened = false;
};

// The bytes of the endpoint's answer to theMessage().
std::string fixedReplyBytes(localservice::LocalService& service) {
  SocketWorld sw(service);
  if (!sw.opened || !sw.ask(theMessage())) return {};
  return sw.delegate->last.dump();
}

// state.range(0): 0 the endpoint searches the catalogue for every request; 1 it sends back a
// copy of the first answer as it is (the client's share of the round trip without the search).
void BM_SearchSocketAutocompleteRoundTrip(benchmark::State& state) {
  const bool scripted = state.range(0) != 0;
  localservice::LocalService service;
  if (!service.start()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  {
    SocketWorld sw(service);
    if (!sw.opened) {
      state.SkipWithError("the socket did not open");
      return;
    }
    const std::string message = theMessage();
    if (scripted) {
      if (!sw.ask(message)) {
        state.SkipWithError("no first answer");
        return;
      }
      service.webSocket().script(localservice::SocketScript::raw(sw.delegate->last.dump()).always());
    }
    auto& socket = sw.socket();
    auto& world = *sw.world;
    auto delegate = sw.delegate;
    std::vector<double> samples;
    for (auto _ : state) {
      const int before = delegate->replies;
      const auto start = Clock::now();
      socket.startRequest(message, delegate);
      drivenLoop(world).runUntil([&] { return delegate->replies > before || delegate->failures > 0; },
                     std::chrono::seconds(10));
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(seconds);
      samples.push_back(seconds * 1e6);
    }
    if (delegate->failures > 0) state.SkipWithError("a request failed");
    reportPercentiles(state, std::move(samples));
  }
}
BENCHMARK(BM_SearchSocketAutocompleteRoundTrip)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Round trips of `message` between a blocking Beast client and a bare Beast server on loopback.
// The server echoes each message, or answers it with `answer` when one is given; with `parse`
// the client reads the answer once with the reader of outside JSON.
void bareRoundTrips(benchmark::State& state, const std::string& message, const std::optional<std::string>& answer,
                    bool parse) {
  namespace asio = boost::asio;
  namespace websocket = boost::beast::websocket;
  using tcp = asio::ip::tcp;

  asio::io_context serverIo;
  tcp::acceptor acceptor(serverIo, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = acceptor.local_endpoint().port();
  std::thread server([&] {
    try {
      tcp::socket peer(serverIo);
      acceptor.accept(peer);
      peer.set_option(tcp::no_delay(true));
      websocket::stream<tcp::socket> ws(std::move(peer));
      ws.accept();
      boost::beast::flat_buffer buffer;
      for (;;) {
        ws.read(buffer);
        if (answer) {
          ws.text(true);
          ws.write(asio::buffer(*answer));
        } else {
          ws.text(ws.got_text());
          ws.write(buffer.data());
        }
        buffer.consume(buffer.size());
      }
    } catch (...) {
      // the client went away
    }
  });

  asio::io_context clientIo;
  websocket::stream<tcp::socket> ws(clientIo);
  ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  ws.next_layer().set_option(tcp::no_delay(true));
  ws.handshake("127.0.0.1:" + std::to_string(port), "/");
  ws.binary(!answer.has_value());
  boost::beast::flat_buffer buffer;
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    ws.write(asio::buffer(message));
    ws.read(buffer);
    if (parse) {
      auto parsed = platform::readJson(boost::beast::buffers_to_string(buffer.data()));
      benchmark::DoNotOptimize(parsed);
    }
    buffer.consume(buffer.size());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1e6);
  }
  boost::beast::error_code ignored;
  ws.close(websocket::close_code::normal, ignored);
  server.join();
  reportPercentiles(state, std::move(samples));
}

void BM_BareBeastEcho(benchmark::State& state) { bareRoundTrips(state, theMessageOutsideAWorld(), std::nullopt, false); }
BENCHMARK(BM_BareBeastEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor of the scripted round trip: the server answers each message with the bytes of the
// endpoint's answer, and the client parses them once.
void BM_AutocompleteFloor(benchmark::State& state) {
  std::string reply;
  {
    localservice::LocalService service;
    if (!service.start()) {
      state.SkipWithError("the local service did not start");
      return;
    }
    reply = fixedReplyBytes(service);
    service.stop();
  }
  if (reply.empty()) {
    state.SkipWithError("no answer to copy");
    return;
  }
  bareRoundTrips(state, theMessageOutsideAWorld(), reply, true);
}
BENCHMARK(BM_AutocompleteFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
