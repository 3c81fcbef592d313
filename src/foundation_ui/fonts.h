#pragma once
// The app's type system.
//
// `Font_n` gives the app family (Lato) by weight code and size and names every text role of the
// screens. A face that is not registered is replaced by the system font of the same size and
// weight (the italic flag is then lost), so these lookups never fail. `Font` is the older font
// class of the view factory: system fonts of a weight, and the Lato faces by name with no
// fallback (nullptr when the face is not registered).
//
// Note: `melvo::Font` is this older app class; the platform's font type is `platform::Font`.
#include <string>

#include "platform/text/font.h"

namespace melvo {

using platform::FontPtr;
using platform::FontWeight;

// Lato faces by weight code (0 Light .. 4 Heavy; any other code is Regular), plain and italic.
inline constexpr const char* kLatoFaces[5][2] = {
    {"Lato-Light", "Lato-LightItalic"},     {"Lato-Regular", "Lato-Italic"},
    {"Lato-Semibold", "Lato-SemiboldItalic"}, {"Lato-Bold", "Lato-BoldItalic"},
    {"Lato-Heavy", "Lato-HeavyItalic"},
};

// The Lato files the application downloads at start-up and installs with Font_n::installFont.
inline constexpr const char* kDownloadedFontFiles[] = {"Lato-Regular.ttf", "Lato-Italic.ttf", "Lato-Bold.ttf",
                                                       "Lato-BoldItalic.ttf"};

class Font_n {
 public:
  // The face of the weight code and slant at the size; the system font of that weight (not
  // italic) when the face is not registered.
  static FontPtr size(double size, int weight, bool italic);
  static FontPtr size(double size, int weight) { return Font_n::size(size, weight, false); }
  static FontPtr size(double size) { return Font_n::size(size, static_cast<int>(FontWeight::Regular), false); }
  // The face name the weight code and slant ask for ("Lato-HeavyItalic").
  static std::string faceName(int weight, bool italic);

  // Text roles.
  static FontPtr headerTitle();          // Bold 18
  static FontPtr headerSubtitle();       // Heavy 10
  static FontPtr simpleHeaderTitle();    // Bold 14
  static FontPtr itemTitle();            // Semibold 14
  static FontPtr itemMeta();             // Regular 12
  static FontPtr condensedItemTitle();   // Semibold 13
  static FontPtr condensedItemMeta();    // Regular 11
  static FontPtr scrollerFeatureMeta();  // Regular 12 italic
  static FontPtr itemBadge();            // Semibold 12 italic
  static FontPtr bigBadge();             // Heavy 9.5
  static FontPtr detailHeaderTitle();    // Semibold 24
  static FontPtr detailHeaderMeta();     // Semibold 13
  static FontPtr detailHeaderDetails();  // Regular 12
  static FontPtr footerStandard();       // Regular 11
  static FontPtr menuCellTitle();        // Semibold 17 italic
  static FontPtr menuActionTitle();      // Semibold 17 italic
  static FontPtr channelTitle();         // Bold 15
  static FontPtr navBarTitle();          // Heavy 20
  static FontPtr navBarButton();         // Semibold 14
  static FontPtr searchButton();         // Bold 17
  static FontPtr searchField();          // Regular 16
  static FontPtr emptySearchTitle();     // Semibold 15
  static FontPtr tabBarTitle();          // Semibold 9.5
  static FontPtr playerNavTitle();       // Semibold 12
  static FontPtr playerNavMeta();        // Regular 11
  static FontPtr viewHeaderTitle();      // Bold 21

  // Makes a downloaded face findable by name: reads <documents>/<fileName> and registers it
  // for this process. A name that is not one plain file name, a missing or unreadable file,
  // data that is no font, or a face already registered change nothing and report nothing.
  static void installFont(const std::string& fileName);
  // Makes the copies of the downloaded files that come with the app (in the app font folder)
  // findable before the first screen is made: a screen built while the download runs would
  // otherwise keep the system face in every label it made. Read in the background; the first
  // lookup waits for them. A copy that is missing or unreadable changes nothing.
  static void installPackagedFonts();
};

// The older font class.
class Font {
 public:
  // The system font of the weight (thin is the lightest system weight there is: light).
  static FontPtr thinFont(float size);
  static FontPtr lightFont(float size);
  static FontPtr normalFont(float size);
  static FontPtr semiboldFont(float size);
  static FontPtr boldFont(float size);
  // lato: the Lato face of the weight (italic chooses the italic face), nullptr when it is not
  // registered; otherwise exactly normalFont / semiboldFont / boldFont (italic ignored).
  static FontPtr normalFont(float size, bool lato, bool italic);
  static FontPtr semiboldFont(float size, bool lato, bool italic);
  static FontPtr boldFont(float size, bool lato, bool italic);
};

}  // namespace melvo
