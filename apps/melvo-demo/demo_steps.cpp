#include "demo_steps.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ciphers.h"
#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"
#include "platform/net/http_client.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"

namespace melvo::demo {
namespace {

using platform::World;

// A GET on the real HTTP client, waited for on the main loop.
std::optional<Value> fetchJson(World& world, const std::string& url) {
  std::optional<Value> result;
  bool done = false;
  platform::HttpRequest request;
  request.url = url;
  request.timeoutSeconds = 10;
  platform::HttpClient::shared().start(std::move(request), [&](platform::HttpResponse response) {
    done = true;
    if (!response.ok() || !response.isSuccessStatus()) return;
    auto parsed = Value::parse(response.body, nullptr, false);
    if (!parsed.is_discarded()) result = std::move(parsed);
  });
  world.runUntil([&] { return done; }, std::chrono::seconds(15));
  return result;
}

bool diskCacheStep(World& world) {
  Value stored = {{"greeting", "hello from the demo"}, {"launches", 1}};
  Util::saveDataToDisk("demoData", "demoKey", stored);
  auto back = Util::loadDataFromDisk("demoData", "demoKey");
  bool ok = back && *back == stored;
  std::printf("disk cache: saved %s to \"%s\", read back %s\n", stored.dump().c_str(),
              Util::pathForDataFile("demoData").filename().c_str(), ok ? "the same value" : "something else");
  return ok;
}

bool streamUrlStep(World& world, const std::string& apiHost) {
  auto reply = fetchJson(world, apiHost + "/api.php?__call=content.getAlbumDetails&albumid=2260001&_format=json");
  const Value* songs = reply ? Util::get(*reply, "list") : nullptr;
  const Value* first = Util::isNonEmptyArray(songs) ? &(*songs)[0] : nullptr;
  const Value* info = first ? Util::get(*first, "more_info") : nullptr;
  const Value* enc = info ? Util::get(*info, "encrypted_media_url") : nullptr;
  if (!Util::isNonEmptyString(enc)) {
    std::printf("stream URL: the album reply had no enciphered stream URL\n");
    return false;
  }
  auto url = Util::decryptMediaUrl(enc);
  std::printf("stream URL: \"%s\" deciphers to %s\n", Util::get(*first, "title") ? Util::get(*first, "title")->get<std::string>().c_str() : "?",
              url ? url->c_str() : "(nothing)");
  return url.has_value() && Util::isValidMediaUrl(url);
}

}  // namespace

bool runAll(World& world, const std::string& apiHost) {
  std::printf("world: real mode, sandbox %s\n", world.options().sandboxRoot.c_str());
  bool ok = true;
  ok = diskCacheStep(world) && ok;
  ok = streamUrlStep(world, apiHost) && ok;
  return ok;
}

}  // namespace melvo::demo
