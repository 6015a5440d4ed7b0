// The Console's side of the watches: stopping LVar and offset watches listed in the global
// state, and sending them again after a framework restart. The tracer may replace these
// through the Console hooks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mervo {

// "0x0BC8:UW:DEC:*1/1:Gear" without its last ":" field; a text without ":" stays whole.
std::string withoutLastField(std::string_view entry);

void stopLvarWatches(const std::vector<std::string>& names);
void stopAllLvarWatches();
void stopOffsetWatches(const std::vector<std::string>& entries);
void stopAllOffsetWatches();
// Framework started at a low logging level: both lists are stopped.
void stopAllWatches();
// Framework ready at a high logging level: both lists are sent again.
void resendWatches();

// "Stop watching this LVar": stops `name` when it is in the LVar list; true when it did.
bool stopWatchingLvar(const std::string& name);

} // namespace mervo
