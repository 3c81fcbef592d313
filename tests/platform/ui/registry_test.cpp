/*
 * Tests two shared registries: one builds view trees from registered makers, the other stores
 * appearance values by class name, property and optional control state. The first test registers a
 * maker and instantiates it, then checks the awakening order through a log the views share, the
 * owner's connected label, typed loading and the load count. The appearance tests set, replace,
 * read and remove entries, covering both plain values and values made by a callback. The tests
 * reach each registry through shared(), so a name registered or a value set through one reference
 * is visible to later calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <variant>

#include "platform/ui/appearance_registry.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/nib_registry.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

using RegistryTest = UiTest;

// A view whose awakeFromNib records the order of awakening.
class Awake : public View {
 public:
  explicit Awake(std::string n, std::vector<std::string>* log) : name(std::move(n)), log_(log) {}
  std::string name;
  void awakeFromNib() override { log_->push_back(name); }

 private:
  // Not owned: the log must outlive every view that may still awaken.
  std::vector<std::string>* log_;
};

struct Owner {
  std::shared_ptr<Label> titleLabel;
};

TEST_F(RegistryTest, NibsBuildConnectAndAwaken) {
  std::vector<std::string> log;
  auto& nibs = NibRegistry::shared();
  nibs.registerNib("HeaderView", [&](const std::shared_ptr<void>& owner) {
    auto content = std::make_shared<Awake>("content", &log);
    auto child = std::make_shared<Awake>("child", &log);
    content->addSubview(child);
    auto title = Label::create();
    content->addSubview(title);
    // The cast from void is unchecked, so a non-null owner must really be an Owner. A null owner
    // skips the connection and the views are still built.
    if (auto o = std::static_pointer_cast<Owner>(owner)) o->titleLabel = title;
    return std::vector<ViewPtr>{content, std::make_shared<Awake>("second", &log)};
  });
  auto owner = std::make_shared<Owner>();
  auto views = nibs.instantiate("HeaderView", owner);
  ASSERT_EQ(views.size(), 2u);
  // A subview awakens before its superview, and top-level objects follow in the order the maker
  // returned them.
  EXPECT_EQ(log, (std::vector<std::string>{"child", "content", "second"}));
  ASSERT_NE(owner->titleLabel, nullptr);
  EXPECT_EQ(owner->titleLabel->superview(), views[0]);
  EXPECT_NE(nibs.load<Awake>("HeaderView"), nullptr);
  EXPECT_EQ(nibs.load<Label>("HeaderView"), nullptr) << "first object of another class";
  // One instantiate and two load calls make three; the load that returned null for the wrong class
  // counts too, since the objects were built before their class could be checked.
  EXPECT_EQ(nibs.loadCount("HeaderView"), 3u);
  EXPECT_TRUE(nibs.instantiate("Missing").empty());
  EXPECT_EQ(nibs.loadView("Missing"), nullptr);
}

TEST_F(RegistryTest, AppearanceValuesByClassPropertyAndState) {
  auto& appearance = AppearanceRegistry::shared();
  appearance.set("NavigationBar", "barTintColor", Color::blackColor());
  appearance.set("BarButtonItem", "titleTextAttributes", TextAttributes{}, kControlStateNormal);
  appearance.set("NavigationBar", "barTintColor", Color::whiteColor());
  EXPECT_EQ(appearance.getAs<Color>("NavigationBar", "barTintColor"), Color::whiteColor());
  EXPECT_FALSE(appearance.getAs<FontPtr>("NavigationBar", "barTintColor")) << "another type";
  EXPECT_FALSE(appearance.get("BarButtonItem", "titleTextAttributes")) << "stateless differs from normal state";
  EXPECT_TRUE(appearance.get("BarButtonItem", "titleTextAttributes", kControlStateNormal));
  auto entries = appearance.entries();
  // Three sets leave two entries, because the second barTintColor replaced the first and kept its
  // place at the front.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].className, "NavigationBar");
  appearance.remove("NavigationBar", "barTintColor");
  EXPECT_FALSE(appearance.get("NavigationBar", "barTintColor"));
  EXPECT_TRUE(appearance.get("BarButtonItem", "titleTextAttributes", kControlStateNormal));
}

// A value set as its maker is made once, when first read by any of the readers, outside the
// registry's lock (the maker can read the registry); a later set replaces it.
TEST_F(RegistryTest, AppearanceValueMadeOnFirstRead) {
  auto& appearance = AppearanceRegistry::shared();
  appearance.set("NavigationBar", "barTintColor", Color::blackColor());
  struct Case {
    const char* firstRead;
    std::function<std::optional<Color>()> read;
  };
  const Case cases[] = {
      {"get", [&] { return std::get<Color>(*appearance.get("NavigationBar", "tintColor")); }},
      {"getAs", [&] { return appearance.getAs<Color>("NavigationBar", "tintColor"); }},
      {"entries",
       [&]() -> std::optional<Color> {
         for (const auto& e : appearance.entries()) {
           if (e.property == "tintColor") return std::get<Color>(e.value);
         }
         return std::nullopt;
       }},
  };
  for (const Case& c : cases) {
    int made = 0;
    // From the second case on, this replaces a value already made by the previous round, so the
    // new maker must run again. It captures the round's own counter by reference.
    appearance.setMadeOnFirstRead("NavigationBar", "tintColor", [&]() -> AppearanceValue {
      ++made;
      // Another value read from inside the maker.
      return appearance.getAs<Color>("NavigationBar", "barTintColor")->withAlpha(0.5f);
    });
    EXPECT_EQ(made, 0) << c.firstRead;
    EXPECT_EQ(c.read(), Color::blackColor().withAlpha(0.5f)) << c.firstRead;
    // Whichever reader came first, all three now get the stored value: four reads in the round,
    // one call of the maker.
    for (const Case& again : cases) EXPECT_EQ(again.read(), Color::blackColor().withAlpha(0.5f)) << c.firstRead;
    EXPECT_EQ(made, 1) << c.firstRead;
  }
  // Its place in the order is that of its first setting.
  ASSERT_EQ(appearance.entries().size(), 2u);
  EXPECT_EQ(appearance.entries()[1].property, "tintColor");
  appearance.set("NavigationBar", "tintColor", Color::whiteColor());
  EXPECT_EQ(appearance.getAs<Color>("NavigationBar", "tintColor"), Color::whiteColor());
  appearance.setMadeOnFirstRead("NavigationBar", "tintColor", [] { return AppearanceValue{Color::redColor()}; });
  // Removal comes before any read, so it must drop a pending maker as well as a finished value.
  appearance.remove("NavigationBar", "tintColor");
  EXPECT_FALSE(appearance.get("NavigationBar", "tintColor"));
}

}  // namespace
}  // namespace melvo::platform
