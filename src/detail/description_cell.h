#pragma once
// `DescriptionCell`, the row of a show's or an episode's long description: at most five lines
// ending in an ellipsis, with a "more" link (the cell's detail label) 2.5 points under them
// when the text is longer; a tap on the row (the page calls resetValues) lets it grow to the
// whole text. Links in the text are detected and open through the UrlOpener when tapped. The
// pages own the row's height and ask the cell to measure itself. Main thread only.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_view.h"

namespace melvo {

class DescriptionCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static constexpr int kMaxLines = 5;
  static constexpr platform::CGFloat kTextMarginV = 10;
  static constexpr platform::CGFloat kTextMarginH = 27;
  static constexpr platform::CGFloat kLinkGap = 2.5f;
  static std::string reuseId() { return "DescriptionCell"; }

  DescriptionCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<DescriptionCell> create(const std::string& reuseIdentifier = reuseId());
  const char* className() const override { return "DescriptionCell"; }
  void didCreate() override;

  void initCell();
  // Whether the text needs more than the collapsed height; sets `haveToExpand`.
  bool moreButtonPresent(const platform::TableView& table);
  // The collapsed height, with the "more" label when it shows.
  double getCellHeight(const platform::TableView& table);
  // The whole text's height.
  double getNewCellHeight();
  // The expanded form: no line limit, no "more".
  void resetValues();
  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  std::shared_ptr<platform::TextView> textViewlabel;
  bool haveToExpand = false;
  double detailTextLabelHeight() const { return detailTextLabelHeight_; }

 private:
  // The wrapped text's needed height and the five-line limit at the width.
  double neededHeight(double width) const;
  double lineLimitHeight() const;
  double verticalMargins() const;
  double textWidth(double outerWidth) const;
  platform::ViewPtr selectedBG_;
  double detailTextLabelHeight_ = 0;
};

}  // namespace melvo
