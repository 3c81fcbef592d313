#pragma once
// The language chooser that the home banner (and the artist and channel pages) open. The
// chooser screen belongs to the settings screens, above the feeds; they answer this port. The
// opener hands it the options and a selection check that the chooser runs after every
// selection and every deselection, so each change is applied at once. The home banner
// presents it in a navigation controller of its own; a page pushes it onto its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::platform {
class ViewController;
}

namespace melvo {

// What the selection check reads of the chooser and asks of it.
class LanguageSelection {
 public:
  virtual ~LanguageSelection() = default;
  // The titles of the selected options, in the order of the table's selected rows.
  virtual std::vector<std::string> selectedTitles() const = 0;
  // Selects the rows selected when the chooser opened again (no animation, no scrolling),
  // records them as the selected items and reloads the table.
  virtual void restoreLastSelections() = 0;
};

struct LanguageChooserRequest {
  // The chooser's title ("" for none).
  std::string title;
  // The chooser's sections: {"noHeader": false, "type": 120, "contents": options}, each option
  // {"type": 10, "title", "meta": "", "selected"}.
  Value settingOptions = Value::array();
  bool allowsMultipleSelection = true;
  bool isLanguageSelector = true;
  // Run after every change of the selection.
  std::function<void(LanguageSelection& chooser)> selectionCheck;
};

class LanguageSelectorPort {
 public:
  virtual ~LanguageSelectorPort() = default;
  // Presents the chooser full screen from `presenter` (in its own navigation controller, with
  // the vertical cover transition); `presented` runs when the presentation has completed.
  virtual void presentLanguageChooser(const std::shared_ptr<platform::ViewController>& presenter,
                                      LanguageChooserRequest request, std::function<void()> presented) = 0;
  // Pushes the chooser, animated, onto the navigation controller of `opener` (nothing when it
  // has none).
  virtual void pushLanguageChooser(const std::shared_ptr<platform::ViewController>& opener,
                                   LanguageChooserRequest request) = 0;
};

}  // namespace melvo
