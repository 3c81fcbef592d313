/*
 * Runs a settings page as a sectioned table drawn from settingOptions, with its navigation buttons
 * and its load and save states. On load the page either starts a fetch or goes straight to
 * initData, which caches heights and reloads; the table callbacks then look rows up by index path
 * and draw them through settings_table. Selection lives both in the table and in the options'
 * isSelected flags, and the row callbacks carry changes from one to the other. For edits,
 * needsSave marks the page as changed, beginSaving locks the table, and endSaving unlocks it and,
 * on success, clears the mark.
 */
#include "settings_ui/settings_subview_vc.h"

#include <algorithm>

#include "analytics/navigation_events.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feeds/page_states.h"
#include "feeds/table_section_header.h"
#include "foundation/colors.h"
#include "foundation/view_type.h"
#include "foundation_ui/text_styles.h"
#include "library/library_replies.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "service/api.h"
#include "settings_ui/section_footer_view.h"
#include "settings_ui/settings_cell.h"
#include "shell/host_protocols.h"

namespace melvo {

namespace {

constexpr double kSubviewFadeOut = 0.39;
constexpr double kSubviewFadeIn = 0.26;
constexpr float kSubviewSavingAlpha = 0.21f;
// Stands for "no header": cachedHeaderHeight returns it for a section with no cached height, and
// headerView builds nothing when it is given this value.
constexpr double kSubviewNoHeight = 0.001;
// Space left below a section that has no footer text.
constexpr double kSubviewPlainFooter = 20;

}  // namespace

// ---------------------------------------------------------------- shared table parts

namespace settings_table {

// The reuse id is made from the option and the style, and a new cell is created with that same
// style and id, so a recycled cell already matches the row's kind and layout.
platform::TableViewCellPtr cellFor(platform::TableView& table, const SettingOptionPtr& option,
                                   const std::string& selectedText) {
  const auto style =
      option->displayStacked ? platform::TableViewCellStyle::Subtitle : platform::TableViewCellStyle::Value1;
  const std::string id = SettingsCell::reuseIdFor(option.get(), style);
  auto cell = std::dynamic_pointer_cast<SettingsCell>(table.dequeueReusableCell(id));
  if (!cell) cell = SettingsCell::create(style, id);
  cell->setCurrentSelectedText(selectedText);
  cell->setData(option);
  return cell;
}

platform::CGFloat rowHeight(const SettingOption& option) {
  // A stacked row is sized by the table from its content; other rows share the fixed menu row
  // height.
  if (option.displayStacked) return platform::kTableViewAutomaticDimension;
  return static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::MenuRow));
}

platform::CGFloat cachedHeaderHeight(const std::vector<double>& headers, long section) {
  // The section is checked for being negative before the cast, because a negative value cast to
  // size_t would become a huge index.
  if (section < 0 || static_cast<std::size_t>(section) >= headers.size()) {
    return static_cast<platform::CGFloat>(kSubviewNoHeight);
  }
  return static_cast<platform::CGFloat>(headers[static_cast<std::size_t>(section)]);
}

platform::ViewPtr headerView(platform::TableView& table, const SettingsSection& section, platform::CGFloat height,
                             bool alignDefaultToMargin) {
  // Both sides are narrowed to float so the marker still matches after passing through a float:
  // 0.001 stored as a float and widened again is about 0.00100000005, which would not equal the
  // double 0.001.
  if (static_cast<float>(height) == static_cast<float>(kSubviewNoHeight)) return nullptr;
  const int kind = section.simpleHeader ? SectionHeaderType::Simple : SectionHeaderType::Default;
  auto header = std::dynamic_pointer_cast<TableSectionHeader_n>(
      table.dequeueReusableHeaderFooterView(TableSectionHeader_n::reuseIdFor(kind)));
  if (!header) {
    header = TableSectionHeader_n::initWithType(kind, std::static_pointer_cast<platform::ScrollView>(table.shared()));
  }
  header->setData(section.info());
  // Settings sections carry no header action.
  header->addButton(HeaderAction{});
  // Simple and centred headers keep their own position; only a default, uncentred one is moved to
  // the table's left margin.
  if (alignDefaultToMargin && kind == SectionHeaderType::Default && !header->isCentered()) {
    header->alignHeaderToMargin(table.layoutMargins().left);
  }
  return header;
}

platform::ViewPtr footerView(platform::TableView& table, const SettingsSection& section, bool condensed) {
  // No view for an empty footer, though heightForFooter still gives the section its plain gap.
  if (section.footer.empty()) return nullptr;
  const std::string id = condensed ? SectionFooterView::reuseIdCondensed() : SectionFooterView::reuseId();
  auto footer = std::dynamic_pointer_cast<SectionFooterView>(table.dequeueReusableHeaderFooterView(id));
  if (!footer) footer = SectionFooterView::create(id);
  // The condensed label gets its height from the same text and table that are about to be shown; a
  // recycled footer would otherwise keep the height set for its previous text.
  if (condensed) footer->setFixedLabelHeight(SectionFooterView::getHeight(section.footer, &table, true));
  footer->setData(section);
  return footer;
}

}  // namespace settings_table

// ---------------------------------------------------------------- set-up

SettingsSubviewVC::SettingsSubviewVC() = default;

std::shared_ptr<SettingsSubviewVC> SettingsSubviewVC::create() { return std::make_shared<SettingsSubviewVC>(); }

// Callbacks stored in buttons, requests and observers capture this instead of a strong pointer, so
// they neither keep the page alive nor run on one that is gone.
std::weak_ptr<SettingsSubviewVC> SettingsSubviewVC::weakSubview() {
  return std::static_pointer_cast<SettingsSubviewVC>(shared());
}

void SettingsSubviewVC::viewDidLoad() {
  setViewType(kViewType);
  showNavShadow = true;
  MelvoVC_n::viewDidLoad();
  initNavBarItems();
  // This happens before initMainTable, so initData only caches heights here and skips its reload;
  // the table is then created with its data already in place. With a fetch, the spinner is
  // likewise added to the view before the table.
  if (fetchType != 0) {
    fetchData();
  } else {
    initData();
  }
  if (isDirectModal) initModalNavBar();
  initMainTable();
  auto weak = weakSubview();
  // Whoever posts this notification makes the page measure and reload its current rows; nothing is
  // fetched again.
  refreshObserver_ = platform::World::current().notifications().addObserver(
      kRefreshViewNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->initData();
      });
}

void SettingsSubviewVC::initNavBarItems() {
  auto weak = weakSubview();
  // The logo and its container are made once, while the bar buttons below are replaced on each
  // call.
  if (!logo_) {
    logo_ = platform::ImageView::create({0, 0, static_cast<platform::CGFloat>(kLogoWidth),
                                         static_cast<platform::CGFloat>(kLogoHeight)});
    auto image = platform::ImageRegistry::shared().find(kLogoImage);
    // The one-colour logo is a template picture: it is painted in the tint, so it follows the mode
    // (a black mark on the dark page would all but vanish).
    logo_->setImage(image);
    logo_->setTintColor(Styles_n::fillColor());
    auto container = platform::View::create({0, 0, logo_->frame().width(), static_cast<platform::CGFloat>(kLogoHeight)});
    container->addSubview(logo_);
    navigationItem().setTitleView(container);
  }
  navigationItem().setLeftBarButtonItems({platform::BarButtonItem::withImage(
      platform::ImageRegistry::shared().find(kBackImage), platform::BarButtonItemStyle::Plain,
      [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock()) self->dismissSettings();
      })});
  navigationItem().setRightBarButtonItems({platform::BarButtonItem::withImage(
      platform::ImageRegistry::shared().find(kCloseImage), platform::BarButtonItemStyle::Plain,
      [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock()) self->closeView();
      })});
}

void SettingsSubviewVC::initModalNavBar() {
  addCancelButton(kCloseLabel);
  auto weak = weakSubview();
  navCancel->addAction([weak](platform::Control&) {
    if (auto self = weak.lock()) self->dismissSettings();
  }, platform::kControlEventTouchUpInside);
}

void SettingsSubviewVC::hideCloseButton() { navigationItem().setRightBarButtonItems({}); }

void SettingsSubviewVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  // Loading puts the Close button in place for every page, so a language selector has to take it
  // off again here.
  if (isLanguageSelector) hideCloseButton();
}

void SettingsSubviewVC::viewWillDisappear(bool animated) {
  MelvoVC_n::viewWillDisappear(animated);
  // Posted whenever such a page leaves the screen, whether or not a choice was changed.
  if (dataType == 1) platform::World::current().notifications().post(kLanguageChangeNotification);
}

void SettingsSubviewVC::initMainTable() {
  MelvoVC_n::initMainTable();
  mainTable->setSeparatorColor(Styles_n::bevelColor());
  mainTable->allowsMultipleSelection = allowMultipleSelections;
  // A fetch started in viewDidLoad has already added the spinner, and the table added after it
  // would cover it.
  if (spinner_) view()->bringSubviewToFront(spinner_);
}

void SettingsSubviewVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // The separator colour is set by hand in initMainTable, so it has to be set again when the mode
  // changes. The mode can change before the table exists.
  if (mainTable) mainTable->setSeparatorColor(Styles_n::bevelColor());
}

void SettingsSubviewVC::initData() {
  // Heights are cached before the reload because the reload asks for header heights, and
  // heightForHeader answers from the cache. Code that changes settingOptions should come through
  // here, or the cached heights no longer fit the sections.
  Layout::cacheHeights(settings_sections::info(settingOptions), this);
  if (mainTable) mainTable->reloadData();
}

// ---------------------------------------------------------------- fetch and save

void SettingsSubviewVC::startSpinner() {
  // Fetching and saving share one spinner, made on first use with the size the view has at that
  // moment.
  if (!spinner_) {
    spinner_ = page_states::makeIndicator();
    spinner_->setFrame(view()->bounds());
    view()->addSubview(spinner_);
  }
  spinner_->startAnimating();
}

void SettingsSubviewVC::fetchData() {
  const char* method = nullptr;
  // Types 1 and 2 read the message preferences and 3 the user details. Another value finds no
  // method and returns before the spinner starts, so nothing is left spinning without a request.
  if (fetchType == 1 || fetchType == 2) method = kMessagePreferenceMethod;
  if (fetchType == 3) method = kUserDetailsMethod;
  if (method == nullptr) return;
  startSpinner();
  auto weak = weakSubview();
  API::POST(
      method, nullptr, true,
      [weak](const Value& reply) {
        // The page may have been closed while the request was under way; the reply is then
        // dropped.
        auto self = weak.lock();
        if (!self) return;
        // A refusal in a well-formed reply is a failure, not a success.
        if (library_replies::isRefusal(reply)) {
          self->errorAndDismiss();
        } else {
          self->fetchSuccess(reply);
        }
      },
      [weak](const OptionalError&) {
        if (auto self = weak.lock()) self->errorAndDismiss();
      });
}

void SettingsSubviewVC::fetchSuccess(const Value&) {
  if (spinner_) spinner_->stopAnimating();
  // The reply itself is not read at this level; success only stops the spinner and offers Save for
  // the fetch types that have a method.
  if (fetchType >= 1 && fetchType <= 3) addSaveButtonToNav();
}

void SettingsSubviewVC::errorAndDismiss() {
  if (spinner_) spinner_->stopAnimating();
}

void SettingsSubviewVC::addSaveButtonToNav() {
  // Keeps a second successful fetch from adding another button and another action.
  if (navSave_) return;
  navSave_ = Styles_n::newHighlightedRightNavItem(kSaveLabel, shared());
  if (!navSave_) return;
  auto weak = weakSubview();
  navSave_->addAction([weak](platform::Control&) {
    if (auto self = weak.lock()) self->saveSettings();
  }, platform::kControlEventTouchUpInside);
  // There is nothing to save yet; needsSave turns the button on at the first edit.
  navSave_->setEnabled(false);
}

// Replaces the left bar items, so the Back button gives way to this one and leaving goes through
// the action of the button passed in.
void SettingsSubviewVC::placeLeftNavButton(const std::shared_ptr<platform::Button>& button) {
  auto frame = button->frame();
  auto container = platform::View::create({0, 0, frame.width(), frame.height()});
  container->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  // The button sits one point in from the left edge of its container.
  frame.origin.x = 1;
  button->setFrame(frame);
  container->addSubview(button);
  navigationItem().setLeftBarButtonItems({platform::BarButtonItem::withCustomView(container)});
}

void SettingsSubviewVC::needsSave() {
  // Only the first edit since loading or since the last successful save does the work; later ones
  // return here.
  if (needsSave_) return;
  needsSave_ = true;
  // The Cancel button is kept for later editing rounds, because endSaving swaps a Done button into
  // its place.
  if (!navCancelButton_) {
    navCancelButton_ = Styles_n::newStandardRightNavItem(MelvoVC_n::kCancelLabel, nullptr);
    auto weak = weakSubview();
    navCancelButton_->addAction([weak](platform::Control&) {
      if (auto self = weak.lock()) self->cancelSettings();
    }, platform::kControlEventTouchUpInside);
  }
  placeLeftNavButton(navCancelButton_);
  if (navSave_) navSave_->setEnabled(true);
}

void SettingsSubviewVC::cancelSettings() {
  // With nothing unsaved the page just pops; otherwise the user is asked first. The Done button
  // uses this method too and pops directly, because a successful save has cleared needsSave_.
  if (!needsSave_) {
    if (auto nc = navigationController()) nc->pop(true);
    return;
  }
  ModalUtil::showUnsavedChangesPrompt(shared());
}

void SettingsSubviewVC::beginSaving() {
  // A second call during a save would start the fade again, so it is ignored until endSaving
  // resets the flag.
  if (isSaving_) return;
  isSaving_ = true;
  // Started and stopped at once so that the spinner exists but stays still; the fade's completion
  // needs it and starts it when the table has dimmed.
  startSpinner();
  spinner_->stopAnimating();
  if (!mainTable) return;
  mainTable->setUserInteractionEnabled(false);
  auto table = mainTable;
  auto weak = weakSubview();
  platform::View::animate(
      kSubviewFadeOut, [table] { table->setAlpha(kSubviewSavingAlpha); },
      [weak](bool) {
        // The save can finish before the fade does. If endSaving runs after 0.2 s, isSaving_ is
        // already false when this arrives at 0.39 s, and the spinner is not started with nobody
        // left to stop it.
        auto self = weak.lock();
        if (!self || !self->isSaving_ || !self->spinner_) return;
        self->view()->bringSubviewToFront(self->spinner_);
        self->spinner_->startAnimating();
      });
}

void SettingsSubviewVC::endSaving(bool success) {
  // Does nothing without a beginSaving before it, so a stray or repeated call cannot reset the
  // buttons.
  if (!isSaving_) return;
  isSaving_ = false;
  if (spinner_) spinner_->stopAnimating();
  if (mainTable) {
    mainTable->setUserInteractionEnabled(true);
    auto table = mainTable;
    platform::View::animate(kSubviewFadeIn, [table] { table->setAlpha(1); });
  }
  // After a failure the table is usable again, but needsSave_ and the Save button stay as they
  // were, so the user can try again or cancel with the prompt.
  if (!success) return;
  // Clearing the mark lets the next edit pass through needsSave again, which puts Cancel back and
  // enables Save.
  needsSave_ = false;
  auto done = Styles_n::newStandardRightNavItem(kDoneLabel, nullptr);
  auto weak = weakSubview();
  done->addAction([weak](platform::Control&) {
    if (auto self = weak.lock()) self->cancelSettings();
  }, platform::kControlEventTouchUpInside);
  placeLeftNavButton(done);
  if (navSave_) navSave_->setEnabled(false);
}

// ---------------------------------------------------------------- leaving

void SettingsSubviewVC::dismissSettings() {
  // A modal lets the next waiting modal come once it has gone.
  auto next = [] { ModalPresenter::presentNext(); };
  // A page presented directly has to be dismissed itself; popping is only for a page inside a
  // navigation stack.
  if (isDirectModal) {
    dismiss(true, next);
    return;
  }
  auto nc = navigationController();
  // With two or more controllers there is a page to go back to, so a stack of settings list and
  // this page pops to the list. With one, popping would have nothing to show, and the whole
  // navigation controller is dismissed below.
  if (nc && nc->viewControllers().size() >= 2) {
    nc->pop(true);
    return;
  }
  // The only screen of its own modal navigation controller (the home screen's selector).
  if (nc) {
    nc->dismiss(true, next);
  } else {
    dismiss(true, next);
  }
}

// Leaves the whole interface rather than one page: it sends the dismiss event, returns the owner's
// navigation stack to its root, then asks the host to dismiss. The owner and the host are each
// skipped when absent.
void SettingsSubviewVC::closeView() {
  Util_n::sendDismissToRootEvent(this);
  if (auto owner = parent()) {
    if (auto ownerNC = owner->navigationController()) ownerNC->popToRoot(true);
  }
  if (auto host = HostDelegates::current().delegate()) host->dismissFromVekMelvo(shared(), true);
}

// ---------------------------------------------------------------- table

long SettingsSubviewVC::numberOfSections(platform::TableView&) { return static_cast<long>(settingOptions.size()); }

long SettingsSubviewVC::numberOfRows(platform::TableView&, long section) {
  return settings_sections::rowCount(settingOptions, section);
}

platform::TableViewCellPtr SettingsSubviewVC::cellForRow(platform::TableView& table,
                                                        const platform::IndexPath& indexPath) {
  return settings_table::cellFor(table, settings_sections::getItem(indexPath, settingOptions), std::string());
}

std::optional<platform::CGFloat> SettingsSubviewVC::heightForRow(platform::TableView&,
                                                                 const platform::IndexPath& indexPath) {
  return settings_table::rowHeight(*settings_sections::getItem(indexPath, settingOptions));
}

std::optional<platform::CGFloat> SettingsSubviewVC::heightForHeader(platform::TableView&, long section) {
  return settings_table::cachedHeaderHeight(sectionHeaderHeights, section);
}

platform::ViewPtr SettingsSubviewVC::viewForHeader(platform::TableView& table, long section) {
  const SettingsSection* data = settings_sections::sectionAt(settingOptions, section);
  if (data == nullptr) return nullptr;
  return settings_table::headerView(table, *data, settings_table::cachedHeaderHeight(sectionHeaderHeights, section),
                                    true);
}

// A section with text gets its measured height, one without gets the plain gap of 20, and the last
// section may get bottom clearance on top.
std::optional<platform::CGFloat> SettingsSubviewVC::heightForFooter(platform::TableView& table, long section) {
  const SettingsSection* data = settings_sections::sectionAt(settingOptions, section);
  if (data == nullptr) return 0;
  const bool last = section == static_cast<long>(settingOptions.size()) - 1;
  const std::string& footer = data->footer;
  if (!footer.empty()) {
    double height = SectionFooterView::getHeight(footer, &table);
    // A table footer view comes after the last section, so the clearance is not needed between
    // that section's text and the view.
    if (last && !table.tableFooterView()) height += Layout::bottomClearance();
    return static_cast<platform::CGFloat>(height);
  }
  return static_cast<platform::CGFloat>(kSubviewPlainFooter + (last ? Layout::bottomClearance() : 0));
}

platform::ViewPtr SettingsSubviewVC::viewForFooter(platform::TableView& table, long section) {
  const SettingsSection* data = settings_sections::sectionAt(settingOptions, section);
  return data != nullptr ? settings_table::footerView(table, *data, false) : nullptr;
}

void SettingsSubviewVC::willDisplayCell(platform::TableView& table, platform::TableViewCell&,
                                        const platform::IndexPath& indexPath) {
  // Copies the stored flag into the table's own selection as the row comes on screen;
  // selectedTitles and willDeselectRow read the selection from the table, not from the options.
  if (settings_sections::getItem(indexPath, settingOptions)->isSelected) {
    table.selectRow(indexPath, false, platform::TableViewScrollPosition::None);
  }
}

void SettingsSubviewVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  // Holding the option in a local pointer matters: its action may call initData and replace
  // settingOptions, and the option with its running closure must live until the call returns.
  auto option = settings_sections::getItem(indexPath, settingOptions);
  if (option->type == SettingOptionType::Choice) {
    // The flag is stored as well as the checkmark being drawn, because the visible cell is
    // recycled and the flag is what a later redraw goes by.
    updateSelectedItems(indexPath, true);
    if (auto cell = table.cellForRow(indexPath)) cell->setAccessoryType(platform::TableViewCellAccessoryType::Checkmark);
  } else {
    // Rows that are not choices act like buttons, so their selection is dropped at once.
    table.deselectRow(indexPath, true);
  }
  // A row's own action takes the place of the page-wide selectionCheck; the two do not both run
  // for one tap.
  if (option->action) {
    option->action(option->title);
  } else if (selectionCheck) {
    selectionCheck();
  }
}

std::optional<platform::IndexPath> SettingsSubviewVC::willDeselectRow(platform::TableView& table,
                                                                      const platform::IndexPath& indexPath) {
  // Records the selection while the row is still in it, so restoreLastSelections can undo the
  // change. Returning the same path lets the deselection go ahead.
  lastSelections = table.indexPathsForSelectedRows();
  return indexPath;
}

void SettingsSubviewVC::didDeselectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  auto option = settings_sections::getItem(indexPath, settingOptions);
  if (option->type != SettingOptionType::Choice) return;
  updateSelectedItems(indexPath, false);
  if (auto cell = table.cellForRow(indexPath)) cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
  // With single selection, losing a row is only half of a change and didSelectRow reports the new
  // one; with multiple selection, a deselection is a change in itself.
  if (allowMultipleSelections && selectionCheck) selectionCheck();
}

void SettingsSubviewVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  // Other scroll views may report here too, and only the main table should drive the scroll
  // handling.
  if (&scrollView == mainTable.get()) handleScroll(&scrollView);
}

// ---------------------------------------------------------------- choice state

void SettingsSubviewVC::rebuildChoices(const std::function<bool(const platform::IndexPath&, bool)>& selected) {
  // The copy covers the sections but not the options: contents hold pointers, so each new flag is
  // written to the option object itself and is seen by whoever else holds it. The callback gets
  // the row's path and its current flag and returns the new one.
  SettingsSections copy = settingOptions;
  for (std::size_t s = 0; s < copy.size(); ++s) {
    for (std::size_t r = 0; r < copy[s].contents.size(); ++r) {
      const auto& option = copy[s].contents[r];
      if (!option) continue;
      option->isSelected = selected(platform::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s)),
                                    option->isSelected);
    }
  }
  settingOptions = std::move(copy);
}

// Takes the state from the table. With multiple selection the flags follow the table's selected
// rows and the path is not used; with single selection only the row at the path is marked. Without
// a table, multiple selection clears the flags.
void SettingsSubviewVC::updateSelectedItems(const platform::IndexPath& indexPath) {
  const auto chosen = mainTable ? mainTable->indexPathsForSelectedRows() : std::vector<platform::IndexPath>{};
  const bool multiple = allowMultipleSelections;
  rebuildChoices([&](const platform::IndexPath& here, bool) {
    return multiple ? std::find(chosen.begin(), chosen.end(), here) != chosen.end() : here == indexPath;
  });
}

// Changes one row without asking the table. If A is marked and B is set to true, multiple
// selection leaves both marked, while single selection leaves only B.
void SettingsSubviewVC::updateSelectedItems(const platform::IndexPath& indexPath, bool state) {
  const bool multiple = allowMultipleSelections;
  rebuildChoices([&](const platform::IndexPath& here, bool current) {
    if (here == indexPath) return state;
    return multiple && current;
  });
}

// ---------------------------------------------------------------- language selection

std::vector<std::string> SettingsSubviewVC::selectedTitles() const {
  // Titles come from the table's live selection, so the list is empty before the table exists.
  std::vector<std::string> titles;
  if (!mainTable) return titles;
  for (const auto& indexPath : mainTable->indexPathsForSelectedRows()) {
    titles.push_back(settings_sections::getItem(indexPath, settingOptions)->title);
  }
  return titles;
}

void SettingsSubviewVC::restoreLastSelections() {
  if (!mainTable) return;
  for (const auto& indexPath : lastSelections) {
    // The row is selected first because, with multiple selection, updateSelectedItems reads the
    // table's selection to set the flags.
    mainTable->selectRow(indexPath, false, platform::TableViewScrollPosition::None);
    updateSelectedItems(indexPath);
  }
  // One reload after the loop redraws the rows from the restored flags.
  mainTable->reloadData();
}

}  // namespace melvo
