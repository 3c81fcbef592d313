#pragma once
// The songs of the local service's sample album, asked for over HTTP as a host would.
#include <chrono>
#include <optional>
#include <string>

#include "foundation/value_guards.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/world.h"

namespace melvo::test {

// The album's song records in order; an empty list when the service gave none within 15 s.
inline Value sampleAlbumSongs(platform::World& world, const localservice::LocalService& service) {
  std::optional<Value> reply;
  bool done = false;
  platform::HttpRequest request;
  request.url = service.baseUrl() + "/api.php?__call=content.getAlbumDetails&albumid=2260001&_format=json";
  platform::HttpClient::shared().start(std::move(request), [&](platform::HttpResponse response) {
    done = true;
    if (response.ok() && response.isSuccessStatus()) reply = platform::readJson(response.body);
  });
  drivenLoop(world).runUntil([&] { return done; }, std::chrono::seconds(15));
  const Value* list = reply ? Util::get(*reply, "list") : nullptr;
  return Util::isNonEmptyArray(list) ? *list : Value::array();
}

}  // namespace melvo::test
