#pragma once
// Serves chosen content files from a temporary folder in front of the sample content, as a
// damaged install would: the folder becomes the file layer's root and the previous root
// and search paths follow it. The layout cache is emptied on the way in and out, and the
// file layer is put back at destruction.
#include <regex>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/FileLayer.h"
#include "engine/Layout.h"

class ContentOverride {
public:
    ContentOverride() {
        engine::FileLayer& files = engine::FileLayer::instance();
        root_ = files.getRoot();
        paths_ = files.getSearchPaths();
        files.reset();
        files.setRoot(dir_.path());
        files.addSearchPath(root_);
        for (const std::string& path : paths_) files.addSearchPath(absolute(path));
        engine::LayoutLoader::clearCache();
    }
    ~ContentOverride() {
        engine::FileLayer& files = engine::FileLayer::instance();
        files.reset();
        files.setRoot(root_);
        for (const std::string& path : paths_) files.addSearchPath(path);
        engine::LayoutLoader::clearCache();
    }
    ContentOverride(const ContentOverride&) = delete;
    ContentOverride& operator=(const ContentOverride&) = delete;

    // The file at rel (under the content root) now holds bytes.
    void write(const std::string& rel, const std::string& bytes) const {
        dir_.write(rel, bytes);
        engine::LayoutLoader::clearCache();
    }
    // The sample content's file at rel, as it ships.
    std::string original(const std::string& rel) const { return TempDir::readFile(root_ + "/" + rel); }
    // The sample layout at rel with its node of that name renamed, as if the node were gone.
    void withoutNode(const std::string& rel, const std::string& name) const {
        const std::regex node("\"name\"\\s*:\\s*\"" + name + "\"");
        write(rel, std::regex_replace(original(rel), node, "\"name\": \"" + name + "_gone\""));
    }

private:
    std::string absolute(const std::string& path) const {
        return !path.empty() && path[0] == '/' ? path : root_ + "/" + path;
    }

    TempDir dir_{"bubble-content"};
    std::string root_;
    std::vector<std::string> paths_;
};
