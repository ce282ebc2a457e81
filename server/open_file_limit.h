// How many connections a server may hold: each holds one descriptor, so the
// process's limit of open files decides.
#ifndef QVB_SERVER_OPEN_FILE_LIMIT_H_
#define QVB_SERVER_OPEN_FILE_LIMIT_H_

namespace qvb {

// Descriptors left for what is not a connection: the listener, the log,
// the sources a conversion reads, the threads' and libraries' own.
inline constexpr int kReservedDescriptors = 64;

// Raises the soft limit of open files to the hard limit (where the system
// allows) and returns the soft limit then in force.
int RaiseOpenFileLimit();

// The connections a process whose open-file limit is `open_file_limit` may
// hold at once: the limit less kReservedDescriptors, at least 1.
int ConnectionCapacity(int open_file_limit);

}  // namespace qvb

#endif  // QVB_SERVER_OPEN_FILE_LIMIT_H_
