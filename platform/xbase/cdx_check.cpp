// The structure check of CDX files (cdx.h): every tag's tree and the tag directory, and every page
// of the file used exactly once.
#include "platform/xbase/cdx_file.h"

namespace xq::xbase::cdx::detail {

void Tag::checkTree(std::vector<std::string>& problems, std::set<uint32_t>& pages) {
    std::string who = "tag " + info_.name + ": ";
    auto problem = [&](const std::string& s) {
        if (problems.size() < 200) problems.push_back(who + s);
    };
    std::vector<std::vector<uint32_t>> levels;
    bool havePrev = false;
    Entry prev;
    uint64_t count = 0;
    int leafDepth = -1;
    // Depth first, children in order, so each level's nodes come out left to right.
    struct Item {
        uint32_t off;
        size_t depth;
        bool bounded;  // the parent's entry for this node, when there is a parent
        std::string boundKey;
        uint32_t boundRec;
    };
    std::vector<Item> stack;
    stack.push_back(Item{hdr_.root, 0, false, {}, 0});
    while (!stack.empty()) {
        Item it = std::move(stack.back());
        stack.pop_back();
        if (!pages.insert(it.off).second) {
            problem("node " + hex(it.off) + " is reached twice");
            continue;
        }
        if (it.depth > size_t(kMaxDepth)) {
            problem("tree too deep");
            return;
        }
        Node n;
        try {
            n = at(it.off);
        } catch (const XbaseError& e) {
            problem(e.what());
            continue;
        }
        if (levels.size() <= it.depth) levels.resize(it.depth + 1);
        levels[it.depth].push_back(it.off);
        if (n.root() != (it.depth == 0)) problem("node " + hex(it.off) + " has a wrong root flag");
        if (it.bounded) {
            if (n.entries.empty()) problem("node " + hex(it.off) + " below the root is empty");
            else if (n.entries.back().key != it.boundKey || n.entries.back().recno != it.boundRec)
                problem("interior key for node " + hex(it.off) + " is not its greatest key");
        }
        if (n.leaf()) {
            if (leafDepth < 0) leafDepth = int(it.depth);
            else if (leafDepth != int(it.depth)) problem("leaves at different depths");
            for (const Entry& e : n.entries) {
                if (havePrev) {
                    int c = prev.key.compare(e.key);
                    if (c > 0 || (c == 0 && prev.recno >= e.recno)) problem("keys out of order in leaf " + hex(it.off));
                    if (info_.unique && c == 0) problem("duplicate key in a unique tag, leaf " + hex(it.off));
                }
                prev = e;
                havePrev = true;
                ++count;
            }
            continue;
        }
        if (n.entries.empty()) problem("interior node " + hex(it.off) + " is empty");
        for (size_t i = 1; i < n.entries.size(); ++i) {
            int c = n.entries[i - 1].key.compare(n.entries[i].key);
            if (c > 0 || (c == 0 && n.entries[i - 1].recno >= n.entries[i].recno))
                problem("keys out of order in interior node " + hex(it.off));
        }
        for (size_t i = n.entries.size(); i-- > 0;)
            stack.push_back(Item{n.entries[i].child, it.depth + 1, true, n.entries[i].key, n.entries[i].recno});
    }
    for (auto& lv : levels) {
        for (size_t i = 0; i < lv.size(); ++i) {
            Node& n = at(lv[i]);
            uint32_t wantLeft = i == 0 ? kNone : lv[i - 1];
            uint32_t wantRight = i + 1 == lv.size() ? kNone : lv[i + 1];
            if (n.left != wantLeft || n.right != wantRight) problem("sibling links of node " + hex(lv[i]) + " are wrong");
        }
    }
    if (count != keyCount()) problem("key count differs between tree and leaf chain");
}

}  // namespace xq::xbase::cdx::detail

namespace xq::xbase::cdx {

using namespace detail;

std::vector<std::string> check(const fs::path& path) {
    OpenedFile of = openFile(path, IndexOpenOptions{true, false});
    std::vector<std::string> problems;
    std::set<uint32_t> pages;
    CdxFile& f = *of.file;
    f.lock(LockKind::Shared);
    try {
        freshRoot(f, of.dir, "(directory)");
        Tag dir(of.file, of.dir, IndexInfo{"(directory)", "", "", 'C', kTagNameLength}, ' ');
        dir.checkTree(problems, pages);
        std::vector<std::pair<uint32_t, uint32_t>> headers;  // tag headers take two pages
        for (auto& [name, h] : of.tags) {
            freshRoot(f, h, name);
            if (!pages.insert(h.offset).second || !pages.insert(h.offset + kPageSize).second)
                problems.push_back("tag " + name + ": header overlaps another page");
            bool sure = true;
            char pad = guessKeyType(of.file, h, sure) == 'C' ? ' ' : '\0';
            f.forgetNodes();
            Tag t(of.file, h, infoOf(name, h, pad == ' ' ? 'C' : 'N'), pad);
            t.checkTree(problems, pages);
        }
        std::vector<uint32_t> freeList;
        f.collectFree(freeList, f.diskSize() / kPageSize + 1);
        for (uint32_t off : freeList)
            if (!pages.insert(off).second) problems.push_back("free node " + hex(off) + " is also in use");
        for (uint64_t off = kFileHeaderSize; off + kPageSize <= f.diskSize(); off += kPageSize)
            if (!pages.count(uint32_t(off))) problems.push_back("page " + hex(off) + " is not used by any tag");
    } catch (...) {
        f.unlock();
        throw;
    }
    f.unlock();
    return problems;
}

}  // namespace xq::xbase::cdx
