// CDX compound index files: opening a file's tags. The modules: cdx_file.h (shared parts),
// cdx_file.cpp (file, cache and lock), cdx_tree.cpp (tree and cursor), cdx_key.cpp (key types and
// bytes), cdx_rewrite.cpp (whole-file and whole-tag writes), cdx_check.cpp (structure check).
#include "platform/xbase/cdx.h"

#include "platform/xbase/cdx_file.h"

namespace xq::xbase::cdx {

using namespace detail;

namespace {

std::vector<std::unique_ptr<IndexOrder>> openTags(const fs::path& path, const IndexOpenOptions& opt, const KeyTypeOf* keyTypeOf) {
    OpenedFile of = openFile(path, opt);
    std::vector<std::unique_ptr<IndexOrder>> out;
    of.file->lock(LockKind::Shared);
    try {
        for (auto& [name, h] : of.tags) {
            freshRoot(*of.file, h, name);
            char type = 'U';
            bool sure = true;
            IndexInfo info = infoOf(name, h, 'C');
            if (keyTypeOf && *keyTypeOf) type = (*keyTypeOf)(info);
            if (type != 'C' && type != 'N' && type != 'D' && type != 'L') type = 'U';
            if (((type == 'N' || type == 'D') && h.keyLen != 8) || (type == 'L' && h.keyLen != 1)) type = 'U';
            if (!keyTypeOf || !*keyTypeOf || type == 'U') {
                // Not told (or the caller could not tell): the stored keys decide.
                type = guessKeyType(of.file, h, sure);
                of.file->forgetNodes();
            }
            info.keyType = type;
            out.push_back(std::make_unique<Tag>(of.file, h, info, type == 'C' ? ' ' : '\0', sure));
        }
    } catch (...) {
        out.clear();
        of.file->unlock();
        throw;
    }
    of.file->unlock();
    return out;
}

}  // namespace

std::vector<std::unique_ptr<IndexOrder>> open(const fs::path& path, const IndexOpenOptions& opt) {
    return openTags(path, opt, nullptr);
}

std::vector<std::unique_ptr<IndexOrder>> open(const fs::path& path, const IndexOpenOptions& opt, const KeyTypeOf& keyTypeOf) {
    return openTags(path, opt, &keyTypeOf);
}

}  // namespace xq::xbase::cdx
