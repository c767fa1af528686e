// The pre-level item slots that the stage-entry dialogs share: each slot button "btn_%d"
// under the dialog's "back" shows its item's picture and either the owned count of "f"
// or a price; ticking a slot marks it and keeps Config::_checkItem in ticking order.
// Also what an accepted start took, given back when its level does not open.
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

// What an accepted start took from the profile and the stored ticket count.
struct StartCharge {
    int vit = 0;
    int coins = 0;
    int usedF = 0;
    int tickets = 0;
};

// For a level that did not open after its start was charged: everything the start took
// goes back, saved at once and told to the top bar, the error is logged, and the map of
// the current chapter opens through the mask in place of the level.
void refundAndReturnToMap(const StartCharge& charge, const std::string& what);

}  // namespace startitems
