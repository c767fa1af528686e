#pragma once
// File access under the resource root: search paths, whole-file reads, and the layer's own
// cipher for resource files that carry its signature. Configure it on the main thread
// before loading starts; reads may then come from any thread.
#include <string>
#include <vector>

namespace engine {

class FileLayer {
public:
    static FileLayer& instance();

    void setRoot(const std::string& root);
    const std::string& getRoot();
    // Appended after the existing ones unless front is set; relative paths are under the
    // root, absolute ones used as they are. A path already listed is not added again.
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths();
    void setResourceKey(const std::string& key);
    const std::string& getResourceKey();

    // Lookup: the root itself, then each search path. "" when absent, not a regular file,
    // empty, or escaping the root with "..". An absolute path is taken as it is.
    std::string fullPath(const std::string& relative);
    bool exists(const std::string& relative);
    // Whole file as bytes; "" when absent. Enciphered files are deciphered with the
    // resource key ("" and an error when that fails). Only regular files up to
    // kMaxFileBytes are read: anything else (a FIFO, a device, a huge file) is "" and an error.
    std::string readBytes(const std::string& relative);
    std::string readString(const std::string& relative);
    void reset();  // no root, no search paths, no key

    // Content of an enciphered file holding bytes, for tools and tests: the signature, then
    // XXTEA (key: its first 16 bytes, zero-padded) over the length, a check word and the
    // bytes. The check word makes a wrong key fail instead of giving garbage.
    static std::string encipher(const std::string& bytes, const std::string& key);
    static bool isEnciphered(const std::string& bytes);
    // Inverse of encipher; false when the data is not ours or the key is wrong.
    static bool decipher(const std::string& data, const std::string& key, std::string& out);
    static const char kSignature[8];
    static constexpr unsigned long long kMaxFileBytes = 64ull << 20;

private:
    FileLayer() = default;
    std::string root_;
    std::vector<std::string> searchPaths_;
    std::string key_;
};

}  // namespace engine
