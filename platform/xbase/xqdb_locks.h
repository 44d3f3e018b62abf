#pragma once
// "xqdb check-locks": whether a folder's file system carries the locks the programs rely on.
//
// The locks are the only guard against two writers corrupting a table, and the dangerous share is
// the one whose lock calls succeed but do not reach the other machines (a network file system
// mounted with local locks, say): every program then believes it holds what another holds too.
// The check creates one scratch file in the folder and takes each lock of the lock scheme on it
// (lock.h): a record byte, the file lock, the append byte, the open-mode byte, flock() and the
// index region, and tells for each whether another holder is refused.
//
//   check-locks FOLDER            a second process of this machine holds each lock in turn and this
//                                 one must be refused; then flock() and the byte ranges must not
//                                 see each other (our tables hold both at once). When a holder
//                                 started with --hold is running on the folder (on another
//                                 machine), its locks are tried instead: refused means the lock
//                                 reaches across.
//   check-locks FOLDER --hold [--seconds N]
//                                 holds every lock on the shared scratch file until Enter (or end of
//                                 input) or N seconds (default 300), for a check from another machine.
// It removes its scratch file and changes nothing else. Exit status 0 when every lock held, 1 when
// one did not (or the check could not run), 2 bad arguments.
#include <iosfwd>
#include <string>
#include <vector>

namespace xq::xbase {

// `args` are the words after "check-locks".
int xqdbCheckLocks(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace xq::xbase
