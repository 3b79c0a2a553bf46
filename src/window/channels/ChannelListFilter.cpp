#include "window/channels/ChannelListFilter.h"

#include <utility>

#include "platform/Text.h"
#include "window/channels/ChannelListTexts.h"

namespace {

using Positions = ChannelSearchIndex::Positions;

const std::shared_ptr<const Positions>& noMatches() {
  static const std::shared_ptr<const Positions> none = std::make_shared<const Positions>();
  return none;
}

}  // namespace

ChannelListFilter::ChannelListFilter(Scheduler& scheduler, std::size_t searchBytesOnMainLoop)
    : ObservableObject(scheduler),
      searchMatches_(noMatches()),
      searchBytesOnMainLoop_(searchBytesOnMainLoop),
      searchTextChanged_(searchText.signalChanged().connect([this](const auto&, const auto&) {
        const std::string previousKey = searchKey_;
        updateSearchMatches();
        if (searchKey_ != previousKey) refilter();
      })),
      countryChanged_(selectedCountryCode.signalChanged().connect([this](const auto&, const auto&) { refilter(); })),
      categoryChanged_(selectedCategory.signalChanged().connect([this](const auto&, const auto&) { refilter(); })) {}

ChannelListFilter::~ChannelListFilter() { stopSearchPass(); }

void ChannelListFilter::setList(ImmutableList<PlaylistEntry> list) {
  if (pendingList_ && list == *pendingList_) return;
  // An index still being made for an earlier list is of no use any more.
  lifetime_.renew();
  if (list == list_) {
    pendingList_.reset();
    return;
  }
  if (list.empty()) {
    pendingList_.reset();
    adopt(std::move(list), nullptr);
    return;
  }
  pendingList_ = list;
  scheduler().runInBackground(
      // Runs on a worker thread: it reads only the immutable list and its own
      // copies of the folding and the comparator.
      [list, folding = folding_, comparator = comparator_] { return ChannelSearchIndex::build(list, folding, comparator); },
      [this, token = lifetime_.token(), list](std::shared_ptr<const ChannelSearchIndex> index) mutable {
        if (!token) return;
        pendingList_.reset();
        adopt(std::move(list), std::move(index));
      });
}

void ChannelListFilter::adopt(ImmutableList<PlaylistEntry> list, std::shared_ptr<const ChannelSearchIndex> index) {
  list_ = std::move(list);
  index_ = std::move(index);
  stopSearchPass();
  searchKey_.clear();
  searchMatches_ = noMatches();
  countryCodes.set(index_ ? index_->countryCodes() : ImmutableList<std::string>());
  categories.set(index_ ? index_->categories() : ImmutableList<std::string>());
  updateSearchMatches();
  refilter();
}

void ChannelListFilter::updateSearchMatches() {
  std::string key = folding_.key(Text::trimmedWhitespaceAndNewlines(searchText.get()));
  if (!index_ || key.empty()) {
    stopSearchPass();
    searchKey_.clear();
    searchMatches_ = noMatches();
    return;
  }
  if (key == searchKey_) {
    stopSearchPass();
    return;
  }
  if (searchPass_ && key == searchPassKey_) return;
  // A query that extends the previous one can only match where that one did,
  // unless what it adds starts with a combining mark, which changes the
  // previous query's last letter.
  const bool narrows = !searchKey_.empty() && key.starts_with(searchKey_) &&
                       !LocalizedSearchFolding::endsInsideCharacter(key, searchKey_.size());
  const bool fitsMainLoop = narrows ? index_->searchReadsAtMost(searchBytesOnMainLoop_, *searchMatches_)
                                    : index_->searchReadsAtMost(searchBytesOnMainLoop_);
  if (!fitsMainLoop) {
    startSearchPass(std::move(key), narrows);
    return;
  }
  stopSearchPass();
  searchMatches_ = std::make_shared<const Positions>(narrows ? index_->search(key, *searchMatches_)
                                                             : index_->search(key));
  searchKey_ = std::move(key);
}

void ChannelListFilter::startSearchPass(std::string key, bool narrows) {
  stopSearchPass();
  searchPass_.emplace();
  searchPassKey_ = key;
  std::shared_ptr<const Positions> candidates = narrows ? searchMatches_ : nullptr;
  scheduler().runInBackground(
      // Runs on a worker thread: it reads only the immutable index and
      // candidates it shares, and stops early once a newer text supersedes it.
      [index = index_, key, candidates, stop = searchPass_->get_token()] {
        return std::make_shared<const Positions>(candidates ? index->search(key, *candidates, stop)
                                                            : index->search(key, stop));
      },
      [this, token = searchPassLifetime_.token(), key](std::shared_ptr<const Positions> matches) {
        if (!token) return;
        searchPass_.reset();
        searchKey_ = key;
        searchMatches_ = std::move(matches);
        refilter();
      });
}

void ChannelListFilter::stopSearchPass() {
  if (!searchPass_) return;
  searchPass_->request_stop();
  searchPass_.reset();
  searchPassLifetime_.renew();
}

void ChannelListFilter::refilter() {
  // A first search of this list is still on its way: showing the list
  // unsearched meanwhile would only flash it.
  if (searchPass_ && searchKey_.empty()) return;
  std::vector<std::uint32_t> positions;
  if (index_) {
    const std::optional<std::string>& code = selectedCountryCode.get();
    const std::optional<std::string>& category = selectedCategory.get();
    const ChannelSearchIndex::FieldValue country = code ? index_->countryValue(*code) : ChannelSearchIndex::none;
    const ChannelSearchIndex::FieldValue group = category ? index_->groupValue(*category) : ChannelSearchIndex::none;
    // A selection no entry carries leaves nothing.
    const bool selectionMissing =
        (code && country == ChannelSearchIndex::none) || (category && group == ChannelSearchIndex::none);
    const auto passes = [&](std::uint32_t position) {
      return (!code || index_->countryOf(position) == country) && (!category || index_->groupOf(position) == group);
    };
    if (!selectionMissing) {
      if (searchKey_.empty()) {
        positions.reserve(list_.size());
        for (std::uint32_t position = 0; position < list_.size(); ++position)
          if (passes(position)) positions.push_back(position);
      } else {
        positions.reserve(searchMatches_->size());
        for (const std::uint32_t position : *searchMatches_)
          if (passes(position)) positions.push_back(position);
      }
    }
  }
  Result next{list_, result->positions};
  // An unchanged set of positions keeps its identity, so views see no change.
  if (positions != result->positions.elements()) next.positions = ImmutableList<std::uint32_t>(std::move(positions));
  result.set(std::move(next));
}

std::string ChannelListFilter::headerText() const {
  return ChannelListTexts::headerText(result->shownCount(), result->totalCount());
}

std::size_t ChannelListFilter::memoryUsage() const {
  std::size_t bytes = sizeof(*this) + searchMatches_->capacity() * sizeof(std::uint32_t) +
                      result->positions.size() * sizeof(std::uint32_t);
  if (index_) bytes += index_->memoryUsage();
  return bytes;
}
