/*
 * Keeps a map from page id to the factory that makes the page, and fills it with the standard
 * pages.
 */
#include "PageRegistry.h"

#include "ChartPage.h"
#include "SentrelPage.h"
#include "StatusPage.h"

void TPageRegistry::Register(const std::string& pageId, TPageFactory factory) {
    FFactories[pageId] = std::move(factory);
}

bool TPageRegistry::Has(const std::string& pageId) const { return FFactories.count(pageId) != 0; }

const TPageFactory* TPageRegistry::Find(const std::string& pageId) const {
    auto it = FFactories.find(pageId);
    // The pointer leads into the map; std::map keeps entries in place, so registering other pages
    // does not invalidate it.
    return it == FFactories.end() ? nullptr : &it->second;
}

void RegisterStandardPages(TPageRegistry& registry) {
    // A page that is not registered here shows its placeholder.
    registry.Register("ChartTabSheet", MakeChartPagePlug);
    registry.Register("StatusTabSheet", MakeStatusTabSheet);
    registry.Register("SentrelTabSheet", MakeSentrelPagePlug);
}
