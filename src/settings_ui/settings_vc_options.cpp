// The sub-screens the settings root builds: streaming quality, music languages and the quick
// action of list rows.
#include <memory>

#include "analytics/tracking_dict.h"
#include "feeds/language_choice.h"
#include "foundation/value_guards.h"
#include "platform/ui/navigation_controller.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "settings_ui/settings_subview_vc.h"
#include "settings_ui/settings_vc.h"

namespace melvo {

namespace {

const char* const kStreamingTitle = "Streaming Quality";
const char* const kAutoFooter = "Auto lets VekMelvo choose the best audio based on your current connection speed.";
const char* const kDolbyFooter = "Dolby Atmos is high quality audio at about 448kbps";
const char* const kStandardQualityFooter =
    "Super Duper High is approximately 320 Kbps, Really High is about 160 Kbps, and Pretty High is about 96 Kbps. "
    "Higher rates may cause more buffering on slower cellular networks. If you have trouble with playback, try "
    "choosing Auto or selecting a lower quality.";
const char* const kLanguagesTitle = "Music Languages";
const char* const kQuickActionTitle = "Quick Action";
const char* const kQuickActionFooter =
    "All content rows show an options button. You can also choose a second option to give you quick access to "
    "downloading or saving your favorites.";

// The row is made without an action or a raw value; callers add what their screen needs. Bitrate
// rows get only a raw value, the quick-action rows only an action, and the Auto row gets both.
SettingOptionPtr choiceRow(const std::string& title, const std::string& meta, bool selected) {
  auto row = SettingOption::make();
  row->type = SettingOptionType::Choice;
  row->title = title;
  row->meta = meta;
  row->isSelected = selected;
  return row;
}

SettingsSection choiceSection(std::vector<SettingOptionPtr> rows, std::string footer) {
  SettingsSection section;
  section.contents = std::move(rows);
  section.footer = std::move(footer);
  return section;
}

}  // namespace

// ---------------------------------------------------------------- streaming quality

std::vector<SettingOptionPtr> SettingsVC::getStreamingOptions() {
  std::vector<SettingOptionPtr> rows;
  // This local must stay in place for the whole loop, since the two pointers below point into it.
  const Value config = DataManager::sharedManager().getStreamConfig();
  const Value* available = Util::get(config, "available_bitrates");
  const Value* names = Util::get(config, "bitrates_map");
  // Without a list of bitrates the result is empty, and the sub-screen then offers just the Auto
  // row above an empty quality section.
  if (available == nullptr || !available->is_array()) return rows;
  const bool automatic = UserData::getAutoBitrate();
  const int chosen = UserData::getUserSelectedBitrate();
  const std::size_t count = available->size();
  for (std::size_t i = 0; i < count; ++i) {
    const Value& entry = (*available)[i];
    // An entry is dropped when it yields no map key or when the map holds no filled dictionary for
    // that key, so a row is never shown without its map entry.
    const auto key = UserData::bitrateMapKey(entry);
    if (!key) continue;
    const Value* mapped = Util::get(names, *key);
    if (!Util::isNonEmptyDictionary(mapped)) continue;
    const std::int64_t kbps = Util_n::intFrom(entry);
    // The hint goes by position in the configured list, not among the rows built: with three
    // entries of which the last is dropped, no row carries it. A bitrate is marked selected only
    // while automatic is off, which keeps it from being selected together with Auto.
    auto row = choiceRow(Util::checkAndReturnString(Util::get(mapped, "name")), i + 1 == count ? "Best for 2G" : "",
                         !automatic && kbps == chosen);
    // updateAudioQuality reads this number back when the row is chosen.
    row->rawValue = kbps;
    rows.push_back(row);
  }
  return rows;
}

void SettingsVC::showStreamingOptionsDirect(bool direct) {
  auto subview = SettingsSubviewVC::create();
  subview->setTitle(kStreamingTitle);
  subview->isDirectModal = direct;
  subview->allowMultipleSelections = false;
  // The rows and the check keep this screen alive while the sub-screen exists.
  auto self = std::static_pointer_cast<SettingsVC>(shared());
  // The sub-screen owns the closures that use this pointer, so a strong pointer here would form a
  // cycle and neither would be freed.
  std::weak_ptr<SettingsSubviewVC> weakSubview = subview;
  auto store = [self, weakSubview] {
    if (auto screen = weakSubview.lock()) self->updateAudioQuality(*screen);
  };

  auto autoRow = choiceRow("Auto", "Recommended", UserData::getAutoBitrate());
  autoRow->rawValue = UserData::defaultNetworkBitrate();
  autoRow->action = [store](const std::string&) { store(); };
  std::string qualityFooter = kStandardQualityFooter;
  if (Settings::singleton().dolbySupported() && AppData::getSingleton().dolby_enabled()) {
    qualityFooter = std::string(kDolbyFooter) + "\n\n" + kStandardQualityFooter;
  }
  // The order of the two sections carries meaning: updateAudioQuality takes a selected row in
  // section 0 as Auto and one in a later section as a bitrate.
  subview->settingOptions = {choiceSection({autoRow}, kAutoFooter),
                             choiceSection(getStreamingOptions(), qualityFooter)};
  subview->selectionCheck = store;
  // A direct opening is pushed without animation. With no navigation controller nothing is shown
  // and the sub-screen is released on return.
  if (auto nc = navigationController()) nc->push(subview, !direct);
}

// Walks the sections in order and stops at the first selected row; with none selected, the stored
// choice stays as it was.
void SettingsVC::updateAudioQuality(SettingsSubviewVC& subview) {
  // The screen shows one choice: the row now selected.
  for (std::size_t s = 0; s < subview.settingOptions.size(); ++s) {
    for (const auto& row : subview.settingOptions[s].contents) {
      if (!row || !row->isSelected) continue;
      if (s == 0) {
        UserData::setAutoBitrate(true);
      } else {
        UserData::setAutoBitrate(false);
        // Choosing a row whose raw value is 96 turns automatic off and stores 96, so the next
        // getStreamingOptions marks the 96 row.
        UserData::setUserSelectedBitrate(static_cast<int>(row->rawValue));
      }
      // The rows are rebuilt after the choice is stored, so that anything they read from the
      // preferences is already new.
      initData();
      return;
    }
  }
}

// ---------------------------------------------------------------- music languages

std::vector<SettingOptionPtr> SettingsVC::getLanguageOptions() {
  // The converter takes a list of sections, so the single language section is wrapped in an array
  // and its rows are taken back out; an empty result gives no rows.
  SettingsSections sections = settings_sections::fromValue(Value::array({language_choice::languageSection()}));
  return sections.empty() ? std::vector<SettingOptionPtr>{} : sections.front().contents;
}

void SettingsVC::showLanguageSelect() {
  auto subview = SettingsSubviewVC::create();
  subview->setTitle(kLanguagesTitle);
  subview->dataType = 1;
  subview->allowMultipleSelections = true;
  subview->settingOptions = {choiceSection(getLanguageOptions(), "")};
  auto self = std::static_pointer_cast<SettingsVC>(shared());
  std::weak_ptr<SettingsSubviewVC> weakSubview = subview;
  // The same ownership as on the streaming screen: this screen is held strongly, the sub-screen
  // weakly.
  subview->selectionCheck = [self, weakSubview] {
    if (auto screen = weakSubview.lock()) self->updateLanguageSelections(*screen);
  };
  if (auto nc = navigationController()) nc->push(subview, true);
}

void SettingsVC::updateLanguageSelections(SettingsSubviewVC& subview) {
  // When no selection was applied, the rows are not rebuilt and the home refresh flag is left as
  // it is.
  if (!language_choice::applySelection(subview)) return;
  initData();
  shouldRefreshHomeData = true;
}

// ---------------------------------------------------------------- quick action

std::vector<SettingOptionPtr> SettingsVC::getCellSecondaryOptions() {
  const int current = Settings::singleton().cellSecondOption();
  auto self = std::static_pointer_cast<SettingsVC>(shared());
  auto option = [&](const char* title, int code) {
    auto row = choiceRow(title, "", current == code);
    // The action runs long after this method returns, so it copies the pointer and the code
    // instead of referring to locals.
    row->action = [self, code](const std::string&) {
      self->sendClickEvent(code);
      Settings::setCellSecondOption(code);
    };
    return row;
  };
  // Codes 0 and 3 are the choices offered here. If the stored code is 1 or 2, neither row is
  // marked selected.
  return {option("None", 0), option("Set VekTune", 3)};
}

// The navigation controller is passed in because the caller's instance need not be in a navigation
// stack itself. The row actions hold that instance, so it lives as long as the rows do.
void SettingsVC::showCellSecondaryOptions(const std::shared_ptr<platform::NavigationController>& nc) {
  auto subview = SSVC_CellSecondary::create();
  subview->setTitle(kQuickActionTitle);
  subview->allowMultipleSelections = false;
  subview->settingOptions = {choiceSection(getCellSecondaryOptions(), kQuickActionFooter)};
  if (nc) nc->push(subview, true);
}

// Code 0 has no case of its own: it and any unlisted code are reported with the "None" name and id
// set above.
void SettingsVC::sendClickEvent(int option) {
  const char* name = "None";
  const char* id = "none";
  switch (option) {
    case 1: name = "Download"; id = "download"; break;
    case 2: name = "Like"; id = "like"; break;
    case 3: name = "Set Vektune"; id = "set_vektune"; break;
    default: break;
  }
  const Value entity{{"entity_name", name}, {"entity_id", id}, {"entity_type", "button"}, {"entity_pos", ""}};
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
}

}  // namespace melvo
