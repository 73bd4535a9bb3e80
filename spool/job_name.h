#pragma once

#include <string>

#include "common/job_name.h"

/// A name a line of the queue may hold, safe as a file name: a plain name
/// without a blank, of at most kMaxJobNameLength bytes. The commands on
/// queued jobs take these; jobs queued before the rule for new names
/// (isJobName) was as narrow as it is keep theirs.
bool isValidJobName(const std::string& name);

/// A valid job name that is also free to be a file in the spool directory,
/// where the queue, its new copy and the run lock already have their names.
bool isSpoolJobName(const std::string& name);

/// The name `add` queues a new job under: a job name (isJobName) that is
/// free in the spool directory.
bool isNewJobName(const std::string& name);

/// The to/from name as it may stand in a queue line: tab, CR, LF and every
/// other control character become blanks (the names are only displayed),
/// and an empty name becomes "Undefined".
std::string displayName(const std::string& name);
