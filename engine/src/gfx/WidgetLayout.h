// The widget types of the layout loader (internal to engine_gfx).
#pragma once

#include <map>
#include <string>

#include "engine/Layout.h"

namespace engine {
namespace widgetlayout {

// Button, ImageView, LoadingBar, ScrollView, ListView, Panel.
const std::map<std::string, LayoutLoader::Factory>& factories();

}  // namespace widgetlayout
}  // namespace engine
