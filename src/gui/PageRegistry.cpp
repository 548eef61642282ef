#include "PageRegistry.h"

void TPageRegistry::Register(const std::string& pageId, TPageFactory factory) {
    FFactories[pageId] = std::move(factory);
}

bool TPageRegistry::Has(const std::string& pageId) const { return FFactories.count(pageId) != 0; }

const TPageFactory* TPageRegistry::Find(const std::string& pageId) const {
    auto it = FFactories.find(pageId);
    return it == FFactories.end() ? nullptr : &it->second;
}

void RegisterStandardPages(TPageRegistry&) {
    // No page is built yet: every page of the window shows its placeholder.
}
