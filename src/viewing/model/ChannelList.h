#pragma once
// The series a chart picture shows, as a user writes them: "1,3,5-7".

#include <string>
#include <vector>

// "1,3,5-7" into series numbers; false with `error` for anything else.
bool ParseChannelList(const std::string& text, std::vector<int>& channels, std::string& error);
