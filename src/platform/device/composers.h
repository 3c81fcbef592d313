#pragma once
// The mail and message composers: whether the device can send (configurable: no account by
// default), and one composition at a time that a test driver finishes with a result. There
// is no sheet to draw: a screen hands the composition over and gets the result back on the
// main loop, as the composer's delegate would.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace melvo::platform {

class World;

// The platform's raw values.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };
enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

struct MailComposition {
  std::vector<std::string> toRecipients;
  std::string subject;
  std::string body;
  bool bodyIsHTML = false;
};

struct MessageComposition {
  std::vector<std::string> recipients;
  std::string body;
};

// One composer kind: availability, the composition on show and its finish.
template <class Composition, class Result>
class Composer {
 public:
  using Completion = std::function<void(Result result)>;
  bool canSend() const { return available_; }
  void setCanSend(bool available) { available_ = available; }
  // Shows the composition; false (and no completion, ever) when the device cannot send or a
  // composition is already on show.
  bool compose(Composition composition, Completion completion);
  bool isComposing() const { return current_.has_value(); }
  // The composition on show.
  const std::optional<Composition>& composition() const { return current_; }
  // Every composition shown, in order.
  const std::vector<Composition>& history() const { return history_; }
  // Test driver: the user finishes; the completion runs on the main loop. False when nothing
  // is on show.
  bool finish(Result result);

 private:
  bool available_ = false;
  std::optional<Composition> current_;
  Completion completion_;
  std::vector<Composition> history_;
};

class MailComposer : public Composer<MailComposition, MailComposeResult> {
 public:
  MailComposer() = default;
  explicit MailComposer(World&) {}
  static MailComposer& current();
};

class MessageComposer : public Composer<MessageComposition, MessageComposeResult> {
 public:
  MessageComposer() = default;
  explicit MessageComposer(World&) {}
  static MessageComposer& current();
};

}  // namespace melvo::platform
