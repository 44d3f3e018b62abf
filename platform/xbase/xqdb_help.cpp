// The text of "xqdb help", kept apart from the commands it describes.
#include "platform/xbase/xqdb.h"

namespace xq::xbase {

const char* const kXqdbHelp =
    R"(usage: xqdb <command> <table> [arguments]

Tables are found without regard to case; ".dbf" is added to a name without extension. An index
file named with a folder part is taken from there, a bare name beside the table; a name without
extension is a tag of the table's own CDX file (<table>.cdx) when it has one, else an NTX file. A CDX file named with
--index contributes all its tags. --index takes every name that follows it up to the next option
("--index a.ntx b.ntx"); a name that is neither an index file nor a tag is an error. The table's own
CDX file is always attached by import, pack and reindex, so that it stays current.

commands
  info <table>
      The header, the fields and the memo file, then the index files beside the table whose key
      the table can evaluate: one line per order, "  <file>[:<tag>] key=<key> for=<cond>
      unique=T|F descending=T|F keys=<n>"; an index file that cannot be read gives
      "  <file> DAMAGED: <what>" and the listing goes on.
  dump <table> [--index <file or tag>] [--tag <tag>] [--csv] [--recno] [--deleted]
      Every record in natural order (or in the order given), deleted records only with --deleted.
      --tag without --index takes the tag of the table's own CDX file.
      Plain output: one line per record, the fields as stored (UTF-8, padded to their width) joined
      by '|'; memo fields as their text with CR, LF and '|' written as \r, \n and \|. --recno puts
      the record number first, --deleted a column "*" (deleted) or " " before the fields.
      --csv: a header row of field names (RECNO and DELETED first when asked) and one row per record,
      comma separated, texts without trailing blanks, dates as YYYYMMDD, logicals as T or F, fields
      quoted with "" when they hold a comma, a quote, CR or LF.
  create <table> "<NAME,TYPE,LENGTH,DECIMALS;...>" [--dbt|--fpt] [--replace]
      A new empty table. Types C N F D L M. Memo flavour: DBT (the default, for NTX indexes) or
      FPT (for CDX indexes). An existing table is refused; with --replace it is replaced, with its
      memo file and its own CDX file, once no other process has it open.
  import <table> <file.csv> [--index <file>...]
      Appends one record per row; the header row names the fields (case ignored, unknown names are
      an error). Numbers with '.' decimals, dates YYYYMMDD, YYYY-MM-DD or DD.MM.YYYY, logicals
      T/Y/J/1 for true. A row is checked whole before it is appended: a bad cell stops the import
      with the rows before it in the table and nothing of its own. Prints "imported <n> records".
  pack <table> [--index <file>...]
      Opens the table exclusive, removes deleted records, rewrites the memo file and rebuilds the
      attached indexes. Prints "packed: <kept> records kept, <removed> removed".
  index <table> <file.ntx> --key "<expr>" [--for "<expr>"] [--unique] [--descending]
  index <table> <file.cdx> --tag <name> --key "<expr>" [--for "<expr>"] [--unique] [--descending]
      Builds one index under the table's file lock. Prints "built <file>[:<tag>]: <n> keys".
  reindex <table> [--index <file>...] [--tag <name>] [--key "<expr>" [--for "<expr>"] [--unique]
          [--descending]]
      Opens the table exclusive and rebuilds the indexes named and the table's own CDX file, each
      written afresh. An index file that cannot be read (a damaged header or tag directory) is
      built anew from --key and the options after it (a CDX file with the one tag --tag names);
      without --key it is refused. Prints "rebuilt <file>[:<tag>]: <n> keys" per order.
  check <table> --index <file>...
      Every record (deleted ones included) whose condition holds must be in each order under its
      key and record number, and every entry must match its record; the file structure is checked
      too. Prints "ok <file>[:<tag>]: <n> keys" per order; on the first mismatch prints
      "<file>[:<tag>]: record <n>: <what>" on stderr and exits with status 1. Other processes may
      go on working: each order is checked under its read lock against the records as of that
      moment, and a record another process holds locked (it may be writing the record and its
      entries right now) is left out and counted in a note instead of being reported.
  repair-header <table>
      Opens the table alone and sets its header length and record count from the field
      descriptors and the file's size, changing those two header fields and nothing else, and only
      when the file leaves no doubt: exactly one of the header lengths the writers leave for the
      fields (the end mark and at most one byte after it, plus 263 bytes in Visual FoxPro tables)
      makes every record begin with a blank or '*' and leaves whole records up to the end-of-file
      byte. Prints "header length  <old> -> <new>", "records        <old> -> <new>" and
      "repaired <table>"; when it cannot be sure it changes nothing, says why and exits with
      status 1. Nothing runs it by itself.
  help
      This text.

A table whose header contradicts its file (a header length beyond what its fields need, a count of
more records than the file holds) is never written: import, pack and reindex refuse it naming the
contradiction. info, dump and check read the records the file holds and warn on stderr.

options of every command
  --date-format <pattern>  --epoch <year>
      The date format and epoch under which key and condition expressions run (dtoc(), ctod());
      default "dd.mm.yy" and 1924. Keys must be evaluated as the program that built them did.

Another process's file lock is waited for ten seconds at most (import, index).

exit status: 0 done, 1 failed (error or mismatch, told on stderr with the file name), 2 bad arguments
)";

}  // namespace xq::xbase
