// The trending and requested caller-tune list pages and the requested row.
#include "callertunes/vek_tune_lists.h"

#include <utility>

#include "callertunes/vek_tune_setter.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/typed_json.h"
#include "dialogs/app_alert.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/inline_tags.h"
#include "platform/runtime/json_reader.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/app_data_ports.h"

namespace melvo {

namespace pf = platform;

namespace {

constexpr int kVekTuneListSectionType = 100;
constexpr int kVekTuneRowPlayerMeta = 32;
constexpr int kVekTuneRowSearchMeta = 33;
constexpr int kVekTuneRowListMeta = 30;
constexpr std::size_t kShortTitleLimit = 10;
constexpr std::size_t kShortTitleKeep = 9;
constexpr const char* kListTokenKey = "token";
constexpr const char* kListRespKey = "resp";
constexpr const char* kListResultsKey = "results";

// Appends the records (objects) of `records` to the contents of the page's one section; how
// many were added.
std::size_t appendToListSection(Value& dataArray, const Value& records) {
  // Anything but a non-empty array is replaced by one empty section, so index 0 below is valid.
  if (!dataArray.is_array() || dataArray.empty()) dataArray = Value::array({vek_tune_lists::emptyListSection()});
  Value& contents = dataArray[0]["contents"];
  if (!contents.is_array()) contents = Value::array();
  std::size_t added = 0;
  // Tested only after the section is in place, so records of the wrong type still leave a
  // well-formed page behind.
  if (!records.is_array()) return added;
  for (const Value& record : records) {
    // Skipped entries are not counted: an array of one object, a null and a number adds 1. An
    // array without objects gives 0, just like an empty one.
    if (!record.is_object()) continue;
    contents.push_back(record);
    ++added;
  }
  return added;
}

void showVekTuneListError() { AppAlert::getSingleton().simpleAlert(VekTuneSetter::kGenericError, AppAlertError); }

}  // namespace

// ---- shared

Value vek_tune_lists::emptyListSection() {
  // Both pages start from this one section; paging grows its `contents` and adds no further
  // sections.
  return Value{{"title", ""}, {"subtitle", ""}, {"noHeader", true}, {"type", kVekTuneListSectionType},
               {"contents", Value::array()}};
}

// Nine UTF-16 units stay whole, while ten are cut: "abcdefghij" becomes "abcdefghi ...". A
// character outside the basic plane, such as most emoji, counts as two units.
std::string vek_tune_lists::shortenedTitle(const std::string& text) {
  if (pf::AttributedString::utf16Length(text) < kShortTitleLimit) return text;
  return Util_n::utf16Prefix(text, kShortTitleKeep) + " ...";
}

// ---- the requested row

std::shared_ptr<MediaCellVektune> MediaCellVektune::create(const std::string& reuseIdentifier) {
  return pf::View::make<MediaCellVektune>(pf::TableViewCellStyle::Subtitle, reuseIdentifier);
}

std::shared_ptr<MediaCellVektune> MediaCellVektune::dequeue(pf::TableView& table, const Value& item,
                                                            bool wideMargin) {
  const std::string id = MediaCell::reuseIdForVekTuneView(MediaUtil_n::mediaType(item), true);
  // A recycled cell of another class fails the cast and is replaced by a new one, just as when
  // there is none to reuse.
  auto cell = std::dynamic_pointer_cast<MediaCellVektune>(table.dequeueReusableCell(id));
  if (!cell) {
    cell = create(id);
    // Applied at creation only; a recycled cell keeps the margin it was made with, so one table
    // should pass the same `wideMargin` for all its rows.
    if (wideMargin) Layout::alignCellToStandardMargin(cell.get());
  }
  cell->disableTouchGestures(true);
  return cell;
}

// Decides by `vcode` alone. Null, an empty string and 0 give the requested tag, while a number
// such as 7 gives the live one.
int MediaCellVektune::statusTag(const Value& record) {
  const Value* info = Util::get(record, "more_info");
  const Value* vcode = Util::get(info, "vcode");
  if (vcode == nullptr || vcode->is_null()) return InlineTagRequested;
  if (vcode->is_string() && vcode->get<std::string>().empty()) return InlineTagRequested;
  return Util_n::intFrom(vcode) != 0 ? InlineTagNowLive : InlineTagRequested;
}

void MediaCellVektune::setData(const Value& mediaObject) {
  // The base fills the whole cell first; the detail line is then replaced by one that carries the
  // status tag.
  MediaCell::setData(mediaObject);
  if (!Util::isNonEmptyDictionary(mediaObject)) return;
  // The player view wins when both flags are set. The flags are read on each call, so they must be
  // set before the data.
  const int style = inPlayerView ? kVekTuneRowPlayerMeta : isSearchView ? kVekTuneRowSearchMeta : kVekTuneRowListMeta;
  pf::TextAttributes attributes;
  attributes.font = Font_n::itemMeta();
  attributes.foregroundColor = isUnavailable ? Styles_n::unavailableColor() : Styles_n::itemMetaColor();
  pf::AttributedString line(MediaUtil_n::metaFor(mediaObject, style), attributes);
  // The tag goes into `line` before the label receives it.
  Tags::showTag(line, statusTag(mediaObject), Font_n::itemMeta());
  detailTextLabel()->setAttributedText(line);
}

// ---- the trending page

std::shared_ptr<VekTuneTrendingViewController> VekTuneTrendingViewController::create() {
  return std::make_shared<VekTuneTrendingViewController>();
}

void VekTuneTrendingViewController::viewDidLoad() {
  ListVC::viewDidLoad();
  setViewType(ViewType::CallerTunes);
  // Holds off fetchDataForPage until the socket exists; requestPage then takes over the flag.
  isFetching = true;

  actInd = pf::ActivityIndicator::create(pf::ActivityIndicatorStyle::Gray);
  // With this, stopAnimating alone also removes the indicator from sight.
  actInd->setHidesWhenStopped(true);
  actInd->setColor(Styles_n::fillColor());
  actInd->setCenter(view()->center());
  view()->addSubview(actInd);
  actInd->startAnimating();

  // `type` picks the title here and the socket's method below, so it must be set before the view
  // loads.
  setTitle(type == MoreVekTuneVCType::moreSearchVekTunes
               ? vek_tune_lists::shortenedTitle(query) + vek_tune_lists::kSongsSuffix
               : std::string(vek_tune_lists::kTrendingTitle));
  dataArray = Value::array({vek_tune_lists::emptyListSection()});

  page = 1;
  const char* method = type == MoreVekTuneVCType::moreSearchVekTunes ? vek_tune_lists::kMoreSongsMethod
                                                                     : vek_tune_lists::kMoreTrendingMethod;
  defaultSocket = std::make_unique<VekTuneWebSocket>(VekTuneSocketRequests::fromString(method));
  defaultSocket->n = VekTuneWebSocket::kDefaultPageSize;
  defaultSocket->startPage = 1;
  defaultSocket->currentPage = 1;
  defaultSocket->setDelegate(std::dynamic_pointer_cast<VekTuneTrendingViewController>(shared()));
  defaultSocket->setupSocket();
  requestPage(defaultSocket->startPage);
}

// Sends the request for one page and records it as the page out. lastLoadedPage_ moves only when a
// usable answer arrives, so a lost page is not skipped.
void VekTuneTrendingViewController::requestPage(int pageNumber) {
  defaultSocket->query = query;
  defaultSocket->artistId.reset();
  defaultSocket->currentPage = pageNumber;
  page = static_cast<std::uint64_t>(pageNumber);
  isFetching = true;
  // A connection still opening keeps the message and sends it once open; a closed one is
  // replaced by makeGetRequest.
  defaultSocket->makeGetRequest();
  // No token counts as nothing sent; the flag is then released so that a later scroll can try
  // again.
  requestOut_ = defaultSocket->lastToken().has_value();
  if (!requestOut_) isFetching = false;
}

void VekTuneTrendingViewController::fetchDataForPage(std::uint64_t) {
  if (isFetching || endReached || !defaultSocket) return;
  // The page number passed in is ignored. With page 2 loaded and page 3 lost, this asks for 3
  // again.
  requestPage(lastLoadedPage_ + 1);
}

void VekTuneTrendingViewController::webSocketDidConnect(CallerTuneConnection& socket) {
  if (!isCurrent(socket)) return;
  // The request handed over while the connection opened has gone out with the open; asking
  // for the first page again would append it twice.
  if (requestOut_ || endReached) return;
  // Reached when a connection opens with no request out, such as after a drop: with two pages
  // loaded it asks for the third.
  requestPage(lastLoadedPage_ + 1);
}

void VekTuneTrendingViewController::webSocketDidDisconnect(CallerTuneConnection& socket, const OptionalError&) {
  if (!isCurrent(socket)) return;
  if (actInd) actInd->stopAnimating();
  // The page out cannot come any more: the next scroll to the end asks for it again.
  requestOut_ = false;
  isFetching = false;
}

void VekTuneTrendingViewController::webSocketDidReceiveMessage(CallerTuneConnection& socket, const std::string& text) {
  // Without a request out there is no page this message could belong to, and appending it could
  // double rows.
  if (!isCurrent(socket) || !requestOut_) return;
  const std::optional<Value> message = pf::readJson(text);
  // An answer to an earlier request (its echoed token is not the one out) is not this page.
  if (message && message->is_object()) {
    const std::optional<std::string> token = TypedJson::string(*message, kListTokenKey);
    // Only a token that is present and different turns the message away; a message without one is
    // taken as the answer.
    if (token && token != defaultSocket->lastToken()) return;
  }
  // The wait ends before the content is checked, so an unreadable answer does not block paging;
  // the same page can be asked for again.
  requestOut_ = false;
  isFetching = false;
  if (actInd) actInd->stopAnimating();
  if (!message || !message->is_object()) return;
  const std::optional<std::string> resp = TypedJson::string(*message, kListRespKey);
  // `resp` holds JSON as a string inside the JSON message, so it takes a second parse.
  const std::optional<Value> body = resp ? pf::readJson(*resp) : std::nullopt;
  if (!body || !body->is_object()) return;
  // From here the page counts as loaded, even when the body has no results.
  lastLoadedPage_ = static_cast<int>(page);
  const Value* results = Util::get(*body, kListResultsKey);
  const std::size_t added = appendToListSection(dataArray, results ? *results : Value::array());
  // An empty page is the end of the list; a reply without results lets paging go on.
  if (added == 0 && results != nullptr && results->is_array()) endReached = true;
  // The order matters: the grown list is handed over first, heights are cached from groupData_,
  // and the table reloads last.
  setGroupData(dataArray);
  Layout::cacheHeights(groupData_, this);
  if (mainTable) mainTable->reloadData();
}

// ---- the requested list

std::shared_ptr<RequestedVekTunesListVC> RequestedVekTunesListVC::create() {
  return std::make_shared<RequestedVekTunesListVC>();
}

void RequestedVekTunesListVC::viewDidLoad() {
  ListVC::viewDidLoad();
  dataArray = Value::array({vek_tune_lists::emptyListSection()});
  setViewType(ViewType::CallerTunes);
  setTitle(vek_tune_lists::kRequestedTitle);
  page = 1;
  // Blocks scroll-driven paging while the first page is out; pageArrived or pageFailed releases
  // it.
  isFetching = true;
  fetch();
}

void RequestedVekTunesListVC::fetch() {
  const std::string method = source.value_or("");
  const std::string url = API::constructApiRequest(
      method, Value{{"p", std::to_string(page)}, {"n", vek_tune_lists::kRequestedPageSize}});
  // Treated like a failed reply, so the flag is released and the user sees the alert.
  if (url.empty()) {
    pageFailed();
    return;
  }
  // The reply can come after the page has been closed; the weak pointer does not keep it alive,
  // and the reply is then dropped.
  std::weak_ptr<RequestedVekTunesListVC> weak = std::dynamic_pointer_cast<RequestedVekTunesListVC>(shared());
  // The number travels with the request, so the reply is booked under the page asked for, whatever
  // `page` holds by then.
  const std::uint64_t asked = page;
  API::GETURL(
      url, nullptr, true, false,
      [weak, asked](const Value& reply) {
        if (auto self = weak.lock()) self->pageArrived(reply, asked);
      },
      [weak](const OptionalError&) {
        if (auto self = weak.lock()) self->pageFailed();
      });
}

void RequestedVekTunesListVC::pageArrived(const Value& reply, std::uint64_t pageNumber) {
  // The list is an array of song records; anything else (an error envelope) is a failed page.
  if (!reply.is_array()) return pageFailed();
  isFetching = false;
  lastLoadedPage_ = pageNumber;
  // An empty array, or one without any objects, marks the end and stops further fetches.
  if (appendToListSection(dataArray, reply) == 0) endReached = true;
  setGroupData(dataArray);
  Layout::cacheHeights(groupData_, this);
  if (mainTable) mainTable->reloadData();
}

// Leaves lastLoadedPage_ and endReached as they are, so the next page number works out the same as
// before.
void RequestedVekTunesListVC::pageFailed() {
  // The same page is asked for again at the next scroll to the end.
  isFetching = false;
  showVekTuneListError();
}

void RequestedVekTunesListVC::fetchDataForPage(std::uint64_t) {
  if (isFetching || endReached) return;
  // Must be set before fetch(): with an empty address fetch() calls pageFailed at once, which
  // clears the flag, and setting it afterwards would block paging for good.
  isFetching = true;
  page = lastLoadedPage_ + 1;
  fetch();
}

pf::TableViewCellPtr RequestedVekTunesListVC::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const Value item = MediaUtil_n::getItem(indexPath, groupData_);
  // An index without a record falls back to the base list's cell.
  if (!Util::isNonEmptyDictionary(item)) return ListVC::cellForRow(table, indexPath);
  auto cell = MediaCellVektune::dequeue(table, item, usesWideLayoutMargin);
  cell->setData(item);
  return cell;
}

}  // namespace melvo
