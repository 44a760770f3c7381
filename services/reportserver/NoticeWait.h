// Waiting for a person's next notice, so that a client hears of a finished run at once instead of
// at its next check. On PostgreSQL a run that leaves an on-screen notice notifies the store's
// notice channel (the job channel's name with "_notices": runners listen on the job channel and
// are not woken by finished runs); one listening connection per process and database wakes every
// waiter. On SQLite the waiter looks at the outbox's highest record number every 100 ms (one
// index lookup) and reads the notices only when it changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JobStore.h"

namespace znp::report {

// The longest a waiting call waits; a client asks again after it.
inline constexpr double kMaxNoticeWaitSeconds = 30;

std::string NoticeChannelOf(const std::string& jobChannel);

// The unread on-screen notices of User with a record number above AfterId, as soon as there is
// one, or none when Seconds (at most kMaxNoticeWaitSeconds) pass first.
std::vector<JobStore::Notice> WaitForNotices(JobStore& store, const std::string& user, std::int64_t afterId,
                                             double seconds);

}  // namespace znp::report
