#pragma once
// CDX compound index files: several tags in one file, as the classic xBase engines write them.
//
// Locks (scheme 2 of the index file): the 0x10001 bytes from offset 0xFFFEFFFF, an OFD lock held
// shared by readers and exclusive by a writer while it changes nodes; one lock state per open
// file, shared by its tags, nesting. Taking it re-reads the change counter at offset 8 of the
// file header (moved on by every flush) and drops cached nodes when another process moved it.
// With IndexOpenOptions::exclusive no OS lock is taken.
//
// Whole-file changes: a new or rebuilt tag is written in place, new pages first, then one small
// header write switches to it, then the pages it replaced go on the free list; a crash leaves the
// old or the new tag. Other handles on the file follow the change when they next lock (a new tag
// they see when they open the file again). Deleting a tag writes a new file beside the old one and
// renames it into place, and so does writeFile(); it then moves the old file's change counter, and
// the handles of ours on the old file move over to the new one at their next lock, finding their
// tags there by name (a tag the new file lacks or keys otherwise leaves the handle failing until it
// is opened again). The classic engine's handles do not follow: delete tags and write files anew
// only while it does not have the file open.
#include <functional>

#include "platform/xbase/index.h"

namespace xq::xbase::cdx {

// Opens every tag of an existing file, in the order the classic engines number them.
// The tags share the file and its lock. A damaged file throws XbaseError naming the file.
std::vector<std::unique_ptr<IndexOrder>> open(const std::filesystem::path& path, const IndexOpenOptions& opt);

// The key type ('C', 'N', 'D' or 'L') of a tag, as its key expression evaluates on the table.
using KeyTypeOf = std::function<char(const IndexInfo& tag)>;

// The same, with the key type of each tag told by the caller. The file does not record it, yet a
// leaf drops trailing blanks of character keys and trailing NUL bytes of all other keys, so the
// type must be right before keys are changed. Without it (or when it answers anything else than
// C N D L, or a type that does not fit the key length) open() guesses from the stored keys (8-byte
// keys that all read as plausible numbers are numeric, 1-byte T/F keys logical); a tag with no keys
// to go by writes its keys whole until another process's keys settle the type.
std::vector<std::unique_ptr<IndexOrder>> open(const std::filesystem::path& path, const IndexOpenOptions& opt,
                                              const KeyTypeOf& keyTypeOf);

// The key bytes of a value for a tag of this shape (keyLength, keyType), as the tag's orders store
// them: character values cut to the length and padded with blanks (pad=false: only cut, for
// seeking a prefix), numbers and dates (their day number) as eight bytes of a double arranged so
// that byte order is numeric order, logicals as "T" / "F"; a value of another length is padded
// with the tag's pad byte (blank for character keys, NUL for the others).
std::string encodeValue(const Value& v, const IndexInfo& info, bool pad = true);

// Fills keyType, keyLength and decimals of `info` from a key value evaluated on a sample record.
void shapeKey(IndexInfo& info, const Value& sample);

// Adds a tag (replacing one of the same name) built from entries in any order; creates the file
// when it does not exist. Crash-safe: the file is never left half-written under its name.
void addTag(const std::filesystem::path& path, const IndexInfo& info, KeyBatch keys);
void addTag(const std::filesystem::path& path, const IndexInfo& info, const std::vector<KeyEntry>& entries);

// Writes a complete file of these tags, built from entries in any order, under a temporary name
// renamed into place: what a rebuild writes, whatever the old file held (damaged pages, a damaged
// tag directory, the pages of earlier trees). Like deleteTag(), only while the classic engine does
// not have the file open: it would go on with the old file. The keys of tag i come from keysOf(i) when
// its tree is written, so that one tag's keys are held at a time.
void writeFile(const std::filesystem::path& path, const std::vector<IndexInfo>& tags,
               const std::function<KeyBatch(size_t)>& keysOf);

// Removes a tag; the file stays valid for the other tags.
// Throws XbaseError when the file has no such tag.
void deleteTag(const std::filesystem::path& path, std::string_view tag);

// Checks the structure of every tag and of the tag directory: keys in order, interior keys equal to
// the greatest key below them, sibling chains, root and leaf flags, every page used exactly once.
// Returns one line per problem (empty when the file is sound); a file that cannot be read at all
// throws XbaseError.
std::vector<std::string> check(const std::filesystem::path& path);

}  // namespace xq::xbase::cdx
