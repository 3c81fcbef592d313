#pragma once
// The production composition on a test World against the local service, started through the
// application object, with text measured by the fixed-metric measurer. The settings root is
// pushed onto the home tab's navigation controller, as a host that opens it would.
#include <memory>
#include <string>
#include <vector>

#include "dialogs/modal_vc.h"
#include "platform/ui/navigation_controller.h"
#include "player_ui/player_ui_fixture.h"
#include "settings_ui/settings_cell.h"
#include "settings_ui/settings_subview_vc.h"
#include "settings_ui/settings_vc.h"

namespace melvo::test {

// The player screens' fixture starts the application the same way; the settings screens use
// its window, home tab and helpers.
class SettingsTest : public PlayerUiTest {
 protected:
  std::shared_ptr<platform::NavigationController> nc() { return app().getHomeNavigationController(); }

  // A new settings root pushed onto the home tab.
  std::shared_ptr<SettingsVC> openSettings() {
    auto screen = SettingsVC::create();
    nc()->push(screen, true);
    finish();
    screen->mainTable->layoutIfNeeded();
    return screen;
  }

  // The sub-screen on top of the home tab.
  std::shared_ptr<SettingsSubviewVC> topSubview() {
    return std::dynamic_pointer_cast<SettingsSubviewVC>(nc()->topViewController());
  }

  // Titles of the rows of a section list.
  static std::vector<std::string> titles(const SettingsSection& section) {
    std::vector<std::string> out;
    for (const auto& row : section.contents) out.push_back(row->title);
    return out;
  }
  static std::vector<std::string> sectionTitles(const SettingsSections& sections) {
    std::vector<std::string> out;
    for (const auto& section : sections) out.push_back(section.title);
    return out;
  }
  // The index path of the row titled so, or nullopt.
  static std::optional<platform::IndexPath> find(const SettingsSections& sections, const std::string& title) {
    for (std::size_t s = 0; s < sections.size(); ++s) {
      for (std::size_t r = 0; r < sections[s].contents.size(); ++r) {
        if (sections[s].contents[r]->title == title) {
          return platform::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s));
        }
      }
    }
    return std::nullopt;
  }
  static SettingOptionPtr row(const SettingsSections& sections, const std::string& title) {
    auto at = find(sections, title);
    return at ? settings_sections::getItem(*at, sections) : nullptr;
  }
  // A tap on the row titled so (scrolled into view first).
  void tap(platform::TableView& table, const SettingsSections& sections, const std::string& title) {
    auto at = find(sections, title);
    ASSERT_TRUE(at.has_value()) << title;
    table.scrollToRow(*at, platform::TableViewScrollPosition::Middle, false);
    table.layoutIfNeeded();
    table.tapRow(*at);
    world().runUntilIdle();
  }
  // The dialog shown over a screen: "title|message".
  static std::string dialogOf(const platform::ViewControllerPtr& from) {
    auto modal = from ? std::dynamic_pointer_cast<ModalVC>(from->presentedViewController()) : nullptr;
    return modal ? modal->dialogTitle() + "|" + modal->dialogMessage() : std::string();
  }

};

}  // namespace melvo::test
