#pragma once
// Global appearance values ("every navigation bar's tint is ...", "every bar button's title
// font is ..."), recorded by class name and property for the views that read them when they
// are made or restyled. Values are typed; a value set under a state (a control state) is
// kept apart from the stateless one. A value that is costly to make (a picture drawn in code)
// can be set as its maker, run once when the value is first read.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/text/font.h"

namespace melvo::platform {

class World;

using AppearanceValue =
    std::variant<bool, double, std::string, Color, FontPtr, ImagePtr, TextAttributes, EdgeInsets, Size, Point>;

class AppearanceRegistry {
 public:
  struct Entry {
    std::string className;
    std::string property;
    std::optional<unsigned> state;
    AppearanceValue value;
  };
  using Maker = std::function<AppearanceValue()>;

  AppearanceRegistry() = default;
  explicit AppearanceRegistry(World&) {}
  static AppearanceRegistry& shared();

  void set(const std::string& className, const std::string& property, AppearanceValue value,
           std::optional<unsigned> state = std::nullopt);
  // As set, with the value made by `maker` when it is first read (get, getAs, entries), once,
  // outside the registry's lock. A later set replaces it, made or not.
  void setMadeOnFirstRead(const std::string& className, const std::string& property, Maker maker,
                          std::optional<unsigned> state = std::nullopt);
  void remove(const std::string& className, const std::string& property, std::optional<unsigned> state = std::nullopt);
  std::optional<AppearanceValue> get(const std::string& className, const std::string& property,
                                     std::optional<unsigned> state = std::nullopt) const;
  // The value when it is set and of the type T.
  template <class T>
  std::optional<T> getAs(const std::string& className, const std::string& property,
                         std::optional<unsigned> state = std::nullopt) const {
    auto v = get(className, property, state);
    if (!v) return std::nullopt;
    if (auto p = std::get_if<T>(&*v)) return *p;
    return std::nullopt;
  }
  // Every value in the order it was first set.
  std::vector<Entry> entries() const;
  void clear();

 private:
  using Key = std::tuple<std::string, std::string, long long>;
  struct Deferred;
  struct Stored {
    Entry entry;
    std::shared_ptr<Deferred> deferred;  // the maker of a value not read yet, else null
  };
  void store(const std::string& className, const std::string& property, std::optional<unsigned> state,
             AppearanceValue value, std::shared_ptr<Deferred> deferred);
  mutable std::mutex mutex_;
  std::map<Key, size_t> index_;
  std::vector<Stored> entries_;
};

}  // namespace melvo::platform
