#pragma once
// Two variants of the list row used by the module lists.
//
// `MoreCell`: the row that closes a show-more section: the section's title with its detail text
// and a chevron, no artwork bevel. The screen fills its labels itself.
//
// `EditorsNoteCell`: an editor's message in italics (at most five lines) under the item the note
// is about (the record's "content"), or alone; it measures its own height for the screen's
// row-height cache. Reading a note record never throws: anything unusable gives no item and an
// empty note, measured 0.
#include <memory>
#include <string>

#include "feeds/media_cell.h"

namespace melvo::platform {
class TextView;
}

namespace melvo {

class MoreCell : public MediaCell {
 public:
  static std::string reuseId() { return "MoreCell"; }

  MoreCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<MoreCell> create(const std::string& reuseIdentifier = reuseId(),
                                          platform::TableViewCellStyle style = platform::TableViewCellStyle::Value1);
  const char* className() const override { return "MoreCell"; }
  void didCreate() override;

  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;
};

class EditorsNoteCell : public MediaCell {
 public:
  // The MediaCell id of the type with "-Editors"; an empty MediaCell id stays empty.
  static std::string reuseIdFor(int mediaType);
  static constexpr int kMaxLines = 5;

  EditorsNoteCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<EditorsNoteCell> create(
      const std::string& reuseIdentifier, platform::TableViewCellStyle style = platform::TableViewCellStyle::Subtitle);
  const char* className() const override { return "EditorsNoteCell"; }
  void didCreate() override;

  void initUI();
  void updateUIMode() override;
  // The note record: "message" and, optionally, "content" (the item the note is about).
  void setData(const Value& record) override;
  // 0 for an empty note.
  double getCellHeight();
  void layoutSubviews() override;

  bool hasContent() const { return hasContent_; }
  const std::shared_ptr<platform::TextView>& message() const { return message_; }

 private:
  bool hasContent_ = false;
  std::shared_ptr<platform::TextView> message_;
};

}  // namespace melvo
