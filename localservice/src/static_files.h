#pragma once
// Static content of the local service: rendered artwork and files from folders.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace melvo::localservice::detail {

struct StaticFile {
  std::string contentType;
  std::string body;
};

// True for one plain path component: not empty, no "/" or "\", not "." or "..", no NUL or
// control characters.
bool isPlainFileName(const std::string& name);

// The file `name` inside `folder`, read whole, when `name` is a plain file name and the file
// resolves inside the folder.
std::optional<StaticFile> readFileInside(const std::filesystem::path& folder, const std::string& name);

// Artwork "<name>-<W>x<H>.<jpg|png>" (a name without a size token renders at 500x500) as a
// picture of that size in a colour drawn from the name. nullopt for a name that is not plain.
std::optional<StaticFile> renderArtwork(const std::string& fileName);

// Content type by file extension.
std::string contentTypeFor(const std::string& fileName);

// Percent-decoding of URL query and form text ("+" as a blank when `plusAsSpace`).
std::string percentDecode(const std::string& text, bool plusAsSpace);
// "a=1&b=2" into its decoded pairs, in order; a field without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> parseUrlEncoded(const std::string& text);
// The cookies of a Cookie header field ("a=1; b=2").
std::vector<std::pair<std::string, std::string>> parseCookieHeader(const std::string& text);

}  // namespace melvo::localservice::detail
