// The pre-level item slots that the stage-entry dialogs share: each slot button "btn_%d"
// under the dialog's "back" shows its item's picture and either the owned count of "f"
// or a price; ticking a slot marks it and keeps Config::_checkItem in ticking order.
#pragma once

#include <functional>
#include <string>

#include "engine/Fwd.h"

namespace startitems {

// The slot's picture, then "count" with an owned "f", otherwise "coin" and "cost" with
// the price.
void showSlot(engine::Node* back, int slot, const std::string& itemId, int price);

// Ticks an unticked slot or unticks a ticked one: the "tips" sprite shows the item's
// description, "check" and the slot's "frame_%d" show the state, an owned "f" shows the
// count left after the level, and the selection gains the item or loses its first entry.
// True when the slot is ticked now.
bool toggleSlot(engine::Node* back, int slot, const std::string& itemId);

// The coins the selection costs at `price` per item; an owned "f" is used instead of paid
// for, and `consumeF` gets how many are to be used.
int selectionCost(const std::function<int(const std::string&)>& price, int& consumeF);

}  // namespace startitems
