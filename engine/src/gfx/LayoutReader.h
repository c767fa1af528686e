// Reads our JSON layout format into plain data; building nodes is LayoutLoader's job.
#pragma once

#include <string>

#include "engine/LayoutSpec.h"
#include "engine/TimelineData.h"

namespace engine {
namespace layoutreader {

struct Document {
    LayoutNodeSpec root;
    bool hasTimeline = false;
    TimelineData timeline;
};

// "res/a.csb" -> "res/a.json"; a name without an extension gets ".json" appended.
std::string jsonPath(const std::string& file);

// Parses the text of `source` (used in messages). Fatal problems (not JSON, no root object)
// log an error and return false; bad members are logged and skipped.
bool read(const std::string& text, const std::string& source, Document& out);

}  // namespace layoutreader
}  // namespace engine
