#pragma once
// `SettingsCell`: the table cell that draws one settings row. Its kind (switch, button,
// disclosure, action text, choice with a checkmark, text field) and whether it is drawn
// highlighted or disabled come from its reuse id, read once when it is made, so rows of
// different kinds never share cells. Main thread only.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "platform/ui/table_view_cell.h"
#include "settings_ui/setting_option.h"

namespace melvo::platform {
class ActivityIndicator;
class Label;
class Switch;
class TextField;
}  // namespace melvo::platform

namespace melvo {

class SettingsCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static constexpr const char* kAccessibilityLabel = "setting_cell";
  static constexpr platform::CGFloat kSpinnerSide = 52;

  // The reuse id of a row drawn in the cell style: "Settings" + "Inline" (value-one) or
  // "Stacked", one type suffix, then "-Disabled" (and "-NoOffline") or "-Highlighted".
  static std::string reuseIdFor(const SettingOption* option, platform::TableViewCellStyle style);
  // The row kind a reuse id names.
  static std::int32_t getTypeFromReuseId(const std::string& reuseId);

  SettingsCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<SettingsCell> create(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  const char* className() const override { return "SettingsCell"; }
  void didCreate() override;

  // The title of the row last touched on the screen; set before setData.
  void setCurrentSelectedText(const std::string& text) { currentSelectedText_ = text; }
  const std::string& currentSelectedText() const { return currentSelectedText_; }
  // Draws the row; nothing for no row.
  void setData(const SettingOptionPtr& option);
  void showSpinner(bool show);
  void updateUIMode() override;
  void setHighlighted(bool highlighted, bool animated) override;
  void prepareForReuse() override;

  bool showsValue() const { return showsValue_; }
  bool isHighlightedRow() const { return isHighlighted_; }
  std::int32_t type() const { return type_; }
  bool isDisabledRow() const;
  const std::shared_ptr<platform::Switch>& toggleSwitch() const { return toggleSwitch_; }
  const std::shared_ptr<platform::Label>& actionLabel() const { return actionLabel_; }
  const std::shared_ptr<platform::TextField>& textField() const { return textField_; }
  const std::shared_ptr<platform::ActivityIndicator>& spinner() const { return spinner_; }
  const platform::ViewPtr& selectedBG() const { return selectedBG_; }

 private:
  void initCell();
  void initTextField();
  void setDisabledStyles();
  void applyHighlightStyles();

  bool showsValue_ = false;
  bool isHighlighted_ = false;
  std::int32_t type_ = SettingOptionType::Plain;
  platform::ViewPtr selectedBG_;
  std::shared_ptr<platform::Switch> toggleSwitch_;
  std::shared_ptr<platform::Label> actionLabel_;
  std::shared_ptr<platform::ActivityIndicator> spinner_;
  std::shared_ptr<platform::TextField> textField_;
  std::string currentSelectedText_;
};

}  // namespace melvo
