/*
 * Builds one nested Value from the caller's id and title, deriving year, artist and album from i
 * so that many records share them.
 */
#pragma once
// A song record as the service sends it (about 600 bytes of JSON), for the library benchmarks.
#include <string>

#include "platform/runtime/value.h"

namespace melvo::bench {

inline Value sampleSong(const std::string& id, const std::string& title, int i) {
  // The remainders repeat at different periods: i = 805 gives artist ar205, album al5 and year
  // 1985, while i = 5 gives ar5 with the same album and year.
  const std::string artist = "ar" + std::to_string(i % 300);
  return Value{{"id", id},
               {"title", title},
               {"type", "song"},
               {"year", std::to_string(1980 + i % 40)},
               {"language", "english"},
               {"image", "https://img.example/" + id + "-150x150.jpg"},
               {"perma_url", "https://example/song/" + id},
               {"more_info",
                {{"album_id", "al" + std::to_string(i % 800)},
                 {"album", "Album " + std::to_string(i % 800)},
                 {"duration", "215"},
                 {"encrypted_media_url", std::string(120, 'x')},
                 {"rights", {{"code", "0"}, {"cacheable", "true"}}},
                 {"artistMap",
                  {{"primary_artists", {{{"id", artist}, {"name", "Artist " + artist}, {"role", "singer"}}}}}}}}};
}

}  // namespace melvo::bench
