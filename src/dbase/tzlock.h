// Record and file locking between processes sharing one table.
//
// Lock ranges in the table file, counted from the lock base 0x40000000 so
// that they never block reading or writing:
//   RANGE          OFFSET                                         LENGTH
//   semaphore byte lock base                                      1
//   append lock    lock base + 1                                  1
//   record n       lock base + header length + (n-1) x rec length record length
// Offsets are 64-bit. The locks are open-file-description locks: they
// belong to the area's open file, vanish when it closes, and two areas of
// one process exclude each other as two processes do.
//
// Rules:
//   1. The append lock and record locks of one area exclude each other
//      (lock state: 0 none, 2 append, 3 records).
//   2. ALock: 0 -> 2. RLock: 0 -> 3, 3 -> 3. Unlock, UnlockRec of the last
//      record lock, and closing the area: back to 0.
//   3. A lock that cannot be taken is no error: ALock/RLock answer false.
//   4. In an exclusive area (or with the network flag off) locks are only
//      recorded, no system call is made.
//   5. Pack reopens the table deny-all (flock exclusive): it fails while any
//      other process has the table open.
#pragma once

#include "dbase/engine.h"
