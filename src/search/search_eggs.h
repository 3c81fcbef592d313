#pragma once
// `SearchEggs`: the developer console behind the search box. A text that begins with ">>" (or is
// ">" alone) is never searched; on the search key the screen hands it here: the text is split at
// every single space, part 1 is the command word (case-sensitive), parts 2 and 3 its arguments.
// A command switches a flag, points the app at another server or clears some stored state, and
// answers in a "Sneaky Pete" dialog; a missing argument answers "Bleep Bloop". After the dialog
// the search field is emptied (but after "eggs"). The phrase "mira tove" plays an easter egg.
//
// Decision: the API and socket host overrides (ser, pser, sock, psock) accept only https / wss
// hosts (plain http / ws to a loopback host, for tests), with no blanks, user info, control
// characters, path or query; anything else answers "Wrong Server: %@" and changes nothing.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

namespace melvo::platform {
class Label;
}

namespace melvo {

class SearchEggs {
 public:
  static constexpr const char* kPrefix = ">>";
  static constexpr const char* kReplyTitle = "Sneaky Pete";
  static constexpr const char* kFailureTitle = "Bleep Bloop";
  static constexpr const char* kFailureMessage = "Wrong command or something went haywire.\n¯\\_(ツ)_/¯";
  static constexpr const char* kUnknownReply = "Bleep bloop... does not compute.\n¯\\_(ツ)_/¯";
  static constexpr const char* kEggsTitle = "All Eggs";
  static constexpr const char* kEasterEggPhrase = "mira tove";
  static constexpr const char* kOwlText = "👀";
  // Hosts the server words name.
  static constexpr const char* kQaApiHost = "https://qa.melvo.com";
  static constexpr const char* kStagingApiHost = "https://staging.melvo.com";
  static constexpr const char* kProdApiHost = "https://www.melvo.com";
  static constexpr const char* kQaSocketHost = "qa-ws.melvo.com";
  static constexpr const char* kStagingSocketHost = "staging-ws.melvo.com";
  static constexpr const char* kProdSocketHost = "ws.melvo.com";

  static SearchEggs& singleton();
  // The usage lines the command "eggs" shows.
  const std::vector<std::string>& eggs() const { return eggs_; }
  void setEggs(std::vector<std::string> eggs) { eggs_ = std::move(eggs); }

  // Console text: non-empty and beginning with ">>", or ">" alone.
  static bool isCommandText(const std::string& text);
  // Runs one command (nothing for a text of fewer than two parts).
  static void executeSystemCommand(const std::string& text);
  // The reply of one command without showing it: what the dialog would say, the title it
  // takes, and whether the field is emptied afterwards. Effects happen here.
  struct Outcome {
    bool ran = false;          // a text of fewer than two parts runs nothing
    std::string title;         // kReplyTitle, kFailureTitle or kEggsTitle
    std::string message;
    bool clearsField = true;
  };
  static Outcome runCommand(const std::string& text);
  // True (and the egg shown on the current screen) for "mira tove" in any case, trimmed.
  static bool isEasterEgg(const std::string& text);
  static void theOwlHasLanded();
  static void theOwlDeparts(const std::shared_ptr<platform::Label>& label);

  // The host a server word names for the API (ser, pser) and for the socket (sock, psock); the
  // candidate is answered even when it is not acceptable.
  static std::string apiHostFor(const std::string& word);
  static std::string socketHostFor(const std::string& word);

  SearchEggs();

 private:
  void initEggs();
  std::vector<std::string> eggs_;
};

}  // namespace melvo
