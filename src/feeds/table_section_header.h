#pragma once
// The header of every module section: a bold title in which one phrase may be picked out in a
// second colour, an upper-case letter-spaced subtitle and an optional small text button at the
// right; a compact "simple" form (type 2), a centred form (type 1) and a search form (type 10)
// with a SearchField instead of text. `SectionHeaderView` draws them all; `TableSectionHeader_n`
// hosts it as a table section header, `GridSectionHeader` as a collection section header.
#include <functional>
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/table_header_footer_view.h"
#include "platform/ui/view.h"

namespace melvo::platform {
class Button;
class Label;
class ScrollView;
}  // namespace melvo::platform

namespace melvo {

class MelvoVC_n;
class SearchField;

// `SectionHeaderType` codes.
namespace SectionHeaderType {
inline constexpr int Default = 0;
inline constexpr int Centered = 1;
inline constexpr int Simple = 2;
inline constexpr int ShortVideos = 3;
inline constexpr int Video = 4;
inline constexpr int Search = 10;
}  // namespace SectionHeaderType

// The header's action button: its text and what a tap runs.
struct HeaderAction {
  std::string label;
  std::function<void()> action;
};

class SectionHeaderView : public platform::View {
 public:
  static constexpr platform::CGFloat kStandardMargin = 27;
  static constexpr platform::CGFloat kTitleY = 17;
  static constexpr platform::CGFloat kSimpleTitleY = 15;
  static constexpr platform::CGFloat kSubtitleGap = 5;
  static constexpr platform::CGFloat kButtonGap = 10;
  static constexpr float kSubtitleKern = 2.1f;

  static std::string reuseIdFor(int type);

  // host: the view it fills; parent: the table or grid whose margin it follows (may be null).
  SectionHeaderView(int type, const platform::ViewPtr& host, const std::shared_ptr<platform::ScrollView>& parent);
  static std::shared_ptr<SectionHeaderView> create(int type, const platform::ViewPtr& host,
                                                   const std::shared_ptr<platform::ScrollView>& parent);
  const char* className() const override { return "SectionHeaderView"; }
  void didCreate() override;

  int type() const { return type_; }
  // A ModuleSection: its header title, subtitle and highlight.
  void setData(const Value& section);
  void setTitle(const std::string& title, const std::string& subtitle, const std::string& highlight);
  void addButton(const HeaderAction& description);
  void manualSearchInit(const std::shared_ptr<MelvoVC_n>& screen);
  std::shared_ptr<SearchField> getSearchBar() const { return searchField_; }
  void alignHeaderToStandardMargin() { alignHeaderToMargin(kStandardMargin); }
  void alignHeaderToMargin(double margin);
  void handleActionTap();
  void layoutSubviews() override;
  void prepareForReuse();
  void updateUIMode();
  void setTextStyles();

  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::Label>& subtitleLabel() const { return subtitleLabel_; }
  const std::shared_ptr<platform::Button>& actionButton() const { return button_; }
  bool buttonInUse() const { return buttonInUse_; }

 private:
  void initUI();
  // The parent's left content margin (27 without a parent).
  platform::CGFloat parentMargin() const;

  int type_ = 0;
  std::weak_ptr<platform::View> host_;
  std::weak_ptr<platform::ScrollView> parent_;
  bool inCollectionHost_ = false;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::Label> subtitleLabel_;
  platform::TextAttributes titleAttributes_;
  platform::TextAttributes highlightAttributes_;
  platform::TextAttributes subtitleAttributes_;
  std::shared_ptr<platform::Button> button_;
  bool buttonInUse_ = false;
  std::function<void()> action_;
  std::shared_ptr<SearchField> searchField_;
  // The text on show, drawn again in the attributes of the current mode.
  std::string title_, subtitle_, highlight_;
  double customMargin_ = 0;
  bool hasCustomMargin_ = false;
};

class TableSectionHeader_n : public platform::TableViewHeaderFooterView, public DarkModeProtocol {
 public:
  static constexpr const char* kAccessibilityLabel = "module_header";

  explicit TableSectionHeader_n(const std::string& reuseIdentifier, int type = 0,
                                const std::shared_ptr<platform::ScrollView>& table = nullptr);
  // With the reuse id of the type.
  static std::shared_ptr<TableSectionHeader_n> initWithType(int type, const std::shared_ptr<platform::ScrollView>& table);
  static std::shared_ptr<TableSectionHeader_n> initWithReuseIdentifier(const std::string& reuseIdentifier);
  const char* className() const override { return "TableSectionHeader_n"; }
  void didCreate() override;

  static std::string reuseIdFor(int type) { return SectionHeaderView::reuseIdFor(type); }
  bool isCentered() const { return type_ == SectionHeaderType::Centered; }
  std::shared_ptr<SearchField> getSearchBar() const { return header_->getSearchBar(); }
  void setData(const Value& section) { header_->setData(section); }
  void addButton(const HeaderAction& description) { header_->addButton(description); }
  void manualSearchInit(const std::shared_ptr<MelvoVC_n>& screen) { header_->manualSearchInit(screen); }
  void alignHeaderToStandardMargin() { header_->alignHeaderToStandardMargin(); }
  void alignHeaderToMargin(double margin) { header_->alignHeaderToMargin(margin); }
  void layoutSubviews() override;
  void prepareForReuse() override;
  void updateUIMode() override;

  const std::shared_ptr<SectionHeaderView>& header() const { return header_; }

 private:
  void initUI();
  int type_ = 0;
  std::weak_ptr<platform::ScrollView> table_;
  platform::ViewPtr background_;
  std::shared_ptr<SectionHeaderView> header_;
};

class GridSectionHeader : public platform::CollectionReusableView, public DarkModeProtocol {
 public:
  explicit GridSectionHeader(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "GridSectionHeader"; }
  static std::string reuseIdFor(int type) { return SectionHeaderView::reuseIdFor(type); }

  // The first call builds the header; later calls change nothing.
  void setType(int type, const std::shared_ptr<platform::ScrollView>& grid);
  void setData(const Value& section);
  void addButton(const HeaderAction& description);
  void updateUIMode() override;
  int type() const { return type_; }
  const std::shared_ptr<SectionHeaderView>& header() const { return header_; }

 private:
  bool isSetup_ = false;
  int type_ = 0;
  std::weak_ptr<platform::ScrollView> grid_;
  std::shared_ptr<SectionHeaderView> header_;
};

}  // namespace melvo
