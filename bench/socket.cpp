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
  void handleResponse(Value& reply) override {
    ++replies;
    last = reply;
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
    platform::WorldOptions options;
    options.sandboxRoot = sandbox;
    platform::World world(options);
    message = theMessage();
  }
  std::filesystem::remove_all(sandbox);
  return message;
}

// The bytes of the endpoint's answer to theMessage(), from a World of its own.
std::string fixedReplyBytes(localservice::LocalService& service) {
  const auto sandbox = freshSandbox();
  std::string bytes;
  {
    platform::WorldOptions options;
    options.sandboxRoot = sandbox;
    platform::World world(options);
    ApiHosts::setSocketServerHostName(service.socketUrl());
    auto& socket = WebSocketMelvo::sharedManager();
    auto delegate = std::make_shared<Delegate>();
    socket.openConnection();
    if (world.runUntil([&] { return socket.readyState() == 1; }, std::chrono::seconds(10))) {
      socket.startRequest(theMessage(), delegate);
      if (world.runUntil([&] { return delegate->replies > 0; }, std::chrono::seconds(10))) bytes = delegate->last.dump();
    }
    socket.closeSocket();
  }
  std::filesystem::remove_all(sandbox);
  return bytes;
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
  const auto sandbox = freshSandbox();
  {
    platform::WorldOptions options;
    options.sandboxRoot = sandbox;
    platform::World world(options);
    ApiHosts::setSocketServerHostName(service.socketUrl());
    auto& socket = WebSocketMelvo::sharedManager();
    auto delegate = std::make_shared<Delegate>();
    socket.openConnection();
    if (!world.runUntil([&] { return socket.readyState() == 1; }, std::chrono::seconds(10))) {
      state.SkipWithError("the socket did not open");
      return;
    }
    const std::string message = theMessage();
    if (scripted) {
      socket.startRequest(message, delegate);
      if (!world.runUntil([&] { return delegate->replies > 0; }, std::chrono::seconds(10))) {
        state.SkipWithError("no first answer");
        return;
      }
      service.webSocket().script(localservice::SocketScript::raw(delegate->last.dump()).always());
    }
    std::vector<double> samples;
    for (auto _ : state) {
      const int before = delegate->replies;
      const auto start = Clock::now();
      socket.startRequest(message, delegate);
      world.runUntil([&] { return delegate->replies > before || delegate->failures > 0; },
                     std::chrono::seconds(10));
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(seconds);
      samples.push_back(seconds * 1e6);
    }
    if (delegate->failures > 0) state.SkipWithError("a request failed");
    reportPercentiles(state, std::move(samples));
  }
  std::filesystem::remove_all(sandbox);
}
BENCHMARK(BM_SearchSocketAutocompleteRoundTrip)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BareBeastEcho(benchmark::State& state) {
  const std::string message = theMessageOutsideAWorld();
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
        ws.text(ws.got_text());
        ws.write(buffer.data());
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
  ws.binary(true);
  boost::beast::flat_buffer buffer;
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    ws.write(asio::buffer(message));
    ws.read(buffer);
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
BENCHMARK(BM_BareBeastEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor of the scripted round trip: a bare Beast server answering each message with the
// same answer bytes, and a blocking client that sends the request, reads the answer and parses
// it once with the reader of outside JSON.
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
  const std::string message = theMessageOutsideAWorld();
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
      ws.text(true);
      boost::beast::flat_buffer buffer;
      for (;;) {
        ws.read(buffer);
        buffer.consume(buffer.size());
        ws.write(asio::buffer(reply));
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
  ws.text(true);
  boost::beast::flat_buffer buffer;
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    ws.write(asio::buffer(message));
    ws.read(buffer);
    auto parsed = platform::readJson(boost::beast::buffers_to_string(buffer.data()));
    benchmark::DoNotOptimize(parsed);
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
BENCHMARK(BM_AutocompleteFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
