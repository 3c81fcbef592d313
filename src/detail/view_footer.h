#pragma once
// Two small views of the detail pages. `ViewFooter`, the footer under a page's last section:
// one or two centred lines summing the entity up (duration and language of a song, track count
// and duration of an album or playlist, seasons of a show) and its rights line. `CenteredCell`,
// a row of centred text that can be drawn as a rounded faux button ("+ Add Entire Album").
// Main thread only.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view.h"

namespace melvo {

class ViewFooter : public platform::View {
 public:
  explicit ViewFooter(const platform::Rect& frame);
  static std::shared_ptr<ViewFooter> create(const platform::Rect& frame);
  const char* className() const override { return "ViewFooter"; }

  static platform::TextAttributes getLabelStyles();
  // The footer text of an entity ("" for a value that is not a non-empty dictionary). An album's
  // or playlist's total time sums its whole track list.
  static std::string footerText(const Value& entity);

  // Not a non-empty dictionary: hasData() turns false and the label keeps its text.
  void setData(const Value& data);
  // The footerText of a record read elsewhere (a long list summed on the worker that packed it).
  void setText(const std::string& text);
  void setCustomString(const std::string& text);
  void updateUIMode();
  void layoutSubviews() override;

  // Whether the last data given was a non-empty dictionary (the footer keeps only its text).
  bool hasData() const { return hasData_; }
  const std::shared_ptr<platform::Label>& label() const { return label_; }

 private:
  void populateLabel(const std::string& text);
  bool hasData_ = false;
  platform::TextAttributes labelStyles_;
  std::shared_ptr<platform::Label> label_;
};

class CenteredCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static std::string reuseId() { return "CenteredTextCell"; }
  CenteredCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<CenteredCell> create(const std::string& reuseIdentifier,
                                              platform::TableViewCellStyle style = platform::TableViewCellStyle::Default);
  const char* className() const override { return "CenteredCell"; }
  void didCreate() override;

  void showAsButton();
  void showAsButton(bool highlighted);
  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  bool isShownAsButton() const { return showAsButton_; }
  bool isShownAsHighlightedButton() const { return showAsHighlighedButton_; }
  const platform::ViewPtr& fauxBtn() const { return fauxBtn_; }

 private:
  bool showAsButton_ = false;
  bool showAsHighlighedButton_ = false;
  platform::ViewPtr fauxBtn_;
  platform::NotificationCenter::Token modeObserver_;
};

}  // namespace melvo
