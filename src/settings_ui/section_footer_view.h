#pragma once
// `SectionFooterView`: the centred footnote under a settings section, in a normal and a
// condensed variant (chosen by its reuse id). Main thread only.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/table_header_footer_view.h"

namespace melvo::platform {
class Label;
}

namespace melvo {

struct SettingsSection;

class SectionFooterView : public platform::TableViewHeaderFooterView, public DarkModeProtocol {
 public:
  static constexpr platform::CGFloat kSideInset = 27;
  static constexpr platform::CGFloat kTopInset = 10;

  static std::string reuseId() { return "BasicSectionFooter"; }
  static std::string reuseIdCondensed() { return "BasicSectionFooter-Condensed"; }
  // The footer height of the text in a view: 0 for an empty text, else the text measured at
  // the view's width less 54, rounded up, plus 20.
  static double getHeight(const std::string& text, const platform::View* view, bool condensed);
  static double getHeight(const std::string& text, const platform::View* view) { return getHeight(text, view, false); }

  explicit SectionFooterView(const std::string& reuseIdentifier);
  static std::shared_ptr<SectionFooterView> create(const std::string& reuseIdentifier);
  const char* className() const override { return "SectionFooterView"; }
  void didCreate() override;

  void setData(const SettingsSection& section);
  void setString(const std::string& text);
  // Fixes the label's height and keeps only its width flexible.
  void setFixedLabelHeight(double height);
  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  bool isCondensed() const { return isCondensed_; }
  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::string& text() const { return text_; }

 private:
  void initUI();
  void setLabelStyles();

  LabelStyles labelStyles_;
  bool isCondensed_ = false;
  std::shared_ptr<platform::Label> titleLabel_;
  platform::ViewPtr bgView_;
  std::string text_;
};

}  // namespace melvo
